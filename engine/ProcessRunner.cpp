// Program packages: started by the engine's worker thread, waited for with
// the package's time-out, and optionally until a named window has gone.
#include "engine/PackageEngine.h"

#include "app/AppMessages.h"

#include <vector>

namespace
{
// After the program ended, its window is looked for first after this pause,
// then at this interval.
constexpr DWORD kFirstWindowCheckMs = 1000;
constexpr DWORD kWindowCheckIntervalMs = 3000;
} // namespace

void CPackageEngine::RunProcess()
{
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> commandLine(m_request.properties.begin(), m_request.properties.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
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
    if (m_request.windowTitle.empty())
    {
        Post(AppMessage::ProgramDone, 0, 0);
        return;
    }
    ::Sleep(kFirstWindowCheckMs);
    for (DWORD elapsed = 0; limit == INFINITE || elapsed <= limit; elapsed += kWindowCheckIntervalMs)
    {
        if (!::FindWindowW(nullptr, m_request.windowTitle.c_str()))
        {
            Post(AppMessage::ProgramDone, 0, 0);
            return;
        }
        ::Sleep(kWindowCheckIntervalMs);
    }
    Post(AppMessage::ProgramOverdue, 1, displayName);
}
