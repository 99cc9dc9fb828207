#include "base/Platform.h"

#include "payload/ProtectedFolder.h"

#include "base/UniqueHandle.h"
#include "payload/EntryPath.h"
#include "payload/FolderFacts.h"
#include "payload/FolderTakeOver.h"
#include "payload/SecurityText.h"

#include <aclapi.h>

#include <vector>

namespace ProtectedFolder
{
std::wstring ThisAccountSid()
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
        return std::wstring();
    CUniqueHandle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(size ? size : 1);
    if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size))
        return std::wstring();
    return SecurityText::OfSid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

const wchar_t kCacheDescriptor[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;BU)";
const wchar_t kPrivateDescriptor[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
} // namespace ProtectedFolder

namespace
{
using namespace ProtectedFolder;
using FolderTakeOver::Owner;
using SecurityText::CLocalDescriptor;

// Who may own a private log file that exists already.
FolderTakeOver::Expectation OwnersOfPrivateFiles()
{
    FolderTakeOver::Expectation expected;
    expected.trustedOwners = {SecurityText::kAdministrators, SecurityText::kSystem, SecurityText::kTrustedInstaller};
    expected.thisAccount = ThisAccountSid();
    return expected;
}

// Sets the descriptor's access list (and, when asked, its owner) on an open
// object; the list is protected from what the parent hands down.
bool ApplyDescriptor(HANDLE object, const wchar_t* text, bool setOwner)
{
    const CLocalDescriptor descriptor = SecurityText::Parse(text);
    if (!descriptor)
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted) || !present ||
        !::GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted))
        return false;
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
    if (setOwner)
        what |= OWNER_SECURITY_INFORMATION;
    return ::SetSecurityInfo(object, SE_FILE_OBJECT, what, setOwner ? owner : nullptr, nullptr, dacl, nullptr) ==
           ERROR_SUCCESS;
}

// Gives an open object to the descriptor's owner, leaving its access list.
bool SetOwner(HANDLE object, const wchar_t* text)
{
    const CLocalDescriptor descriptor = SecurityText::Parse(text);
    BOOL defaulted = FALSE;
    PSID owner = nullptr;
    return descriptor && ::GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted) && owner &&
           ::SetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS;
}

bool CreateWithDescriptor(const std::wstring& folder, const wchar_t* text)
{
    const CLocalDescriptor descriptor = SecurityText::Parse(text);
    if (!descriptor)
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    return ::CreateDirectoryW(folder.c_str(), &attributes) != FALSE;
}

// With `walkContent` clear, a folder that has the descriptor's list already
// is taken as it is: nobody else could add to it, and what it holds below is
// not for this run (see EnsurePath).
Result SecureExisting(const std::wstring& folder, const wchar_t* descriptor, bool walkContent)
{
    CUniqueFile object = FolderFacts::OpenItself(folder, READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES);
    FolderTakeOver::FolderFacts facts;
    if (!object || !FolderFacts::ReadFolder(object.Get(), folder, facts))
        return Result::Failed;
    const FolderTakeOver::Expectation expected = FolderFacts::ExpectationFor(descriptor, ThisAccountSid());
    const Result judged = FolderTakeOver::JudgeFolder(facts, expected);
    if (judged != Result::Ready)
        return judged;
    if (facts.empty)
    {
        // Made anew rather than given a new list: a handle somebody opened
        // on the old folder while it was open to them must not reach into
        // this one, and some file systems (Wine's) show a list set later
        // differently from one a folder is made with. The old folder goes
        // only while it is empty; if it cannot go, it is not used.
        object.Reset();
        return ::RemoveDirectoryW(folder.c_str()) && CreateWithDescriptor(folder, descriptor) ? Result::Ready
                                                                                               : Result::Failed;
    }
    // It has the descriptor's list already, so nobody else could add to it.
    // The list is not written again: that changes nothing on Windows, and
    // Wine turns a list set on an existing folder into a Unix mode that lets
    // others read it (and then reports it so).
    if (FolderTakeOver::ClassifyOwner(facts.owner, expected) == Owner::ThisAccount &&
        !SetOwner(object.Get(), descriptor))
        return Result::Failed;
    if (!walkContent)
        return Result::Ready;
    return FolderTakeOver::JudgeContent(FolderFacts::ReadContent(folder), expected);
}

Result EnsureLevel(const std::wstring& path, const wchar_t* descriptor, bool walkContent)
{
    std::wstring folder = path;
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    if (folder.empty())
        return Result::Failed;
    if (CreateWithDescriptor(folder, descriptor))
        return Result::Ready;
    if (::GetLastError() != ERROR_ALREADY_EXISTS)
        return Result::Failed;
    const Result existing = SecureExisting(folder, descriptor, walkContent);
    if (existing != Result::ReparsePoint)
        return existing;
    // Removing a link or junction removes only the link.
    if (!::RemoveDirectoryW(folder.c_str()) || !CreateWithDescriptor(folder, descriptor))
        return Result::ReparsePoint;
    return Result::Ready;
}
} // namespace

namespace ProtectedFolder
{
Result Ensure(const std::wstring& path, const wchar_t* descriptor)
{
    return EnsureLevel(path, descriptor, true);
}

Result EnsurePath(const std::wstring& base, const std::wstring& relative, const wchar_t* descriptor,
                  std::wstring& refused)
{
    std::wstring folder = EntryPath::WithTrailingBackslash(base);
    size_t start = 0;
    while (start < relative.size())
    {
        size_t end = relative.find(L'\\', start);
        if (end == std::wstring::npos)
            end = relative.size();
        if (end > start)
        {
            folder += relative.substr(start, end - start) + L"\\";
            const bool innermost = relative.find_first_not_of(L'\\', end) == std::wstring::npos;
            const Result result = EnsureLevel(folder, descriptor, innermost);
            if (result != Result::Ready)
            {
                refused = folder;
                return result;
            }
        }
        start = end + 1;
    }
    return Result::Ready;
}

bool MakePrivateFile(const std::wstring& path, bool empty)
{
    const CLocalDescriptor descriptor = SecurityText::Parse(kPrivateDescriptor);
    if (!descriptor)
        return false;
    // Emptied means made anew: a handle somebody opened on the old file while
    // it was readable must not see what is written now. Deleting a link
    // deletes only the link.
    if (empty && !::DeleteFileW(path.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    CUniqueFile file(::CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes,
                                   empty ? CREATE_NEW : OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return false;
    if (::GetLastError() != ERROR_ALREADY_EXISTS)
        return true;
    // A log kept from an earlier run, written before its folder was private
    // or put there by somebody else.
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.Get(), &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    const Owner owner = FolderTakeOver::ClassifyOwner(FolderFacts::OwnerOf(file.Get()), OwnersOfPrivateFiles());
    return owner != Owner::Foreign && ApplyDescriptor(file.Get(), kPrivateDescriptor, owner == Owner::ThisAccount);
}
} // namespace ProtectedFolder
