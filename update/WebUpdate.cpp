/*
 * Runs one update check on a worker thread. Start copies the request into a new Shared and hands
 * the thread its own shared_ptr to it. The thread's Check builds the address, verifies this
 * setup's signature, downloads the file while hashing it, relocks and rehashes it on disk, and
 * proves its origin by signer or by published digest before JudgeUpdate rules on it. Lines gather
 * in the report under the mutex and the notify window collects them with TakeReport; a file that
 * is taken has its path posted to that window, and anything else is discarded.
 */
#include "update/WebUpdate.h"

#include "base/AppMessages.h"
#include "update/DownloadFolder.h"
#include "update/HttpGet.h"
#include "update/SetupIdentity.h"
#include "update/SetupTrust.h"
#include "update/UpdateAddress.h"
#include "update/UpdateDecision.h"


// Reached by both the owning object and the worker thread: cancel and running are atomics read
// across threads, and lock guards report, folder and downloadLock.
struct CWebUpdate::Shared
{
    WebUpdateRequest request;
    std::atomic<bool> cancel{false};
    std::atomic<bool> running{false};
    std::mutex lock;
    std::vector<std::wstring> report;
    // Declared before the file's lock, so the lock is let go first.
    CDownloadFolder folder;
    // Held open (others may only read) from the checks until the end.
    CUniqueFile downloadLock;

    // The line is stored under the lock; the posted note carries no data, and the window fetches
    // the lines with TakeReport.
    void Report(const std::wstring& line)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            report.push_back(L"Web update: " + line);
        }
        ::PostMessageW(request.notifyWindow, AppMessage::WebUpdateNote, 0, 0);
    }
    // Closes the held file before removing its folder, since an open file would keep it from being
    // deleted; the lock keeps this from interleaving with Download creating the folder.
    void Discard()
    {
        std::lock_guard<std::mutex> guard(lock);
        downloadLock.Reset();
        folder.Remove();
    }
    std::wstring Check();
    std::wstring Download(const UpdateAddress& address, unsigned waitSeconds, std::uint64_t deadline,
                          Sha256Digest& digest);
    // Fetches and compares the digest published beside the file; `detail`
    // says what was wrong with it.
    DigestFact PublishedDigest(const UpdateAddress& address, unsigned waitSeconds, std::uint64_t deadline,
                               const Sha256Digest& digest, std::wstring& detail);
    void ReportVerdict(UpdateVerdict verdict, const UpdateFacts& facts, const SignerIdentity& own,
                       const SignerIdentity& downloaded, const std::wstring& detail, const std::wstring& file);
};

