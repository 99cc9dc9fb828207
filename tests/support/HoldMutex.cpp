// hold_mutex: owns a named mutex for a while, the way a running setup program
// holds its own. Arguments: mutex name, a file written once the mutex is
// held, and how many seconds to hold it.
#include "base/Platform.h"

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
    {
        std::fputs("usage: hold_mutex <name> <ready file> <seconds>\n", stderr);
        return 2;
    }
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, argv[1]);
    if (!mutex)
        return 3;
    if (FILE* ready = ::_wfopen(argv[2], L"wb"))
        std::fclose(ready);
    ::Sleep(static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10) * 1000));
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    return 0;
}
