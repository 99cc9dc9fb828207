#include "app/SetupLog.h"

#include "base/RandomName.h"
#include "base/TextEncoding.h"
#include "payload/ProtectedFolder.h"

#include <sddl.h>

#include <cwchar>
#include <memory>
#include <vector>

namespace
{
constexpr int kMaxNameAttempts = 4;
constexpr size_t kMaxProductNameLength = 64;

SYSTEMTIME LocalNow()
{
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return now;
}

struct LocalDeleter
{
    void operator()(void* memory) const { ::LocalFree(memory); }
};
using CLocalDescriptor = std::unique_ptr<void, LocalDeleter>;

CLocalDescriptor ParseDescriptor(const std::wstring& text)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    return CLocalDescriptor(descriptor);
}

// The log's own access list: this account (which reads the log it asked
// for), the administrators and the system.
CLocalDescriptor LogDescriptor()
{
    const std::wstring sid = ProtectedFolder::ThisAccountSid();
    return ParseDescriptor(sid.empty() ? std::wstring(ProtectedFolder::kPrivateDescriptor)
                                       : L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + sid + L")");
}

std::wstring WithoutLongPathPrefix(const std::wstring& path)
{
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return L"\\" + path.substr(7);
    if (path.compare(0, 4, L"\\\\?\\") == 0)
        return path.substr(4);
    return path;
}

// Whether the open file is the one `path` names, read back from the handle;
// the folder is compared in its long form, as the handle gives it.
bool IsAt(HANDLE file, const std::wstring& path)
{
    std::vector<wchar_t> final(32768);
    const DWORD length = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= final.size())
        return false;
    const size_t slash = path.find_last_of(L'\\');
    std::vector<wchar_t> folder(32768);
    const DWORD folderLength = ::GetLongPathNameW(path.substr(0, slash + 1).c_str(), folder.data(),
                                                  static_cast<DWORD>(folder.size()));
    if (folderLength == 0 || folderLength >= folder.size())
        return false;
    const std::wstring expected = std::wstring(folder.data(), folderLength) + path.substr(slash + 1);
    const std::wstring actual = WithoutLongPathPrefix(std::wstring(final.data(), length));
    return ::CompareStringOrdinal(expected.c_str(), -1, actual.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool WriteAll(HANDLE file, const void* bytes, size_t size)
{
    DWORD written = 0;
    return size == 0 ||
           (::WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size);
}
} // namespace

std::wstring LogTimeStamp(const SYSTEMTIME& time)
{
    wchar_t text[32] = {};
    std::swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u.%03u", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute, time.wSecond, time.wMilliseconds);
    return text;
}

std::wstring SetupLogFileName(const std::wstring& productName, const SYSTEMTIME& started, const std::wstring& unique)
{
    std::wstring name = productName.substr(0, kMaxProductNameLength);
    for (wchar_t& c : name)
        if (c < L' ' || std::wcschr(L"<>:\"/\\|?*", c))
            c = L'_';
    // Windows drops trailing dots and blanks from file names.
    while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
        name.pop_back();
    if (name.empty())
        name = L"Setup";
    wchar_t stamp[32] = {};
    std::swprintf(stamp, 32, L"_%04u%02u%02u_%02u%02u%02u_", started.wYear, started.wMonth, started.wDay,
                  started.wHour, started.wMinute, started.wSecond);
    return name + stamp + unique + L".log";
}

CSetupLog::CSetupLog(const SYSTEMTIME& started) : m_started(started) {}

CSetupLog::CSetupLog() : CSetupLog(LocalNow()) {}

void CSetupLog::Write(const std::wstring& text)
{
    std::wstring line = LogTimeStamp(LocalNow()) + L"  " + text;
    // One event, one line.
    for (wchar_t& c : line)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    line += L"\r\n";
    WriteBytes(ToUtf8(line));
}

void CSetupLog::WriteBytes(const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_disabled)
        return;
    if (!m_opened)
    {
        m_pending += bytes;
        return;
    }
    if (m_file && !WriteAll(m_file.Get(), bytes.data(), bytes.size()))
        m_file.Reset(); // a full disk or a lost share: the rest is not written
}

bool CSetupLog::Open(const std::wstring& folder, const std::wstring& productName)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_disabled || m_opened)
        return m_file.IsValid();
    m_opened = true;
    // The temporary folder belongs to the user, also when the setup runs
    // elevated: the name is not to be guessed (nothing can be planted under
    // it), the file is new and private, and it must have landed where it
    // was meant to, not behind a link in the folder's place.
    const CLocalDescriptor descriptor = LogDescriptor();
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    for (int attempt = 1; attempt <= kMaxNameAttempts && !m_file && descriptor; ++attempt)
    {
        const std::wstring unique = RandomHexText(4);
        if (unique.empty())
            break;
        const std::wstring path = folder + SetupLogFileName(productName, m_started, unique);
        m_file.Reset(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (m_file && !IsAt(m_file.Get(), path))
        {
            // Deleted through the file itself: the path leads elsewhere.
            const CUniqueFile doomed(::ReOpenFile(m_file.Get(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
            FILE_DISPOSITION_INFO gone{TRUE};
            if (doomed)
                ::SetFileInformationByHandle(doomed.Get(), FileDispositionInfo, &gone, sizeof gone);
            m_file.Reset();
            break;
        }
        if (m_file)
            m_path = path;
        else if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (m_file && !WriteAll(m_file.Get(), m_pending.data(), m_pending.size()))
        m_file.Reset();
    m_pending.clear();
    m_pending.shrink_to_fit();
    return m_file.IsValid();
}

void CSetupLog::Disable()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_disabled = true;
    m_pending.clear();
    m_file.Reset();
}

bool CSetupLog::IsOpen() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_file.IsValid();
}

bool CSetupLog::IsDisabled() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_disabled;
}

std::wstring CSetupLog::Path() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_file ? m_path : std::wstring();
}

bool CSetupLog::CopyPrivately(const std::wstring& folder) const
{
    const std::wstring source = Path();
    if (source.empty())
        return false;
    // Read through a handle of its own that lets the log's writer go on.
    std::string content;
    {
        CUniqueFile file(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
        std::vector<char> buffer(64 * 1024);
        DWORD read = 0;
        while (::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0)
            content.append(buffer.data(), read);
    }
    const std::wstring target = folder + source.substr(source.find_last_of(L'\\') + 1);
    if (!ProtectedFolder::MakePrivateFile(target, true))
        return false;
    CUniqueFile file(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file && WriteAll(file.Get(), content.data(), content.size());
}

std::wstring CSetupLog::KeepBeside(const std::wstring& source, const std::wstring& name) const
{
    const std::wstring log = Path();
    if (log.empty() || log.size() < 4)
        return std::wstring();
    const std::wstring target = log.substr(0, log.size() - 4) + L"_" + name;
    CUniqueFile from(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const CLocalDescriptor descriptor = LogDescriptor();
    if (!from || !descriptor)
        return std::wstring();
    // New, under the log's unguessable name: nothing can have been put there.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    CUniqueFile to(::CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, &attributes, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!to)
        return std::wstring();
    std::vector<char> buffer(64 * 1024);
    DWORD read = 0;
    bool copied = true;
    for (;;)
    {
        if (!::ReadFile(from.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            copied = false;
        if (!copied || read == 0)
            break;
        copied = WriteAll(to.Get(), buffer.data(), read);
    }
    if (!copied)
    {
        FILE_DISPOSITION_INFO gone{TRUE};
        ::SetFileInformationByHandle(to.Get(), FileDispositionInfo, &gone, sizeof gone);
        return std::wstring();
    }
    return target;
}
