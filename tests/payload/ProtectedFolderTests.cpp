// Folders only administrators may change, and private log files. Wine keeps
// no access lists of its own: what it reads back is made from the Unix mode
// it derived from the list written when the object was created, so
// "everyone" (WD) appears exactly when others may read there; a list set on
// an existing object does not reach the mode the same way, so only new
// objects are checked by what they read back. Owners read back as this
// account (an owner set with SetSecurityInfo is accepted and not kept; a file
// of another Unix user reads as anonymous, S-1-5-7). Wine makes hard links,
// but no reparse points (its CreateSymbolicLinkW makes nothing and setting a
// junction is not supported): those, and foreign owners below a folder, are
// covered by the decision's table of recorded facts.
#include "payload/ProtectedFolder.h"

#include "payload/FolderTakeOver.h"

#include "tests/support/TestFiles.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <functional>

using namespace TestFiles;
using ProtectedFolder::Result;

namespace
{
// The owner and access list of a file or folder as SDDL text.
std::wstring Descriptor(const std::wstring& path)
{
    // GetNamedSecurityInfoW allocates the descriptor, and it is freed with LocalFree once the text
    // is made.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // On failure the placeholder text has no ";;;WD)", so EveryoneHasAccess reads false for an
    // unreadable path.
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return L"(unreadable)";
    wchar_t* text = nullptr;
    std::wstring result = L"(unconvertible)";
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr))
    {
        result = text;
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return result;
}

// In SDDL any entry whose trustee is Everyone ends in ";;;WD)", so this matches allow and deny
// entries alike.
bool EveryoneHasAccess(const std::wstring& path) { return Descriptor(path).find(L";;;WD)") != std::wstring::npos; }

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, including the directory bit, so it must be ruled
    // out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

TEST(ProtectedFolder, NewAndExistingFoldersGetTheAccessListWritten)
{
    CTempFolder place;
    const std::wstring made = place / L"Installations";
    // The trailing backslash is accepted by Ensure.
    ASSERT_EQ(ProtectedFolder::Ensure(made + L"\\", ProtectedFolder::kCacheDescriptor), Result::Ready);
    EXPECT_TRUE(IsFolder(made));
    EXPECT_FALSE(EveryoneHasAccess(made)) << testing::PrintToString(Descriptor(made));
    // This entry gives SYSTEM full access, inherited by files and subfolders.
    EXPECT_NE(Descriptor(made).find(L"(A;OICI;FA;;;SY)"), std::wstring::npos) << testing::PrintToString(Descriptor(made));

    // Made earlier with what its parent hands down (as a setup of old did).
    const std::wstring old = place / L"old";
    // With no security attributes the folder takes its parent's list, which here includes
    // Everyone: the control case.
    ASSERT_TRUE(::CreateDirectoryW(old.c_str(), nullptr));
    ASSERT_TRUE(EveryoneHasAccess(old)) << "the control case: " << testing::PrintToString(Descriptor(old));
    EXPECT_EQ(ProtectedFolder::Ensure(old, ProtectedFolder::kCacheDescriptor), Result::Ready);
    EXPECT_FALSE(EveryoneHasAccess(old)) << "an empty folder is made anew: "
                                         << testing::PrintToString(Descriptor(old));
}

TEST(ProtectedFolder, APathIsMadeLevelByLevelAndTheLevelInTheWayIsNamed)
{
    CTempFolder place;
    std::wstring refused;
    // EnsurePath creates each level below the base in turn, and on success refused is left empty.
    EXPECT_EQ(ProtectedFolder::EnsurePath(place.Path(), L"Installations\\{CODE}\\", ProtectedFolder::kCacheDescriptor,
                                          refused),
              Result::Ready);
    EXPECT_TRUE(refused.empty());
    EXPECT_TRUE(IsFolder(place / L"Installations\\{CODE}"));

    WriteBytes(place / L"File", "not a folder");
    EXPECT_EQ(ProtectedFolder::EnsurePath(place.Path(), L"File\\{CODE}\\", ProtectedFolder::kCacheDescriptor, refused),
              Result::NotAFolder);
    // refused names the blocking level as a full path, with its trailing backslash.
    EXPECT_EQ(refused, place / L"File\\");
    EXPECT_EQ(ReadBytes(place / L"File"), "not a folder") << "nothing in the way is removed";
    // Ensure makes only the last level, so a missing parent gives Failed.
    EXPECT_EQ(ProtectedFolder::Ensure(place / L"missing\\deeper", ProtectedFolder::kCacheDescriptor), Result::Failed);
}

