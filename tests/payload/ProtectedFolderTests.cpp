// Folders only administrators may change, and private log files. Wine keeps
// no access lists of its own: what it reads back is made from the Unix mode
// it derived from the list written when the object was created, so
// "everyone" (WD) appears exactly when others may read there; a list set on
// an existing object does not reach the mode the same way, so only new
// objects are checked by what they read back. Owners read back as this
// account.
#include "payload/ProtectedFolder.h"

#include "tests/support/TestFiles.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

using namespace TestFiles;
using ProtectedFolder::Result;

namespace
{
// The owner and access list of a file or folder as SDDL text.
std::wstring Descriptor(const std::wstring& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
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

bool EveryoneHasAccess(const std::wstring& path) { return Descriptor(path).find(L";;;WD)") != std::wstring::npos; }

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

TEST(ProtectedFolder, NewAndExistingFoldersGetTheAccessListWritten)
{
    CTempFolder place;
    const std::wstring made = place / L"Installations";
    ASSERT_EQ(ProtectedFolder::Ensure(made + L"\\", ProtectedFolder::kCacheDescriptor), Result::Ready);
    EXPECT_TRUE(IsFolder(made));
    EXPECT_FALSE(EveryoneHasAccess(made)) << testing::PrintToString(Descriptor(made));
    EXPECT_NE(Descriptor(made).find(L"(A;OICI;FA;;;SY)"), std::wstring::npos) << testing::PrintToString(Descriptor(made));

    // Made earlier with what its parent hands down (as a setup of old did).
    const std::wstring old = place / L"old";
    ASSERT_TRUE(::CreateDirectoryW(old.c_str(), nullptr));
    ASSERT_TRUE(EveryoneHasAccess(old)) << "the control case: " << testing::PrintToString(Descriptor(old));
    EXPECT_EQ(ProtectedFolder::Ensure(old, ProtectedFolder::kCacheDescriptor), Result::Ready);
}

TEST(ProtectedFolder, APathIsMadeLevelByLevelAndTheLevelInTheWayIsNamed)
{
    CTempFolder place;
    std::wstring refused;
    EXPECT_EQ(ProtectedFolder::EnsurePath(place.Path(), L"Installations\\{CODE}\\", ProtectedFolder::kCacheDescriptor,
                                          refused),
              Result::Ready);
    EXPECT_TRUE(refused.empty());
    EXPECT_TRUE(IsFolder(place / L"Installations\\{CODE}"));

    WriteBytes(place / L"File", "not a folder");
    EXPECT_EQ(ProtectedFolder::EnsurePath(place.Path(), L"File\\{CODE}\\", ProtectedFolder::kCacheDescriptor, refused),
              Result::NotAFolder);
    EXPECT_EQ(refused, place / L"File\\");
    EXPECT_EQ(ReadBytes(place / L"File"), "not a folder") << "nothing in the way is removed";
    EXPECT_EQ(ProtectedFolder::Ensure(place / L"missing\\deeper", ProtectedFolder::kCacheDescriptor), Result::Failed);
}

TEST(ProtectedFolder, LogFilesBecomePrivateAndAreEmptiedOnlyWhenAsked)
{
    CTempFolder place;
    const std::wstring fresh = place / L"fresh.log";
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
        ASSERT_TRUE(EveryoneHasAccess(earlier)) << "the control case: " << testing::PrintToString(Descriptor(earlier));
        ASSERT_TRUE(ProtectedFolder::MakePrivateFile(earlier, c.empty));
        EXPECT_EQ(ReadBytes(earlier), c.left);
        if (c.empty)
        {
            EXPECT_FALSE(EveryoneHasAccess(earlier)) << "made anew: " << testing::PrintToString(Descriptor(earlier));
        }
    }
    EXPECT_FALSE(ProtectedFolder::MakePrivateFile(place / L"no folder\\x.log", false));
    EXPECT_FALSE(ProtectedFolder::MakePrivateFile(place.Path(), false)) << "a folder is no log file";
}
