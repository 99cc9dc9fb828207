#include "update/WebUpdate.h"

#include "base/AppMessages.h"
#include "config/VersionNumber.h"
#include "payload/ProtectedFolder.h"
#include "update/HttpGet.h"
#include "update/SetupIdentity.h"
#include "update/SetupTrust.h"
#include "update/UpdateAddress.h"


struct CWebUpdate::Shared
{
    WebUpdateRequest request;
    std::atomic<bool> cancel{false};
    std::atomic<bool> running{false};
    std::mutex lock;
    std::vector<std::wstring> report;
    // Held open (others may only read) from the checks until the end.
    CUniqueFile downloadLock;

    void Report(const std::wstring& line)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            report.push_back(L"Web update: " + line);
        }
        ::PostMessageW(request.notifyWindow, AppMessage::WebUpdateNote, 0, 0);
    }
    std::wstring Check();
    bool Verified(const UpdateAddress& address, const std::wstring& file, const Sha256Digest& digest,
                  const SignerIdentity& own, unsigned timeoutSeconds);
    bool Newer(const std::wstring& file);
};

namespace
{
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring HttpFailure(const HttpOutcome& outcome, unsigned timeoutSeconds, std::uint64_t maxBytes)
{
    switch (outcome.result)
    {
    case HttpResult::Unreachable:
        return L"the server cannot be reached (error " + std::to_wstring(outcome.detail) + L")";
    case HttpResult::Redirects:
        return L"the server's redirections lead nowhere (error " + std::to_wstring(outcome.detail) + L")";
    case HttpResult::TimedOut: return L"no answer within " + std::to_wstring(timeoutSeconds) + L" seconds";
    case HttpResult::Status: return L"the server answered " + std::to_wstring(outcome.detail);
    case HttpResult::TooLarge: return L"larger than " + std::to_wstring(maxBytes) + L" bytes";
    case HttpResult::Broken: return L"the download broke off after " + std::to_wstring(outcome.bytes) + L" bytes";
    case HttpResult::Refused: return L"the file cannot be written";
    case HttpResult::Cancelled: return L"cancelled";
    case HttpResult::Done: break;
    }
    return L"done";
}

// The SHA-256 digest of a whole open file, read from its start.
Sha256Digest DigestOf(HANDLE file)
{
    CSha256 hash;
    LARGE_INTEGER start{};
    if (!hash.Ready() || !::SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return Sha256Digest{};
    std::vector<std::uint8_t> buffer(1 << 20);
    DWORD read = 0;
    while (::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0)
        hash.Add(buffer.data(), read);
    return hash.Finish();
}

DWORD WINAPI CheckThread(LPVOID parameter)
{
    // The thread keeps the shared state alive, whatever the object does.
    std::unique_ptr<std::shared_ptr<CWebUpdate::Shared>> owned(
        static_cast<std::shared_ptr<CWebUpdate::Shared>*>(parameter));
    CWebUpdate::Shared& shared = **owned;
    const std::wstring found = shared.Check();
    const HWND window = shared.request.notifyWindow;
    bool handedOver = false;
    if (!found.empty() && !shared.cancel)
    {
        auto* copy = new wchar_t[found.size() + 1];
        found.copy(copy, found.size());
        copy[found.size()] = L'\0';
        handedOver = ::PostMessageW(window, AppMessage::RestartAfterDownload, reinterpret_cast<WPARAM>(copy), 0) != 0;
        if (!handedOver)
            delete[] copy;
    }
    if (!handedOver)
    {
        shared.downloadLock.Reset();
        if (!found.empty())
            ::DeleteFileW(found.c_str());
        ::PostMessageW(window, AppMessage::WebUpdateDone, 0, 0);
    }
    shared.running = false;
    return 0;
}
} // namespace

std::wstring PrepareDownloadFolder(const std::wstring& base)
{
    const std::wstring sid = ProtectedFolder::ThisAccountSid();
    if (base.empty() || sid.empty())
        return std::wstring();
    // This account, the administrators and the system; nothing inherited
    // from a folder others may change.
    const std::wstring descriptor =
        L"O:" + sid + L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + sid + L")";
    std::wstring folder = base;
    if (folder.back() != L'\\')
        folder += L'\\';
    folder += L"Setup updates";
    if (ProtectedFolder::Ensure(folder, descriptor.c_str()) != ProtectedFolder::Result::Ready)
        return std::wstring();
    return folder + L"\\";
}

std::wstring CWebUpdate::Shared::Check()
{
    UpdateAddress address;
    if (!MakeUpdateAddress(request.server, request.fileName, address))
    {
        Report(L"\"" + request.server + L"\" and \"" + request.fileName + L"\" do not name a setup program on a server");
        return std::wstring();
    }
    const unsigned timeoutSeconds =
        request.timeoutSeconds > 0 ? static_cast<unsigned>(request.timeoutSeconds) : kDefaultTimeoutSeconds;
    Report(L"asking " + address.Text() + L" (time-out " + std::to_wstring(timeoutSeconds) + L" seconds)");

    const SignerIdentity own = VerifySigner(request.ownPath);
    if (own.state == SignerIdentity::State::Untrusted)
    {
        Report(L"this setup's own signature does not verify (" + std::to_wstring(own.error) +
               L"), so no download can be trusted");
        return std::wstring();
    }
    // The folder and the file are made when the first bytes arrive: a run
    // without a server writes nothing.
    std::wstring folder;
    std::wstring partial;
    bool unwritable = false;
    CSha256 hash;
    HttpOutcome outcome;
    {
        CUniqueFile out;
        outcome = HttpGet(address, timeoutSeconds * 1000, kMaxSetupBytes,
                          [&](const std::uint8_t* data, std::size_t size) {
                              if (!out)
                              {
                                  folder = PrepareDownloadFolder(request.downloadFolder);
                                  partial = folder.empty() ? std::wstring() : folder + address.localName + L".part";
                                  if (!partial.empty())
                                  {
                                      ::DeleteFileW(partial.c_str());
                                      out.Reset(::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                              FILE_ATTRIBUTE_NORMAL, nullptr));
                                  }
                                  unwritable = !out || !hash.Ready();
                                  if (unwritable)
                                      return false;
                              }
                              hash.Add(data, size);
                              DWORD written = 0;
                              return ::WriteFile(out.Get(), data, static_cast<DWORD>(size), &written, nullptr) &&
                                     written == size;
                          },
                          cancel);
    }
    if (outcome.result == HttpResult::Done && partial.empty())
        outcome.result = HttpResult::Broken; // an empty answer is no setup
    if (outcome.result != HttpResult::Done)
    {
        if (!partial.empty())
            ::DeleteFileW(partial.c_str());
        Report(unwritable ? L"no update: no private folder for the download under " + request.downloadFolder
                          : L"no update: " + HttpFailure(outcome, timeoutSeconds, kMaxSetupBytes));
        return std::wstring();
    }
    const std::wstring file = folder + address.localName;
    const Sha256Digest digest = hash.Finish();
    if (!::MoveFileExW(partial.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        ::DeleteFileW(partial.c_str());
        Report(L"no update: the download cannot be named " + file);
        return std::wstring();
    }
    // From here until the setup has started it, nobody may change the file
    // (another program of the same user could otherwise swap it between
    // the checks and the start); what is on disk must be what arrived.
    downloadLock.Reset(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    const auto refuse = [&] {
        downloadLock.Reset();
        ::DeleteFileW(file.c_str());
        return std::wstring();
    };
    if (!downloadLock || DigestOf(downloadLock.Get()) != digest)
    {
        Report(L"refused and deleted: the file changed on disk after the download");
        return refuse();
    }
    if (!Verified(address, file, digest, own, timeoutSeconds) || !Newer(file))
        return refuse();
    return file;
}

bool CWebUpdate::Shared::Verified(const UpdateAddress& address, const std::wstring& file, const Sha256Digest& digest,
                                  const SignerIdentity& own, unsigned timeoutSeconds)
{
    if (own.state == SignerIdentity::State::Trusted)
    {
        const SignerIdentity downloaded = VerifySigner(file);
        if (!SameSigner(own, downloaded))
        {
            Report(L"refused and deleted: not signed by this setup's signer " + own.subject + L" (" + own.thumbprint +
                   L"); its signature: " +
                   (downloaded.state == SignerIdentity::State::Unsigned ? std::wstring(L"none")
                                                                        : downloaded.subject + L" (" +
                                                                              std::to_wstring(downloaded.error) + L")"));
            return false;
        }
        Report(L"signed by this setup's signer " + own.subject);
        return true;
    }
    // An unsigned setup trusts a digest published beside the file.
    UpdateAddress digestAddress = address;
    digestAddress.path += L".sha256";
    std::string text;
    const HttpOutcome outcome = HttpGet(digestAddress, timeoutSeconds * 1000, kMaxDigestBytes,
                                        [&](const std::uint8_t* data, std::size_t size) {
                                            text.append(reinterpret_cast<const char*>(data), size);
                                            return true;
                                        },
                                        cancel);
    Sha256Digest published{};
    if (outcome.result != HttpResult::Done)
    {
        Report(L"refused and deleted: no SHA-256 digest beside it (" + HttpFailure(outcome, timeoutSeconds, kMaxDigestBytes) + L")");
        return false;
    }
    if (!ParseSha256Text(text, published))
    {
        Report(L"refused and deleted: " + digestAddress.Text() + L" is not a SHA-256 digest");
        return false;
    }
    if (published != digest)
    {
        Report(L"refused and deleted: its SHA-256 digest " + Sha256Hex(digest) + L" is not the published " +
               Sha256Hex(published));
        return false;
    }
    Report(L"SHA-256 digest matches the published one");
    return true;
}

bool CWebUpdate::Shared::Newer(const std::wstring& file)
{
    SetupIdentity identity;
    if (!ReadSetupIdentity(file, identity))
    {
        Report(L"no update: the downloaded file is not a setup with a main package version");
        return false;
    }
    if (!request.ownUpgradeCode.empty() && !identity.upgradeCode.empty() &&
        !SameTextIgnoringCase(request.ownUpgradeCode, identity.upgradeCode))
    {
        Report(L"no update: the downloaded setup installs another product (" + identity.upgradeCode + L")");
        return false;
    }
    if (CompareVersionNumbers(request.ownVersion, identity.version) <= 0)
    {
        Report(L"no update: the setup on the server is version " + identity.version + L", this one is " +
               request.ownVersion);
        return false;
    }
    Report(L"version " + identity.version + L" (this one is " + request.ownVersion + L") downloaded and verified: " +
           file);
    return true;
}

CWebUpdate::~CWebUpdate()
{
    if (!m_shared)
        return;
    m_shared->cancel = true;
    // A wait for the server ends by its time-out at the latest; the setup
    // does not wait that long on its way out. The thread keeps what it uses.
    if (m_thread)
        ::WaitForSingleObject(m_thread.Get(), 2000);
}

bool CWebUpdate::Start(const WebUpdateRequest& request)
{
    if (Running())
        return false;
    m_shared = std::make_shared<Shared>();
    m_shared->request = request;
    m_shared->running = true;
    auto* parameter = new std::shared_ptr<Shared>(m_shared);
    DWORD id = 0;
    m_thread.Reset(::CreateThread(nullptr, 0, &CheckThread, parameter, 0, &id));
    if (!m_thread)
    {
        delete parameter;
        m_shared->running = false;
        m_shared->Report(L"no thread can be started for it");
        return false;
    }
    return true;
}

bool CWebUpdate::Running() const { return m_shared && m_shared->running; }

std::vector<std::wstring> CWebUpdate::TakeReport()
{
    std::vector<std::wstring> lines;
    if (m_shared)
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        lines.swap(m_shared->report);
    }
    return lines;
}
