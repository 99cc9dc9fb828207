// What the test runners (raw_run, watch_run, stall_probe) share: the command
// line they start a program with, taken as it stands from the environment
// variable RAW_COMMAND_LINE (Wine would re-quote arguments given to it one by
// one), and the numbers they read from other variables.
#pragma once

#include "base/Platform.h"

#include <cstdio>
#include <cwchar>
#include <vector>

namespace RawCommandLine
{
// The command line, writable as CreateProcessW wants it; empty (and said on
// standard error) when the variable is not set.
inline std::vector<wchar_t> Read(const char* tool)
{
    std::vector<wchar_t> commandLine(32768, L'\0');
    if (!::GetEnvironmentVariableW(L"RAW_COMMAND_LINE", commandLine.data(), static_cast<DWORD>(commandLine.size())))
    {
        std::fprintf(stderr, "%s: RAW_COMMAND_LINE is not set\n", tool);
        return {};
    }
    return commandLine;
}

// Starts the program in `directory` (null: the runner's own). The process
// runs 0 when started, else the runner's exit code (2 no command line, 3 the
// program could not be started), said on standard error. A refused start is
// tried again a few times, each refusal said with its error: nothing has run
// yet, and a file still held by the previous test's processes lets go soon.
inline int Start(const char* tool, PROCESS_INFORMATION& started, const wchar_t* directory = nullptr)
{
    constexpr int kAttempts = 5;
    constexpr DWORD kPauseMs = 1000;
    std::vector<wchar_t> commandLine = Read(tool);
    if (commandLine.empty())
        return 2;
    for (int attempt = 1;; ++attempt)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::vector<wchar_t> writable = commandLine;
        if (::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, directory, &startup,
                             &started))
            return 0;
        std::fprintf(stderr, "%s: cannot start (%lu), attempt %d of %d\n", tool, ::GetLastError(), attempt,
                     kAttempts);
        std::fflush(stderr);
        if (attempt == kAttempts)
            return 3;
        ::Sleep(kPauseMs);
    }
}

// A whole number from the environment variable `name`, or `fallback`.
inline DWORD Number(const wchar_t* name, DWORD fallback)
{
    wchar_t value[32] = {};
    if (!::GetEnvironmentVariableW(name, value, 32) || !value[0])
        return fallback;
    return static_cast<DWORD>(std::wcstoul(value, nullptr, 10));
}
} // namespace RawCommandLine
