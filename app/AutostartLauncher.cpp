/*
 * Reads, in a fixed order, the facts ChooseAutostartWay weighs, and starts a program the way
 * chosen. ReadFacts stops at the first fact that rules out a start with the shell's rights, so the
 * fields after it keep their defaults. When a Windows call fails, it records the call's name and
 * error for Failure. The only state shared with Start is m_shellToken, a primary copy of the
 * shell's token: ReadFacts clears it at each call and sets it only when every step succeeds, so
 * StartWithShellToken needs a ReadFacts before it.
 */
#include "app/AutostartLauncher.h"

#include <shellapi.h>

#include <vector>

namespace
{
// What CreateProcessWithTokenW needs of the copy of the shell's token, and
// what reading its elevation needs.
constexpr DWORD kPrimaryTokenAccess =
    TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID;
} // namespace

// Reads GetLastError, so it must be called straight after the failing call. The facts go back
// unchanged, with shellTokenTaken still false.
AutostartFacts CAutostartLauncher::Failed(const AutostartFacts& facts, const wchar_t* call)
{
    m_failure = std::wstring(call) + L": error " + std::to_wstring(::GetLastError());
    return facts;
}

AutostartFacts CAutostartLauncher::ReadFacts()
{
    // Cleared first so that a second call never starts with a token or a failure left from the
    // call before.
    m_shellToken.Reset();
    m_failure.clear();
    AutostartFacts facts;
    facts.setupElevated = IsSetupElevated();
    if (!facts.setupElevated)
        return facts;
    facts.rightsKeptApart = RightsKeptApart();
    if (!facts.rightsKeptApart)
        return facts;
    const HWND shell = ShellWindow();
    facts.shellWindowFound = shell != nullptr;
    if (!shell)
        return facts;
    DWORD processId = 0;
    if (!::GetWindowThreadProcessId(shell, &processId) || processId == 0)
        return Failed(facts, L"GetWindowThreadProcessId");
    // When the setup owns the shell window, there is no other process whose rights could be lent.
    facts.shellIsSetup = processId == ::GetCurrentProcessId();
    if (facts.shellIsSetup)
        return facts;
    const CUniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return Failed(facts, L"OpenProcess");
    HANDLE opened = nullptr;
    // Only duplication is asked of the shell's own token; the rights Start needs are asked of the
    // copy.
    if (!::OpenProcessToken(process.Get(), TOKEN_DUPLICATE, &opened))
        return Failed(facts, L"OpenProcessToken");
    // The opened token is closed on return; only the primary copy outlives this call.
    const CUniqueHandle shellToken(opened);
    HANDLE primary = nullptr;
    if (!::DuplicateTokenEx(shellToken.Get(), kPrimaryTokenAccess, nullptr, SecurityImpersonation, TokenPrimary,
                            &primary))
        return Failed(facts, L"DuplicateTokenEx");
    // Kept only once every step has worked, so m_shellToken is set exactly when shellTokenTaken is
    // true.
    m_shellToken.Reset(primary);
    facts.shellTokenTaken = true;
    facts.shellElevated = IsElevated(m_shellToken.Get());
    return facts;
}

bool CAutostartLauncher::Start(AutostartWay way, const std::wstring& program, const std::wstring& arguments,
                               const std::wstring& folder, DWORD& error)
{
    error = ERROR_SUCCESS;
    if (way == AutostartWay::WithShellToken)
        return StartWithShellToken(program, arguments, folder, error);
    // NotStarted, or any other value, starts nothing and reports access denied.
    if (way != AutostartWay::AsSetup)
    {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    const HINSTANCE started =
        ::ShellExecuteW(nullptr, L"open", program.c_str(), arguments.empty() ? nullptr : arguments.c_str(),
                        folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
    // Failing, ShellExecuteW returns a small error code in place of a module.
    const INT_PTR result = reinterpret_cast<INT_PTR>(started);
    // A value of 32 or less is the error itself and is returned as the error code.
    if (result > 32)
        return true;
    error = static_cast<DWORD>(result);
    return false;
}

bool CAutostartLauncher::StartWithShellToken(const std::wstring& program, const std::wstring& arguments,
                                             const std::wstring& folder, DWORD& error)
{
    // Without a token from a successful ReadFacts there is nothing to start with.
    if (!m_shellToken)
    {
        error = ERROR_NO_TOKEN;
        return false;
    }
    // CreateProcessWithTokenW may write into the command line.
    const std::wstring text = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    std::vector<wchar_t> commandLine(text.begin(), text.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    // No environment given: the program gets the one of the shell's user,
    // not the setup's (which may be an administrator's).
    if (!::CreateProcessWithTokenW(m_shellToken.Get(), 0, program.c_str(), commandLine.data(), 0, nullptr,
                                   folder.empty() ? nullptr : folder.c_str(), &startup, &started))
    {
        error = ::GetLastError();
        return false;
    }
    // Both handles are closed at once; the setup does not wait for the program.
    const CUniqueHandle process(started.hProcess);
    const CUniqueHandle thread(started.hThread);
    return true;
}

bool CAutostartLauncher::IsSetupElevated()
{
    HANDLE token = nullptr;
    // A token that cannot be opened counts as elevated, so the shell's rights, not the setup's,
    // are sought.
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return true;
    const CUniqueHandle owned(token);
    return IsElevated(token);
}

bool CAutostartLauncher::RightsKeptApart()
{
    // False when ntdll exports wine_get_version; everywhere else, rights are taken to be kept
    // apart.
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}

HWND CAutostartLauncher::ShellWindow() { return ::GetShellWindow(); }

bool CAutostartLauncher::IsElevated(HANDLE token)
{
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
        return true;
    return elevation.TokenIsElevated != 0;
}