TEST(ProtectedFolder, APathWalksOnlyTheContentOfItsInnermostFolder)
{
    // Another product's cache beside this one's, with a hard link planted in
    // it: that product's runs refuse it; this product's runs need not read
    // it, and are not stopped by it.
    CTempFolder place;
    std::wstring refused;
    // {OTHER} is made the same way as this product's folder, then gets a hard link to a file
    // outside.
    ASSERT_EQ(ProtectedFolder::EnsurePath(place.Path(), L"Installations\\{OTHER}\\", ProtectedFolder::kCacheDescriptor,
                                          refused),
              Result::Ready);
    WriteBytes(place / L"elsewhere.txt", "somebody else's file");
    ASSERT_TRUE(::CreateHardLinkW((place / L"Installations\\{OTHER}\\Data.cab").c_str(),
                                  (place / L"elsewhere.txt").c_str(), nullptr));

    // Creating {CODE} beside {OTHER} does not look into {OTHER}, so the link there does not block
    // it.
    EXPECT_EQ(ProtectedFolder::EnsurePath(place.Path(), L"Installations\\{CODE}\\", ProtectedFolder::kCacheDescriptor,
                                          refused),
              Result::Ready);
    // Ensuring the existing {OTHER} judges its content, and the hard link makes it
    // UntrustedContent, with refused naming that innermost folder.
    EXPECT_EQ(ProtectedFolder::EnsurePath(place.Path(), L"Installations\\{OTHER}\\", ProtectedFolder::kCacheDescriptor,
                                          refused),
              Result::UntrustedContent);
    EXPECT_EQ(refused, place / L"Installations\\{OTHER}\\");
    // A refusal removes nothing, not even the link that caused it.
    EXPECT_EQ(ReadBytes(place / L"elsewhere.txt"), "somebody else's file");
}

TEST(ProtectedFolder, LogFilesBecomePrivateAndAreEmptiedOnlyWhenAsked)
{
    CTempFolder place;
    const std::wstring fresh = place / L"fresh.log";
    // A new file is created private; the second argument asks for it to be emptied.
    ASSERT_TRUE(ProtectedFolder::MakePrivateFile(fresh, true));
    EXPECT_TRUE(Exists(fresh));
    EXPECT_FALSE(EveryoneHasAccess(fresh)) << testing::PrintToString(Descriptor(fresh));

    const struct
    {
        bool empty;
        std::string left;
    } cases[] = {{false, "earlier run\n"}, {true, ""}};
    for (const auto& c : cases)
    {
        const std::wstring earlier = place / L"earlier.log";
        WriteBytes(earlier, "earlier run\n");
        // The control: WriteBytes leaves the inherited list, which includes Everyone.
        ASSERT_TRUE(EveryoneHasAccess(earlier)) << "the control case: " << testing::PrintToString(Descriptor(earlier));
        ASSERT_TRUE(ProtectedFolder::MakePrivateFile(earlier, c.empty));
        EXPECT_EQ(ReadBytes(earlier), c.left);
        // Only an emptied file is made anew, so only its read-back list can be checked.
        if (c.empty)
        {
            EXPECT_FALSE(EveryoneHasAccess(earlier)) << "made anew: " << testing::PrintToString(Descriptor(earlier));
        }
    }
    // A missing folder and a path that is a folder are both refused.
    EXPECT_FALSE(ProtectedFolder::MakePrivateFile(place / L"no folder\\x.log", false));
    EXPECT_FALSE(ProtectedFolder::MakePrivateFile(place.Path(), false)) << "a folder is no log file";
}

