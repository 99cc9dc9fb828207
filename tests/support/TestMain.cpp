// Entry point of every Windows test program: never a dialog, so the programs
// run unattended under Wine; the exit code says whether all tests passed.
#include "base/Platform.h"

#include <gtest/gtest.h>

int wmain(int argc, wchar_t** argv)
{
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
