/*
 * Keeps the setup's log. Each line is stamped with the time, encoded as UTF-8 and passed through
 * one locked writer. Before Open, the writer holds lines in memory; after Open, it writes them to
 * the log file and to the caller's copy once AlsoWriteTo has set one. Open makes the file only
 * once, under a random name with a private access list, and checks that the file landed at the
 * path it asked for. A write that fails drops that handle for the rest of the run. CopyPrivately
 * and KeepBeside place copies in another folder or beside the log, and Disable discards
 * everything.
 */
#include "app/SetupLog.h"

#include "base/RandomName.h"
#include "base/TextEncoding.h"
#include "app/PrivateLogFile.h"
#include "payload/ProtectedFolder.h"

#include <sddl.h>

#include <cwchar>
#include <memory>
#include <vector>

namespace
{
// The number of random names Open tries when a name is already taken.
constexpr int kMaxNameAttempts = 4;
constexpr size_t kMaxProductNameLength = 64;

SYSTEMTIME LocalNow()
{
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return now;
}


// Appends the file's content to `content`, read through a handle of its own
// that lets the log's writer go on; false when it cannot be opened.
bool ReadWhileWritten(const std::wstring& path, std::string& content)
{
    // FILE_SHARE_WRITE is needed because the log's own handle is open for writing; without it this
    // open would fail with a sharing violation.
    CUniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    std::vector<char> buffer(64 * 1024);
    DWORD read = 0;
    // Reads until end of file (0 bytes) or a failure; on a failure it keeps what was read and
    // still returns true.
    while (::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0)
        content.append(buffer.data(), read);
    return true;
}

bool WriteAll(HANDLE file, const void* bytes, size_t size)
{
    DWORD written = 0;
    // An empty write succeeds without a call; a short write counts as a failure.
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
    // Names shorter than 64 characters are kept whole. Control characters and reserved characters
    // become "_", for example "Orbi: Link?" gives "Orbi_ Link_".
    std::wstring name = productName.substr(0, kMaxProductNameLength);
    for (wchar_t& c : name)
        if (c < L' ' || std::wcschr(L"<>:\"/\\|?*", c))
            c = L'_';
    // Windows drops trailing dots and blanks from file names.
    while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
        name.pop_back();
    // A name made only of dots or blanks, such as "...", is empty after trimming and becomes
    // "Setup".
    if (name.empty())
        name = L"Setup";
    wchar_t stamp[32] = {};
    // For example, a start at 2026-12-15 21:30:47 with unique "u" gives
    // "<name>_20261215_213047_u.log".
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
        // Before Open, lines wait here; Open writes them out first.
        m_pending += bytes;
        return;
    }
    // After a failed Open, m_file is invalid and only the caller's file, if one is set, still gets
    // lines.
    if (m_file && !WriteAll(m_file.Get(), bytes.data(), bytes.size()))
        m_file.Reset(); // a full disk or a lost share: the rest is not written
    if (m_callerFile && !WriteAll(m_callerFile.Get(), bytes.data(), bytes.size()))
        m_callerFile.Reset();
}

bool CSetupLog::Open(const std::wstring& folder, const std::wstring& productName)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A second call only reports whether the first one succeeded; after Disable it returns false
    // because Disable reset m_file.
    if (m_disabled || m_opened)
        return m_file.IsValid();
    // This is set before any attempt, so even a failed Open ends the buffering: later lines go
    // only to the caller's file, or nowhere.
    m_opened = true;
    // The temporary folder belongs to the user, also when the setup runs
    // elevated: the name is not to be guessed (nothing can be planted under
    // it), the file is new and private, and it must have landed where it
    // was meant to, not behind a link in the folder's place.
    const PrivateLogFile::CDescriptor descriptor = PrivateLogFile::Descriptor();
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    // The loop stops once a file is made or the attempts run out. It makes no file at all when no
    // private access list could be built.
    for (int attempt = 1; attempt <= kMaxNameAttempts && !m_file && descriptor; ++attempt)
    {
        const std::wstring unique = RandomHexText(4);
        // With no random text, it gives up rather than use a name that could be guessed.
        if (unique.empty())
            break;
        const std::wstring path = folder + SetupLogFileName(productName, m_started, unique);
        m_file.Reset(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        // IsAt fails when a link in the folder's place sent the file somewhere else.
        if (m_file && !PrivateLogFile::IsAt(m_file.Get(), path))
        {
            // Deleted through the file itself: the path leads elsewhere.
            const CUniqueFile doomed(::ReOpenFile(m_file.Get(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
            FILE_DISPOSITION_INFO gone{TRUE};
            if (doomed)
                ::SetFileInformationByHandle(doomed.Get(), FileDispositionInfo, &gone, sizeof gone);
            m_file.Reset();
            // It does not retry: every new name would land behind the same link.
            break;
        }
        if (m_file)
            m_path = path;
        else if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (m_file && !WriteAll(m_file.Get(), m_pending.data(), m_pending.size()))
        m_file.Reset();
    // The waiting lines are freed whether or not they were written; since m_opened stays true,
    // nothing is buffered again.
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
    m_callerFile.Reset();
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
    // m_path outlives a failed write, but this returns "" once m_file has been dropped.
    return m_file ? m_path : std::wstring();
}

bool CSetupLog::CopyPrivately(const std::wstring& folder) const
{
    const std::wstring source = Path();
    if (source.empty())
        return false;
    std::string content;
    if (!ReadWhileWritten(source, content))
        return false;
    // With no backslash, find_last_of returns npos and npos + 1 wraps to 0, so the whole path is
    // used as the name.
    const std::wstring target = folder + source.substr(source.find_last_of(L'\\') + 1);
    if (!ProtectedFolder::MakePrivateFile(target, true))
        return false;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a reparse point at the target itself instead of following
    // it.
    CUniqueFile file(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // This is a snapshot: lines written after the read are not in the copy.
    return file && WriteAll(file.Get(), content.data(), content.size());
}

std::wstring CSetupLog::KeepBeside(const std::wstring& source, const std::wstring& name) const
{
    const std::wstring log = Path();
    // A path too short to end in ".log" (including the empty one when there is no log) gives "".
    if (log.size() < 4)
        return std::wstring();
    // New, under the log's unguessable name: nothing can have been put there.
    const std::wstring target = log.substr(0, log.size() - 4) + L"_" + name;
    std::wstring problem;
    return PrivateLogFile::Copy(source, target, false, problem) ? target : std::wstring();
}

bool CSetupLog::AlsoWriteTo(const std::wstring& path, std::wstring& problem)
{
    CUniqueFile file = PrivateLogFile::Create(path, true, problem);
    if (!file)
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    // What was written so far: the pending lines, or the log file's content.
    std::string sofar = m_pending;
    if (m_file)
        ReadWhileWritten(m_path, sofar);
    if (!WriteAll(file.Get(), sofar.data(), sofar.size()))
    {
        problem = L"it cannot be written (error " + std::to_wstring(::GetLastError()) + L")";
        return false;
    }
    // From now on, WriteBytes writes every line here too.
    m_callerFile = std::move(file);
    m_callerPath = path;
    return true;
}

std::wstring CSetupLog::CallerPath() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_callerFile ? m_callerPath : std::wstring();
}