namespace
{
OwnSignature OwnSignatureOf(const SignerIdentity& identity)
{
    switch (identity.state)
    {
    case SignerIdentity::State::Trusted: return OwnSignature::Trusted;
    case SignerIdentity::State::Untrusted: return OwnSignature::Untrusted;
    case SignerIdentity::State::Unsigned: break;
    }
    return OwnSignature::Unsigned;
}

// Turns a failed fetch into a phrase for the log; Deadline names the whole limit, for example 360
// seconds for a 30-second wait.
std::wstring HttpFailure(const HttpOutcome& outcome, unsigned waitSeconds, std::uint64_t maxBytes)
{
    switch (outcome.result)
    {
    case HttpResult::Unreachable:
        return L"the server cannot be reached (error " + std::to_wstring(outcome.detail) + L")";
    case HttpResult::Redirects:
        return L"the server's redirections lead nowhere (error " + std::to_wstring(outcome.detail) + L")";
    case HttpResult::TimedOut: return L"no answer within " + std::to_wstring(waitSeconds) + L" seconds";
    case HttpResult::Deadline:
        return L"not done within " + std::to_wstring(UpdateDeadlineSeconds(waitSeconds)) + L" seconds";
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
    // Rewinds first, since the handle's position is not assumed; without hashing or a rewind the
    // result is a value-initialised digest.
    if (!hash.Ready() || !::SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return Sha256Digest{};
    std::vector<std::uint8_t> buffer(1 << 20);
    DWORD read = 0;
    // Reads 1 MiB at a time until ReadFile fails or reads nothing.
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
    // A cancelled run posts no restart even when the check found a file.
    if (!found.empty() && !shared.cancel)
    {
        // The path travels as a new[] copy in WPARAM; once PostMessageW succeeds the copy belongs
        // to the receiver, otherwise it is freed here.
        auto* copy = new wchar_t[found.size() + 1];
        found.copy(copy, found.size());
        copy[found.size()] = L'\0';
        handedOver = ::PostMessageW(window, AppMessage::RestartAfterDownload, reinterpret_cast<WPARAM>(copy), 0) != 0;
        if (!handedOver)
            delete[] copy;
    }
    // Without a hand-over the download is removed and the window is told that the check ended.
    if (!handedOver)
    {
        shared.Discard();
        ::PostMessageW(window, AppMessage::WebUpdateDone, 0, 0);
    }
    // Cleared last, so Running stays true until every step that uses the folder is done.
    shared.running = false;
    return 0;
}
} // namespace

std::wstring CWebUpdate::Shared::Check()
{
    UpdateAddress address;
    if (!MakeUpdateAddress(request.server, request.fileName, address))
    {
        Report(L"\"" + request.server + L"\" and \"" + request.fileName + L"\" do not name a setup program on a server");
        return std::wstring();
    }
    const unsigned waitSeconds = UpdateWaitSeconds(request.timeoutSeconds);
    // One deadline, taken now, bounds both the setup download and the digest fetched after it.
    const std::uint64_t deadline = ::GetTickCount64() + UpdateDeadlineSeconds(waitSeconds) * 1000ull;

    UpdateFacts facts;
    facts.secureAddress = address.secure;
    facts.ownVersion = request.ownVersion;
    facts.ownUpgradeCode = request.ownUpgradeCode;
    const SignerIdentity own = VerifySigner(request.ownPath);
    facts.own = OwnSignatureOf(own);
    const UpdateCheck check = ChooseUpdateCheck(facts.secureAddress, facts.own);
    // address.Text() goes in as the file argument, so the insecure refusal names the address.
    if (check == UpdateCheck::RefusedInsecure || check == UpdateCheck::RefusedOwnBroken)
    {
        // Nothing is asked of the server: whatever it sent could not be taken.
        ReportVerdict(JudgeUpdate(facts), facts, own, SignerIdentity{}, std::wstring(), address.Text());
        return std::wstring();
    }
    Report(L"asking " + address.Text() + L" (time-out " + std::to_wstring(waitSeconds) + L" seconds, at most " +
           std::to_wstring(UpdateDeadlineSeconds(waitSeconds)) + L" seconds in all)");

    Sha256Digest digest{};
    const std::wstring file = Download(address, waitSeconds, deadline, digest);
    if (file.empty())
        return std::wstring();
    // From here until the setup has started it, nobody may change the file;
    // what is on disk must be what arrived.
    downloadLock.Reset(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    // Download has already closed its write handle; rehashing from disk through a handle that
    // allows only reading shows the bytes there are those hashed as they arrived.
    if (!downloadLock || DigestOf(downloadLock.Get()) != digest)
    {
        Report(L"refused and deleted: the file changed on disk after the download");
        return std::wstring();
    }
    SignerIdentity downloaded;
    std::wstring digestDetail;
    // Only the proof ChooseUpdateCheck picked is gathered; the other fact keeps its default, which
    // JudgeUpdate never reads on that route.
    if (check == UpdateCheck::Signer)
    {
        downloaded = VerifySigner(file);
        facts.sameSigner = SameSigner(own, downloaded);
    }
    else
        facts.digest = PublishedDigest(address, waitSeconds, deadline, digest, digestDetail);
    SetupIdentity identity;
    facts.isSetup = ReadSetupIdentity(file, identity);
    facts.downloadedVersion = identity.version;
    facts.downloadedUpgradeCode = identity.upgradeCode;
    const UpdateVerdict verdict = JudgeUpdate(facts);
    ReportVerdict(verdict, facts, own, downloaded, digestDetail, file);
    // Only a Take verdict hands the path to CheckThread; otherwise Discard removes the file there.
    return verdict == UpdateVerdict::Take ? file : std::wstring();
}

// Downloads into a new private folder, made when the first bytes arrive (a
// run without a server writes nothing). The file's path, or empty.
std::wstring CWebUpdate::Shared::Download(const UpdateAddress& address, unsigned waitSeconds, std::uint64_t deadline,
                                          Sha256Digest& digest)
{
    std::wstring file;
    bool unwritable = false;
    CSha256 hash;
    HttpOutcome outcome;
    {
        // The write handle lives only in this block, so it is closed before the file is reopened
        // for reading or discarded.
        CUniqueFile out;
        outcome = HttpGet(address, waitSeconds * 1000, deadline, kMaxSetupBytes,
                          [&](const std::uint8_t* data, std::size_t size) {
                              // Folder and file are made on the first chunk only, under the lock
                              // so the owner's Discard cannot interleave; CREATE_NEW with no
                              // sharing refuses a file that already exists.
                              if (!out)
                              {
                                  std::lock_guard<std::mutex> guard(lock);
                                  if (folder.Create(request.downloadParent))
                                  {
                                      file = folder.Path() + address.localName;
                                      out.Reset(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                              FILE_ATTRIBUTE_NORMAL, nullptr));
                                  }
                                  // Returning false refuses the data; unwritable later picks the
                                  // folder message over HttpFailure's.
                                  unwritable = !out || !hash.Ready();
                                  if (unwritable)
                                      return false;
                              }
                              // Bytes are hashed before they are written, so the digest covers
                              // exactly what the server sent.
                              hash.Add(data, size);
                              DWORD written = 0;
                              return ::WriteFile(out.Get(), data, static_cast<DWORD>(size), &written, nullptr) &&
                                     written == size;
                          },
                          cancel);
    }
    // A successful fetch that delivered no bytes never made a file, so it counts as broken.
    if (outcome.result == HttpResult::Done && file.empty())
        outcome.result = HttpResult::Broken; // an empty answer is no setup
    if (outcome.result != HttpResult::Done)
    {
        Discard();
        Report(unwritable ? L"no update: no private folder for the download under " + request.downloadParent
                          : L"no update: " + HttpFailure(outcome, waitSeconds, kMaxSetupBytes));
        return std::wstring();
    }
    digest = hash.Finish();
    return file;
}

DigestFact CWebUpdate::Shared::PublishedDigest(const UpdateAddress& address, unsigned waitSeconds,
                                               std::uint64_t deadline, const Sha256Digest& digest,
                                               std::wstring& detail)
{
    // The digest is asked for at the encoded path plus ".sha256", such as "/dl/Setup.exe.sha256",
    // with the same scheme, host and port.
    UpdateAddress digestAddress = address;
    digestAddress.path += L".sha256";
    std::string text;
    // The whole answer, bounded by kMaxDigestBytes, is gathered before ParseSha256Text reads it.
    const HttpOutcome outcome = HttpGet(digestAddress, waitSeconds * 1000, deadline, kMaxDigestBytes,
                                        [&](const std::uint8_t* data, std::size_t size) {
                                            text.append(reinterpret_cast<const char*>(data), size);
                                            return true;
                                        },
                                        cancel);
    // Each failure leaves detail for ReportVerdict: the HTTP reason, the digest's address, or both
    // digests in hex.
    if (outcome.result != HttpResult::Done)
    {
        detail = HttpFailure(outcome, waitSeconds, kMaxDigestBytes);
        return DigestFact::Missing;
    }
    Sha256Digest published{};
    if (!ParseSha256Text(text, published))
    {
        detail = digestAddress.Text();
        return DigestFact::Malformed;
    }
    if (published != digest)
    {
        detail = Sha256Hex(digest) + L" is not the published " + Sha256Hex(published);
        return DigestFact::Differs;
    }
    return DigestFact::Matches;
}

void CWebUpdate::Shared::ReportVerdict(UpdateVerdict verdict, const UpdateFacts& facts, const SignerIdentity& own,
                                       const SignerIdentity& downloaded, const std::wstring& detail,
                                       const std::wstring& file)
{
    // Every refusal reports one line and returns; Take reports which proof held, then the version
    // and path.
    switch (verdict)
    {
    case UpdateVerdict::RefusedInsecure:
        Report(L"no update: an unsigned setup takes updates only from an HTTPS address, not " + file);
        return;
    case UpdateVerdict::RefusedOwnBroken:
        Report(L"no update: this setup's own signature does not verify (" + std::to_wstring(own.error) +
               L"), so no download can be trusted");
        return;
    case UpdateVerdict::RefusedSigner:
        Report(L"refused and deleted: not signed by this setup's signer " + own.subject + L" (" + own.thumbprint +
               L"); its signature: " +
               (downloaded.state == SignerIdentity::State::Unsigned
                    ? std::wstring(L"none")
                    : downloaded.subject + L" (" + std::to_wstring(downloaded.error) + L")"));
        return;
    case UpdateVerdict::RefusedNoDigest:
        Report(L"refused and deleted: no SHA-256 digest beside it (" + detail + L")");
        return;
    case UpdateVerdict::RefusedMalformedDigest:
        Report(L"refused and deleted: " + detail + L" is not a SHA-256 digest");
        return;
    case UpdateVerdict::RefusedDigest:
        Report(L"refused and deleted: its SHA-256 digest " + detail);
        return;
    case UpdateVerdict::NotASetup:
        Report(L"no update: the downloaded file is not a setup with a main package version");
        return;
    case UpdateVerdict::NoUpgradeCode:
        Report(L"no update: without an upgrade code on both sides (this setup's: \"" + facts.ownUpgradeCode +
               L"\", the download's: \"" + facts.downloadedUpgradeCode +
               L"\") the download cannot be told to install this product");
        return;
    case UpdateVerdict::OtherProduct:
        Report(L"no update: the downloaded setup installs another product (" + facts.downloadedUpgradeCode + L")");
        return;
    case UpdateVerdict::NotNewer:
        Report(L"no update: the setup on the server is version " + facts.downloadedVersion + L", this one is " +
               facts.ownVersion);
        return;
    case UpdateVerdict::Take: break;
    }
    if (facts.own == OwnSignature::Trusted)
        Report(L"signed by this setup's signer " + own.subject);
    else
        Report(L"SHA-256 digest matches the published one");
    Report(L"version " + facts.downloadedVersion + L" (this one is " + facts.ownVersion +
           L") downloaded and verified: " + file);
}

CWebUpdate::~CWebUpdate()
{
    // Nothing was started, so there is nothing to cancel or wait for.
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
    // One check at a time; a finished object may start again with fresh Shared state, while the
    // old state lives on in any thread still holding it.
    if (Running())
        return false;
    m_shared = std::make_shared<Shared>();
    m_shared->request = request;
    // Set before the thread exists, so Running is true from the moment Start succeeds.
    m_shared->running = true;
    // A heap shared_ptr is the thread's own reference; CheckThread takes ownership of it, and it
    // is deleted here only when the thread cannot start.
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

void CWebUpdate::Discard()
{
    if (m_shared)
        m_shared->Discard();
}

bool CWebUpdate::Running() const { return m_shared && m_shared->running; }

std::vector<std::wstring> CWebUpdate::TakeReport()
{
    std::vector<std::wstring> lines;
    if (m_shared)
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        // Swapping empties the report, so each line is returned once.
        lines.swap(m_shared->report);
    }
    return lines;
}