namespace
{
using FolderTakeOver::Expectation;
using FolderTakeOver::FolderFacts;
using FolderTakeOver::ItemFacts;

const wchar_t kAdministrators[] = L"S-1-5-32-544";
const wchar_t kSystem[] = L"S-1-5-18";
const wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
const wchar_t kStandardUser[] = L"S-1-5-21-1111-2222-3333-1002";
const wchar_t kAnonymous[] = L"S-1-5-7";
// The setup's list is protected (P), gives full access to SYSTEM and Administrators, and a
// narrower mask to Users.
const wchar_t kCacheList[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// The AI and ID flags mark inherited entries, so this list never matches kCacheList, even though
// the trustees are the same.
const wchar_t kInheritedList[] = L"D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1301bf;;;BU)";

// As an elevated setup sees a machine: the administrator running it is not
// trusted as an owner of what lies in the cache.
Expectation OnWindows()
{
    // Expectation carries the accepted folder lists, the owners accepted for content, and the
    // running account.
    Expectation expected;
    expected.accessLists = {kCacheList};
    expected.trustedOwners = {kAdministrators, kSystem, kTrustedInstaller, kAdministrators};
    // thisAccount is not among trustedOwners, so items it owns are refused.
    expected.thisAccount = L"S-1-5-21-1111-2222-3333-1001";
    return expected;
}

// As Wine 8 reports it: a folder made with the descriptor reads back as a
// list made from its Unix mode, and everything of this Unix user as owned
// by this account.
Expectation OnWine()
{
    Expectation expected;
    // The second list is what a folder made with the descriptor reads back as: SYSTEM and the
    // account mapped from the Unix user, without BA or BU.
    expected.accessLists = {kCacheList, L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)"};
    // Here the running account is an accepted owner, because every file of this Unix user reads
    // back as owned by it.
    expected.trustedOwners = {kAdministrators, kSystem, kTrustedInstaller, kAdministrators, L"S-1-5-21-0-0-0-1000"};
    expected.thisAccount = L"S-1-5-21-0-0-0-1000";
    return expected;
}

// Folder fills FolderFacts with folder set to true; cases change the other fields afterwards.
FolderFacts Folder(const std::wstring& owner, const std::wstring& accessList, bool empty)
{
    FolderFacts folder;
    folder.folder = true;
    folder.owner = owner;
    folder.accessList = accessList;
    folder.empty = empty;
    return folder;
}

// Item fixes the path and marks the item examined, so each case varies only owner, link count and
// kind.
ItemFacts Item(const std::wstring& owner, std::uint32_t links = 1, bool folder = false, bool reparsePoint = false)
{
    ItemFacts item;
    item.path = L"Packages\\Main\\Setup\\Main.msi";
    item.examined = true;
    item.owner = owner;
    item.links = links;
    item.folder = folder;
    item.reparsePoint = reparsePoint;
    return item;
}
} // namespace

TEST(FolderTakeOver, TheFolderItselfIsJudgedByItsOwnerItsListAndWhetherItHoldsAnything)
{
    FolderFacts link = Folder(kAdministrators, kCacheList, true);
    link.reparsePoint = true;
    FolderFacts file = Folder(kAdministrators, kCacheList, true);
    file.folder = false;
    // An empty folder is judged only by its owner (this account or a trusted one) and its kind,
    // whatever its list; once it holds anything, its list must also be one of the expected lists.
    const struct
    {
        const char* name;
        FolderFacts folder;
        Expectation expected;
        Result result;
    } cases[] = {
        {"empty, made by somebody with an inherited list", Folder(kAdministrators, kInheritedList, true), OnWindows(),
         Result::Ready},
        {"empty, this account's (handed on)", Folder(OnWindows().thisAccount, kInheritedList, true), OnWindows(),
         Result::Ready},
        {"empty, another account's", Folder(kStandardUser, kCacheList, true), OnWindows(), Result::ForeignOwner},
        {"owner unreadable", Folder(L"", kCacheList, true), OnWindows(), Result::ForeignOwner},
        {"a link in its place", link, OnWindows(), Result::ReparsePoint},
        {"a file in its place", file, OnWindows(), Result::NotAFolder},
        {"content under the setup's list", Folder(kAdministrators, kCacheList, false), OnWindows(), Result::Ready},
        {"content under an inherited list", Folder(kAdministrators, kInheritedList, false), OnWindows(),
         Result::UntrustedContent},
        {"content under an unreadable list", Folder(kAdministrators, L"", false), OnWindows(),
         Result::UntrustedContent},
        {"Wine: content in a folder made with the list", Folder(OnWine().thisAccount, OnWine().accessLists[1], false),
         OnWine(), Result::Ready},
        {"Wine: content in a folder others may read",
         Folder(OnWine().thisAccount, L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)(A;OICI;0x1200a9;;;WD)",
                false),
         OnWine(), Result::UntrustedContent},
        {"Wine: another Unix user's folder", Folder(kAnonymous, L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;AN)", true), OnWine(),
         Result::ForeignOwner},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderTakeOver::JudgeFolder(c.folder, c.expected), c.result) << c.name;
}

