// raw_run: starts a program with exactly the command line in the
// environment variable RAW_COMMAND_LINE (Wine would re-quote arguments given
// to it one by one), waits for it and prints "exit <code>" with the full
// 32-bit exit code. Its own exit code is 0 when the program could be run.
#include "tests/support/RawCommandLine.h"

#include <cstdio>

int wmain()
{
    PROCESS_INFORMATION started{};
    if (const int failed = RawCommandLine::Start("raw_run", started))
        return failed;
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    std::printf("exit %lu\n", code);
    return 0;
}
