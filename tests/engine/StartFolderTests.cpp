/*
 * Checks ProgramStartFolder, which gives a program its start folder: the folder part of a full
 * path (a drive letter with a separator, or a server and share), keeping the separator only for a
 * drive root. Any other path, including an empty one, gives the system folder passed in; the
 * one-argument form falls back to the real Windows system directory.
 */
#include "engine/StartFolder.h"

#include "base/Platform.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
} // namespace

TEST(StartFolder, IsTheProgramsOwnFolderOnlyForAFullPath)
{
    // A made-up system folder, so the expected results do not depend on the test machine.
    const std::wstring system = L"C:\\Windows\\system32";
    const struct
    {
        const wchar_t* programPath;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\ProgramData\\Installations\\{P}\\Installer\\CommonCustomActions\\PreInstall.exe",
         L"C:\\ProgramData\\Installations\\{P}\\Installer\\CommonCustomActions"},
        {L"C:\\Cache\\Packages\\Connect\\Setup\\ConnectSetup.exe", L"C:\\Cache\\Packages\\Connect\\Setup"},
        {L"c:/cache/setup.exe", L"c:/cache"},
        {L"D:\\Setup.exe", L"D:\\"},
        {L"\\\\server\\share\\Setup.exe", L"\\\\server\\share"},
        {L"\\\\server\\share\\sub\\Setup.exe", L"\\\\server\\share\\sub"},
        // Anything else would be looked up from the setup's own working
        // folder: the system folder instead.
        {L"Setup.exe", system.c_str()},
        {L"Tools\\Setup.exe", system.c_str()},
        {L".\\Setup.exe", system.c_str()},
        {L"C:Setup.exe", system.c_str()},
        {L"\\Setup.exe", system.c_str()},
        {L"\\\\server\\Setup.exe", system.c_str()},
        {L"\\\\server\\share", system.c_str()},
        {L"\\\\\\share\\Setup.exe", system.c_str()},
        {L"", system.c_str()},
    };
    // The paths are ASCII, so narrowing only makes failures print readably.
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(ProgramStartFolder(c.programPath, system)), Narrow(c.folder)) << Narrow(c.programPath);
}

TEST(StartFolder, FallsBackToWindowsSystemFolder)
{
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    EXPECT_EQ(Narrow(ProgramStartFolder(L"Setup.exe")), Narrow(system));
    // A full path does not depend on the machine's system folder.
    EXPECT_EQ(Narrow(ProgramStartFolder(L"C:\\Cache\\Setup.exe")), "C:\\Cache");
}
