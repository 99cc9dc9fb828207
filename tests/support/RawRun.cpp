// raw_run: starts a program with exactly the command line in the
// environment variable RAW_COMMAND_LINE (Wine would re-quote arguments given
// to it one by one), waits for it and prints "exit <code>" with the full
// 32-bit exit code. Its own exit code is 0 when the program could be run.
#include "app/Platform.h"

#include <cstdio>
#include <vector>

int wmain()
{
    std::vector<wchar_t> commandLine(32768, L'\0');
    if (!::GetEnvironmentVariableW(L"RAW_COMMAND_LINE", commandLine.data(), static_cast<DWORD>(commandLine.size())))
    {
        std::fputs("raw_run: RAW_COMMAND_LINE is not set\n", stderr);
        return 2;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
    {
        std::fprintf(stderr, "raw_run: cannot start (%lu)\n", ::GetLastError());
        return 3;
    }
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    std::printf("exit %lu\n", code);
    return 0;
}
