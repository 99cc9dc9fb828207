// watch_run: starts a program with exactly the command line in the
// environment variable RAW_COMMAND_LINE, as raw_run does (in the folder
// WATCH_DIRECTORY when that is set), and watches the
// windows of the program and of every process it started while it runs:
//
//   window <pid> <class> "<title>" "<texts of its child windows>"
//                              once for each visible top-level window
//   answered <pid> "<title>"   a standard dialog (message box) that was
//                              answered with its default button
//   waiting <pid> <class> "<title>"
//                              a window stayed on the screen longer than
//                              WATCH_WAIT_MS (default 20000); the programs
//                              were then ended
//   commanded <pid> <class> <id>
//                              the command WATCH_COMMAND ("<class>:<id>")
//                              was sent to the first window of that class
//                              once it had been on the screen a moment
//   exit <code>                the program's full 32-bit exit code
//
// Unattended robustness runs need this: a setup that ends with a message
// box would otherwise wait for a click that never comes, and a setup that
// shows its wizard is an outcome of its own, not a hang.
#include "tests/support/RawCommandLine.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace
{
std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(), size, nullptr,
                          nullptr);
    for (char& c : result)
        if (c == '"' || c == '\r' || c == '\n')
            c = ' ';
    return result;
}

std::wstring WindowText(HWND window)
{
    wchar_t text[1024] = {};
    ::GetWindowTextW(window, text, 1024);
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

// The program and all processes below it, from the system's process list.
std::set<DWORD> ProcessTree(DWORD root)
{
    std::set<DWORD> tree{root};
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return tree;
    std::vector<std::pair<DWORD, DWORD>> links;  // (process, parent)
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        links.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
    ::CloseHandle(snapshot);
    for (bool grown = true; grown;)
    {
        grown = false;
        for (const auto& [process, parent] : links)
            if (tree.count(parent) && tree.insert(process).second)
                grown = true;
    }
    return tree;
}

struct Watch
{
    std::set<DWORD> processes;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM context)
{
    auto* watch = reinterpret_cast<Watch*>(context);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (watch->processes.count(process) && ::IsWindowVisible(window))
        watch->windows.push_back(window);
    return TRUE;
}

BOOL CALLBACK AppendChildText(HWND child, LPARAM context)
{
    const std::wstring text = WindowText(child);
    if (!text.empty())
    {
        auto* all = reinterpret_cast<std::wstring*>(context);
        if (!all->empty())
            all->append(L" | ");
        all->append(text);
    }
    return TRUE;
}

void TerminateTree(const std::set<DWORD>& processes)
{
    for (DWORD id : processes)
        if (HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, id))
        {
            ::TerminateProcess(process, 1);
            ::CloseHandle(process);
        }
}
} // namespace

int wmain()
{
    const DWORD waitLimit = RawCommandLine::Number(L"WATCH_WAIT_MS", 20000);

    // The folder the program starts in (WATCH_DIRECTORY): relative paths in a
    // damaged command line then land in the test's own folder.
    wchar_t directory[MAX_PATH] = {};
    const bool directoryGiven = ::GetEnvironmentVariableW(L"WATCH_DIRECTORY", directory, MAX_PATH) > 0;
    PROCESS_INFORMATION started{};
    if (const int failed = RawCommandLine::Start("watch_run", started, directoryGiven ? directory : nullptr))
        return failed;
    // A command to send once, the way a click on a control of that window
    // would: robustness runs open the licence this way, so that a damaged
    // licence file is read.
    wchar_t commandSetting[256] = {};
    std::wstring commandClass;
    WORD commandId = 0;
    if (::GetEnvironmentVariableW(L"WATCH_COMMAND", commandSetting, 256))
    {
        const std::wstring setting = commandSetting;
        const size_t colon = setting.rfind(L':');
        if (colon != std::wstring::npos)
        {
            commandClass = setting.substr(0, colon);
            commandId = static_cast<WORD>(std::wcstoul(setting.c_str() + colon + 1, nullptr, 10));
        }
    }
    HWND commandWindow = nullptr;
    ULONGLONG commandWindowSince = 0;
    bool commandSent = commandClass.empty();

    std::set<HWND> reported;
    HWND lingering = nullptr;
    ULONGLONG lingeringSince = 0;
    while (::WaitForSingleObject(started.hProcess, 100) == WAIT_TIMEOUT)
    {
        Watch watch;
        watch.processes = ProcessTree(started.dwProcessId);
        ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&watch));
        HWND shown = nullptr;
        for (HWND window : watch.windows)
        {
            DWORD process = 0;
            ::GetWindowThreadProcessId(window, &process);
            const std::wstring title = WindowText(window);
            const std::wstring windowClass = ClassOf(window);
            if (reported.insert(window).second)
            {
                std::wstring texts;
                ::EnumChildWindows(window, AppendChildText, reinterpret_cast<LPARAM>(&texts));
                std::printf("window %lu %s \"%s\" \"%s\"\n", process, Utf8(windowClass).c_str(),
                            Utf8(title).c_str(), Utf8(texts).c_str());
                std::fflush(stdout);
            }
            if (windowClass == L"#32770")
            {
                // A message box: its default button ends it the way a user's
                // Return would.
                const int button = ::GetDlgItem(window, IDOK) ? IDOK : IDCANCEL;
                ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                std::printf("answered %lu \"%s\"\n", process, Utf8(title).c_str());
                std::fflush(stdout);
                ::Sleep(300);
            }
            else if (!shown)
                shown = window;
            if (!commandSent && windowClass == commandClass && window != commandWindow)
            {
                commandWindow = window;
                commandWindowSince = ::GetTickCount64();
            }
        }
        if (!commandSent && commandWindow && ::GetTickCount64() - commandWindowSince > 500)
        {
            commandSent = true;
            DWORD process = 0;
            ::GetWindowThreadProcessId(commandWindow, &process);
            ::PostMessageW(commandWindow, WM_COMMAND, commandId, 0);
            std::printf("commanded %lu %s %u\n", process, Utf8(commandClass).c_str(), commandId);
            std::fflush(stdout);
        }
        if (shown != lingering)
        {
            lingering = shown;
            lingeringSince = ::GetTickCount64();
        }
        else if (lingering && ::GetTickCount64() - lingeringSince > waitLimit)
        {
            DWORD process = 0;
            ::GetWindowThreadProcessId(lingering, &process);
            std::printf("waiting %lu %s \"%s\"\n", process, Utf8(ClassOf(lingering)).c_str(),
                        Utf8(WindowText(lingering)).c_str());
            std::fflush(stdout);
            TerminateTree(watch.processes);
            break;
        }
    }
    ::WaitForSingleObject(started.hProcess, 5000);
    DWORD code = 0;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    std::printf("exit %lu\n", code);
    return 0;
}
