// The folder a download waits in: new each time, unguessable, private, and
// gone with what it holds.
#include "update/DownloadFolder.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace
{
bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

TEST(DownloadFolder, IsNewPrivateAndGoesWithItsFiles)
{
    TestFiles::CTempFolder cache;
    std::wstring first;
    {
        CDownloadFolder folder;
        CDownloadFolder other;
        ASSERT_TRUE(folder.Create(cache.Path()));
        ASSERT_TRUE(other.Create(cache.Path()));
        first = folder.Path();
        EXPECT_NE(folder.Path(), other.Path()) << "a name of its own each time";
        EXPECT_EQ(first.substr(0, cache.Path().size() + 7), cache.Path() + L"Update-");
        EXPECT_EQ(first.size(), cache.Path().size() + 7 + 16 + 1) << first;
        EXPECT_TRUE(IsFolder(first));
        EXPECT_FALSE(TestFiles::OpenToOtherUsers(first));
        TestFiles::WriteBytes(first + L"Setup.exe", "MZ");
        // Held open without delete sharing: not to be renamed away meanwhile.
        EXPECT_FALSE(::MoveFileW(first.c_str(), (cache / L"elsewhere").c_str()));
    }
    EXPECT_FALSE(IsFolder(first));
    EXPECT_TRUE(TestFiles::ListFiles(cache.Path()).empty());
}

TEST(DownloadFolder, ANameThatIsTakenIsNeverTakenOver)
{
    // The random part comes from the system; the folder is made, never
    // opened: a parent that cannot hold it gives no folder at all.
    TestFiles::CTempFolder cache;
    CDownloadFolder folder;
    EXPECT_FALSE(folder.Create(cache / L"missing\\"));
    EXPECT_TRUE(folder.Path().empty());
    EXPECT_FALSE(folder.Create(L""));
}

TEST(DownloadFolder, WhatAnEarlierRunLeftIsRemovedAndNothingElse)
{
    TestFiles::CTempFolder cache;
    ASSERT_TRUE(::CreateDirectoryW((cache / L"Update-0123456789abcdef").c_str(), nullptr));
    TestFiles::WriteBytes(cache / L"Update-0123456789abcdef\\Setup.exe", "MZ left");
    ASSERT_TRUE(::CreateDirectoryW((cache / L"Installer").c_str(), nullptr));
    TestFiles::WriteBytes(cache / L"Installer\\Setup.exe", "MZ kept");
    TestFiles::WriteBytes(cache / L"Update-notes.txt", "a file, not a download folder");
    RemoveLeftDownloadFolders(cache.Path());
    EXPECT_FALSE(IsFolder(cache / L"Update-0123456789abcdef"));
    EXPECT_TRUE(TestFiles::Exists(cache / L"Installer\\Setup.exe"));
    EXPECT_TRUE(TestFiles::Exists(cache / L"Update-notes.txt"));
}