TEST(FolderTakeOver, EverythingBelowMustBeTrustedOwnedSingleLinkedAndNoLink)
{
    // An item that could not be opened is refused even with a trusted owner.
    ItemFacts unexamined = Item(kAdministrators);
    unexamined.examined = false;
    // A link count above 1 is refused for files but accepted for folders, which count their
    // subfolders; a reparse point is refused for both.
    const struct
    {
        const char* name;
        ItemFacts item;
        Expectation expected;
        bool clean;
    } cases[] = {
        {"the administrators' file", Item(kAdministrators), OnWindows(), true},
        {"the system's file", Item(kSystem), OnWindows(), true},
        {"TrustedInstaller's file", Item(kTrustedInstaller), OnWindows(), true},
        {"the administrators' folder", Item(kAdministrators, 1, true), OnWindows(), true},
        {"a folder counting its subfolders as links", Item(kAdministrators, 4, true), OnWindows(), true},
        {"a standard user's file", Item(kStandardUser), OnWindows(), false},
        {"the running administrator's own file", Item(OnWindows().thisAccount), OnWindows(), false},
        {"an owner that cannot be read", Item(L""), OnWindows(), false},
        {"a hard link", Item(kAdministrators, 2), OnWindows(), false},
        {"a symbolic link to a file", Item(kAdministrators, 1, false, true), OnWindows(), false},
        {"a junction", Item(kAdministrators, 1, true, true), OnWindows(), false},
        {"an item that could not be opened", unexamined, OnWindows(), false},
        {"Wine: a file this setup wrote", Item(OnWine().thisAccount), OnWine(), true},
        {"Wine: another Unix user's file", Item(kAnonymous), OnWine(), false},
        {"Wine: a hard link", Item(OnWine().thisAccount, 2), OnWine(), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FolderTakeOver::IsClean(c.item, c.expected), c.clean) << c.name;
        // The case's item is placed between two accepted ones, so JudgeContent must check every
        // item and not just the first or the last.
        EXPECT_EQ(FolderTakeOver::JudgeContent({Item(kAdministrators), c.item, Item(kSystem)}, c.expected),
                  c.clean ? Result::Ready : Result::UntrustedContent)
            << c.name;
    }
    // An empty list of items is accepted.
    EXPECT_EQ(FolderTakeOver::JudgeContent({}, OnWindows()), Result::Ready) << "an empty folder";
}

TEST(ProtectedFolder, AnExistingFolderIsTakenOverOnlyWhenEmptyOrPrivateAndClean)
{
    // madeBySomebody leaves the folder with its parent's list, while madeBySetup writes the cache
    // descriptor through Ensure.
    const auto madeBySomebody = [](const std::wstring& folder) {
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    };
    const auto madeBySetup = [](const std::wstring& folder) {
        ASSERT_EQ(ProtectedFolder::Ensure(folder, ProtectedFolder::kCacheDescriptor), Result::Ready);
    };
    const auto setupFiles = [](const std::wstring& folder) {
        WriteBytes(folder + L"\\Installer\\Configuration.icf", "configuration");
        WriteBytes(folder + L"\\Packages\\Main\\Setup\\Main.msi", "package");
        WriteBytes(folder + L"\\Main.log", "log");
    };
    const struct
    {
        const char* name;
        std::function<void(const std::wstring& folder, const std::wstring& outside)> prepare;
        Result result;
    } cases[] = {
        {"empty, made by somebody", [&](const std::wstring& folder, const std::wstring&) { madeBySomebody(folder); },
         Result::Ready},
        {"made by the setup, with its files",
         [&](const std::wstring& folder, const std::wstring&) {
             madeBySetup(folder);
             setupFiles(folder);
         },
         Result::Ready},
        {"made by somebody, with files",
         [&](const std::wstring& folder, const std::wstring&) {
             madeBySomebody(folder);
             setupFiles(folder);
         },
         Result::UntrustedContent},
        {"made by the setup, with a hard link to a file elsewhere",
         [&](const std::wstring& folder, const std::wstring& outside) {
             madeBySetup(folder);
             setupFiles(folder);
             ASSERT_TRUE(::CreateHardLinkW((folder + L"\\Packages\\Main\\Setup\\Data.cab").c_str(),
                                           outside.c_str(), nullptr));
         },
         Result::UntrustedContent},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempFolder place;
        const std::wstring folder = place / L"cache";
        const std::wstring outside = place / L"elsewhere.txt";
        WriteBytes(outside, "somebody else's file");
        c.prepare(folder, outside);
        // The listing taken before is compared afterwards, to show that Ensure neither adds nor
        // removes files.
        const std::vector<std::wstring> before = ListFiles(folder);
        EXPECT_EQ(ProtectedFolder::Ensure(folder, ProtectedFolder::kCacheDescriptor), c.result);
        // As the next run finds it (a repair after the install, a removal
        // after the repair): the same answer.
        EXPECT_EQ(ProtectedFolder::Ensure(folder, ProtectedFolder::kCacheDescriptor), c.result) << "again";
        // This holds for refusals too: an untrusted folder is left exactly as it was found.
        EXPECT_EQ(ListFiles(folder), before) << "nothing below is removed or added";
        // The file outside, even when hard-linked into the folder, keeps its content.
        EXPECT_EQ(ReadBytes(outside), "somebody else's file");
    }
}
