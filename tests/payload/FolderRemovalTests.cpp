// Removing a folder the setup owns. Wine makes no reparse points (see
// ProtectedFolderTests), so links are shown by a hard link to a file
// outside: only the link goes.
#include "payload/FolderRemoval.h"

#include "base/UniqueHandle.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

using TestFiles::CTempFolder;
using TestFiles::Exists;
using TestFiles::WriteBytes;

namespace
{
// A cache-like tree: nested folders, a read-only file, an empty folder.
std::wstring MakeTree(const CTempFolder& place)
{
    // The tree is built inside the test's own temporary folder, and the CreateDirectoryW results
    // go unchecked, so a failed step shows up only in the assertions that follow.
    const std::wstring root = place / L"Cache";
    ::CreateDirectoryW(root.c_str(), nullptr);
    ::CreateDirectoryW((root + L"\\Packages").c_str(), nullptr);
    ::CreateDirectoryW((root + L"\\Packages\\Main").c_str(), nullptr);
    ::CreateDirectoryW((root + L"\\Packages\\Main\\Setup").c_str(), nullptr);
    ::CreateDirectoryW((root + L"\\Empty").c_str(), nullptr);
    WriteBytes(root + L"\\Setup.exe", "program");
    // Main.msi is made read-only on the next line, so RemoveTree has to get past that attribute
    // before it can delete the file.
    WriteBytes(root + L"\\Packages\\Main\\Setup\\Main.msi", "package");
    ::SetFileAttributesW((root + L"\\Packages\\Main\\Setup\\Main.msi").c_str(), FILE_ATTRIBUTE_READONLY);
    return root;
}
} // namespace

TEST(FolderRemovalTest, RemovesTheWholeTreeReadOnlyFilesIncluded)
{
    CTempFolder place;
    const std::wstring root = MakeTree(place);
    // Beside.txt sits in the same parent as the tree and must survive, which shows that removal
    // stops at root and does not touch its siblings.
    WriteBytes(place / L"Beside.txt", "stays");

    const FolderRemoval::Result result = FolderRemoval::RemoveTree(root);

    // removed is true and left is empty only when root itself is gone.
    EXPECT_TRUE(result.removed);
    EXPECT_TRUE(result.left.empty());
    EXPECT_FALSE(Exists(root));
    EXPECT_TRUE(Exists(place / L"Beside.txt"));
}

TEST(FolderRemovalTest, AFileInUseIsLeftAndNamedTheRestGoes)
{
    CTempFolder place;
    const std::wstring root = MakeTree(place);
    const std::wstring busy = root + L"\\Packages\\Main\\Setup\\Busy.log";
    WriteBytes(busy, "open");
    // The handle shares reading only, not deletion, so deleting Busy.log fails for as long as
    // holder is open.
    const CUniqueFile holder(
        ::CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);

    const FolderRemoval::Result result = FolderRemoval::RemoveTree(root);

    EXPECT_FALSE(result.removed);
    ASSERT_FALSE(result.left.empty());
    // rfind with position 0 returns 0 only for a prefix, so the first entry must start with the
    // path relative to root, followed by " (error "; the error text after that is not checked.
    EXPECT_EQ(result.left.front().rfind(L"Packages\\Main\\Setup\\Busy.log (error ", 0), 0u);
    EXPECT_TRUE(Exists(busy));
    // The files and the empty folder around the busy file are gone, so one item that cannot be
    // deleted does not stop the removal of the rest.
    EXPECT_FALSE(Exists(root + L"\\Setup.exe"));
    EXPECT_FALSE(Exists(root + L"\\Packages\\Main\\Setup\\Main.msi"));
    EXPECT_FALSE(Exists(root + L"\\Empty"));
}

TEST(FolderRemovalTest, ALinkInsideGoesWithoutWhatItLeadsTo)
{
    CTempFolder place;
    const std::wstring root = MakeTree(place);
    const std::wstring outside = place / L"Outside.txt";
    WriteBytes(outside, "not the setup's");
    // A hard link shares Outside.txt's data, so the tree can only go without harm if just the
    // link's name is deleted.
    ASSERT_TRUE(::CreateHardLinkW((root + L"\\Packages\\Link.txt").c_str(), outside.c_str(), nullptr));

    const FolderRemoval::Result result = FolderRemoval::RemoveTree(root);

    EXPECT_TRUE(result.removed);
    EXPECT_FALSE(Exists(root));
    EXPECT_EQ(TestFiles::ReadBytes(outside), "not the setup's");
}

TEST(FolderRemovalTest, WhatIsNotAFolderIsLeftAndAMissingFolderCountsAsGone)
{
    CTempFolder place;
    // A file takes the name a folder would have.
    const std::wstring file = place / L"Cache";
    WriteBytes(file, "a file of that name");

    const FolderRemoval::Result notFolder = FolderRemoval::RemoveTree(file);
    EXPECT_FALSE(notFolder.removed);
    // The refused path is reported as exactly one entry in left.
    EXPECT_EQ(notFolder.left.size(), 1u);
    EXPECT_TRUE(Exists(file));

    // A path that does not exist gives removed true and nothing left, so running the removal a
    // second time is not an error.
    const FolderRemoval::Result missing = FolderRemoval::RemoveTree(place / L"Missing");
    EXPECT_TRUE(missing.removed);
    EXPECT_TRUE(missing.left.empty());
}
