// stall_probe: starts a program with exactly the command line in the
// environment variable RAW_COMMAND_LINE (as raw_run does) and, while it runs,
// measures how long its user-interface thread takes to answer: every few
// milliseconds it sends a null message to each visible top-level window of
// the program and times the answer. A window that answers late had a thread
// that did not pump messages for that long (a stall the user sees as a frozen
// wizard).
//
// Prints "stall <unix seconds> <milliseconds>" for each answer slower than
// STALL_REPORT_MS (default 20) when it began, then "probes <count> longest
// <milliseconds>" and "exit <code>" of the program.
#include "tests/support/RawCommandLine.h"

#include <cstdio>
#include <vector>

namespace
{
constexpr DWORD kProbeIntervalMs = 5;
constexpr UINT kAnswerTimeoutMs = 30000;

struct ProcessWindows
{
    DWORD processId;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM context)
{
    auto& found = *reinterpret_cast<ProcessWindows*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == found.processId && ::IsWindowVisible(window))
        found.windows.push_back(window);
    return TRUE;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency)
{
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double UnixSeconds()
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr ULONGLONG kUnixEpochTicks = 116444736000000000ULL; // 1970-01-01 in 100 ns since 1601
    return static_cast<double>(ticks - kUnixEpochTicks) / 1e7;
}

} // namespace

int wmain()
{
    PROCESS_INFORMATION started{};
    if (const int failed = RawCommandLine::Start("stall_probe", started))
        return failed;
    const DWORD threshold = RawCommandLine::Number(L"STALL_REPORT_MS", 20);
    LARGE_INTEGER frequency{};
    ::QueryPerformanceFrequency(&frequency);
    unsigned long probes = 0;
    double longest = 0;
    while (::WaitForSingleObject(started.hProcess, kProbeIntervalMs) == WAIT_TIMEOUT)
    {
        ProcessWindows found{started.dwProcessId, {}};
        ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&found));
        for (HWND window : found.windows)
        {
            const double began = UnixSeconds();
            LARGE_INTEGER before{};
            LARGE_INTEGER after{};
            ::QueryPerformanceCounter(&before);
            DWORD_PTR answer = 0;
            const bool answered =
                ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs, &answer) != 0;
            ::QueryPerformanceCounter(&after);
            if (!answered && ::GetLastError() != ERROR_TIMEOUT)
                continue; // the window went away meanwhile
            const double milliseconds = Seconds(before, after, frequency) * 1000;
            ++probes;
            if (milliseconds > longest)
                longest = milliseconds;
            if (milliseconds >= threshold)
                std::printf("stall %.3f %.1f\n", began, milliseconds);
        }
    }
    DWORD code = 0;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    std::printf("probes %lu longest %.1f\n", probes, longest);
    std::printf("exit %lu\n", code);
    return 0;
}
