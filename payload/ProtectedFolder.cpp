#include "base/Platform.h"

#include "payload/ProtectedFolder.h"

#include "base/UniqueHandle.h"
#include "payload/EntryPath.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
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
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return std::wstring();
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

const wchar_t kCacheDescriptor[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;BU)";
const wchar_t kPrivateDescriptor[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
} // namespace ProtectedFolder

namespace
{
using namespace ProtectedFolder;

struct LocalDeleter
{
    void operator()(void* memory) const { ::LocalFree(memory); }
};
using CLocalDescriptor = std::unique_ptr<void, LocalDeleter>;

// The service account that owns Windows' own files.
const wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

CLocalDescriptor ParseDescriptor(const wchar_t* text)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    return CLocalDescriptor(descriptor);
}

bool IsSid(PSID sid, const wchar_t* text)
{
    PSID other = nullptr;
    if (!::ConvertStringSidToSidW(text, &other))
        return false;
    const bool same = ::EqualSid(sid, other) != FALSE;
    ::LocalFree(other);
    return same;
}

bool IsThisAccount(PSID sid)
{
    const std::wstring account = ThisAccountSid();
    return !account.empty() && IsSid(sid, account.c_str());
}

enum class Owner
{
    Trusted,
    ThisAccount,
    Foreign
};

Owner OwnerOf(HANDLE object)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &raw) != ERROR_SUCCESS)
        return Owner::Foreign;
    CLocalDescriptor descriptor(raw);
    if (::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || ::IsWellKnownSid(owner, WinLocalSystemSid) ||
        IsSid(owner, kTrustedInstaller))
        return Owner::Trusted;
    return IsThisAccount(owner) ? Owner::ThisAccount : Owner::Foreign;
}

// Sets the descriptor's access list (and, when asked, its owner) on an open
// object; the list is protected from what the parent hands down.
bool ApplyDescriptor(HANDLE object, const wchar_t* text, bool setOwner)
{
    const CLocalDescriptor descriptor = ParseDescriptor(text);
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

bool CreateWithDescriptor(const std::wstring& folder, const wchar_t* text)
{
    const CLocalDescriptor descriptor = ParseDescriptor(text);
    if (!descriptor)
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    return ::CreateDirectoryW(folder.c_str(), &attributes) != FALSE;
}

// The object itself, never what a link in its place points to.
CUniqueFile OpenItself(const std::wstring& path, DWORD access)
{
    return CUniqueFile(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
}

Result SecureExisting(const std::wstring& folder, const wchar_t* descriptor)
{
    CUniqueFile object = OpenItself(folder, READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES);
    if (!object)
        return Result::Failed;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(object.Get(), &information))
        return Result::Failed;
    // By the handle, opened on the link itself; by the path as well, for
    // systems that open what a link points to whatever the flags say.
    const DWORD byPath = ::GetFileAttributesW(folder.c_str());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        (byPath != INVALID_FILE_ATTRIBUTES && (byPath & FILE_ATTRIBUTE_REPARSE_POINT)))
        return Result::ReparsePoint;
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Result::NotAFolder;
    const Owner owner = OwnerOf(object.Get());
    if (owner == Owner::Foreign)
        return Result::ForeignOwner;
    return ApplyDescriptor(object.Get(), descriptor, owner == Owner::ThisAccount) ? Result::Ready : Result::Failed;
}
} // namespace

namespace ProtectedFolder
{
Result Ensure(const std::wstring& path, const wchar_t* descriptor)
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
    const Result existing = SecureExisting(folder, descriptor);
    if (existing != Result::ReparsePoint)
        return existing;
    // Removing a link or junction removes only the link.
    if (!::RemoveDirectoryW(folder.c_str()) || !CreateWithDescriptor(folder, descriptor))
        return Result::ReparsePoint;
    return Result::Ready;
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
            const Result result = Ensure(folder, descriptor);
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
    const CLocalDescriptor descriptor = ParseDescriptor(kPrivateDescriptor);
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
    const Owner owner = OwnerOf(file.Get());
    return owner != Owner::Foreign && ApplyDescriptor(file.Get(), kPrivateDescriptor, owner == Owner::ThisAccount);
}
} // namespace ProtectedFolder
