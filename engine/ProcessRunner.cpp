// Program packages: started by the engine's worker thread, waited for with
// the package's time-out, and optionally until a named window has gone.
#include "engine/PackageEngine.h"

#include "base/AppMessages.h"
#include "base/TextEncoding.h"

#include <string>
#include <vector>

namespace
{
// After the program ended, its window is looked for first after this pause,
// then at this interval.
constexpr DWORD kFirstWindowCheckMs = 1000;
constexpr DWORD kWindowCheckIntervalMs = 3000;

// Program packages that end with one of these codes have done their work
// and want Windows restarted (or have begun the restart), as Windows
// Installer packages report it.
WPARAM RestartAsked(DWORD exitCode)
{
    return exitCode == ERROR_SUCCESS_REBOOT_REQUIRED   ? StepRestart::Required
           : exitCode == ERROR_SUCCESS_REBOOT_INITIATED ? StepRestart::Begun
                                                        : StepRestart::None;
}

} // namespace

// Other codes are not failures to the run (packages in use rely on that), so
// the log is where an unusual code shows.
void CPackageEngine::LogProgramExit(const std::wstring& outcome) const
{
    if (m_request.programLogPath.empty())
        return;
    CUniqueFile log(::CreateFileW(m_request.programLogPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!log)
        return;
    const std::string line = ToUtf8(L"\"" + m_request.packagePath + L"\" ended " + outcome + L": " +
                                  m_request.properties + L"\r\n");
    DWORD written = 0;
    ::WriteFile(log.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void CPackageEngine::RunProcess()
{
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> commandLine(m_request.properties.begin(), m_request.properties.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    const wchar_t* folder = m_request.startFolder.empty() ? nullptr : m_request.startFolder.c_str();
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &started))
    {
        Post(AppMessage::InstallFailed, 0, 0);
        return;
    }
    CUniqueHandle process(started.hProcess);
    CUniqueHandle thread(started.hThread);
    const DWORD limit = m_request.timeoutMs == 0 ? INFINITE : m_request.timeoutMs;
    const LPARAM displayName = reinterpret_cast<LPARAM>(m_request.packagePath.c_str());

    const DWORD waited = ::WaitForSingleObject(process.Get(), limit);
    if (waited != WAIT_OBJECT_0)
    {
        Post(AppMessage::ProgramOverdue, waited == WAIT_TIMEOUT ? 1 : 0, displayName);
        return;
    }
    DWORD exitCode = 0;
    if (::GetExitCodeProcess(process.Get(), &exitCode))
    {
        m_lastProgramExitCode = exitCode;
        LogProgramExit(L"with exit code " + std::to_wstring(exitCode));
    }
    else
        LogProgramExit(L"without a readable exit code (error " + std::to_wstring(::GetLastError()) + L")");
    const WPARAM restartRequired = RestartAsked(exitCode);
    if (m_request.windowTitle.empty())
    {
        Post(AppMessage::ProgramDone, restartRequired, 0);
        return;
    }
    ::Sleep(kFirstWindowCheckMs);
    for (DWORD elapsed = 0; limit == INFINITE || elapsed <= limit; elapsed += kWindowCheckIntervalMs)
    {
        if (!::FindWindowW(nullptr, m_request.windowTitle.c_str()))
        {
            Post(AppMessage::ProgramDone, restartRequired, 0);
            return;
        }
        ::Sleep(kWindowCheckIntervalMs);
    }
    Post(AppMessage::ProgramOverdue, 1, displayName);
}
