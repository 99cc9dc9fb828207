/*
 * Gathers the facts FolderTakeOver judges by. Each object is opened on itself with OpenItself and
 * examined by handle. ReadFolder fills in the facts of the folder itself. ReadContent walks
 * everything below it with an explicit stack of relative paths. ExpectationFor builds the owners
 * and access lists to compare against: it parses the setup's descriptor and creates a temporary
 * sample folder with it. Owners and access lists are compared as SDDL strings produced by
 * SecurityText.
 */
#include "payload/FolderFacts.h"

#include "payload/EntryPath.h"
#include "payload/SecurityText.h"

#include <aclapi.h>

namespace
{
using FolderTakeOver::ItemFacts;
using SecurityText::CLocalDescriptor;

std::wstring AccessListOf(HANDLE object)
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    // On failure the result is "", which FolderTakeOver's Contains never matches, so an unreadable
    // list counts as unexpected.
    if (::GetSecurityInfo(object, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                          &raw) != ERROR_SUCCESS)
        return std::wstring();
    // The descriptor returned by GetSecurityInfo is held by `descriptor` until the function
    // returns, so OfDescriptor reads it while it is still held.
    const CLocalDescriptor descriptor(raw);
    return SecurityText::OfDescriptor(raw, DACL_SECURITY_INFORMATION);
}

bool IsEmptyFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((EntryPath::WithTrailingBackslash(folder) + L"*").c_str(), &found);
    // A folder that cannot be listed is not reported as empty, so it cannot pass JudgeFolder as
    // empty.
    if (search == INVALID_HANDLE_VALUE)
        return false; // not listable: nothing is known of what it holds
    bool empty = true;
    do
    {
        const std::wstring name = found.cFileName;
        // The loop stops at the first name other than "." and "..": one file is enough to make the
        // folder non-empty.
        empty = name == L"." || name == L"..";
    } while (empty && ::FindNextFileW(search, &found));
    ::FindClose(search);
    return empty;
}

ItemFacts ReadItem(const std::wstring& path, const std::wstring& relative, DWORD listedAttributes)
{
    ItemFacts item;
    item.path = relative;
    // The listing's attributes stand in when the object cannot be opened; the item then stays
    // unexamined, which IsClean rejects.
    item.reparsePoint = (listedAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    item.folder = (listedAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const CUniqueFile object = FolderFacts::OpenItself(path, READ_CONTROL | FILE_READ_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!object || !::GetFileInformationByHandle(object.Get(), &information))
        return item;
    item.examined = true;
    // A reparse point reported by either the listing or the handle marks the item.
    item.reparsePoint = item.reparsePoint || (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    item.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    item.links = information.nNumberOfLinks;
    item.owner = FolderFacts::OwnerOf(object.Get());
    return item;
}

// A folder made with the descriptor for as long as it is needed to read
// back how this system reports it.
class CSampleFolder
{
public:
    explicit CSampleFolder(const wchar_t* descriptor)
    {
        const CLocalDescriptor parsed = SecurityText::Parse(descriptor);
        wchar_t temp[MAX_PATH + 1] = {};
        // GetTempPathW returns the required size when the buffer is too small, so a length above
        // MAX_PATH means no usable path.
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
        if (!parsed || length == 0 || length > MAX_PATH)
            return;
        SECURITY_ATTRIBUTES attributes{sizeof attributes, parsed.get(), FALSE};
        // Process id and tick count keep the name apart from other samples. Any failure leaves
        // m_path empty, which callers test.
        const std::wstring path = std::wstring(temp) + L"access-sample-" + std::to_wstring(::GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(::GetTickCount64());
        if (::CreateDirectoryW(path.c_str(), &attributes))
            m_path = path;
    }
    ~CSampleFolder()
    {
        // RemoveDirectoryW removes only an empty folder, and the sample is never filled.
        if (!m_path.empty())
            ::RemoveDirectoryW(m_path.c_str());
    }
    CSampleFolder(const CSampleFolder&) = delete;
    CSampleFolder& operator=(const CSampleFolder&) = delete;

    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};
} // namespace

namespace FolderFacts
{
CUniqueFile OpenItself(const std::wstring& path, DWORD access)
{
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link instead of its target. Full sharing avoids
    // blocking other users of the object.
    return CUniqueFile(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
}

std::wstring OwnerOf(HANDLE object)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &raw) != ERROR_SUCCESS)
        return std::wstring();
    const CLocalDescriptor descriptor(raw);
    // `owner` points into the descriptor held by `descriptor`, so it is converted before that is
    // released at return.
    return SecurityText::OfSid(owner);
}

bool ReadFolder(HANDLE object, const std::wstring& path, FolderTakeOver::FolderFacts& facts)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(object, &information))
        return false;
    // By the handle, opened on the link itself; by the path as well, for
    // systems that open what a link points to whatever the flags say.
    const DWORD byPath = ::GetFileAttributesW(path.c_str());
    facts.reparsePoint = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                         (byPath != INVALID_FILE_ATTRIBUTES && (byPath & FILE_ATTRIBUTE_REPARSE_POINT));
    facts.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.owner = OwnerOf(object);
    facts.accessList = AccessListOf(object);
    // Emptiness is checked only for a real folder; a link or a file is never empty.
    facts.empty = facts.folder && !facts.reparsePoint && IsEmptyFolder(path);
    return true;
}

std::vector<ItemFacts> ReadContent(const std::wstring& folder)
{
    std::vector<ItemFacts> items;
    // Each relative path ends in "\" (or is ""), so base + relative + name forms a full path.
    // Popping from the back walks depth first.
    std::vector<std::wstring> pending{L""}; // folders to list, relative to `folder`
    const std::wstring base = EntryPath::WithTrailingBackslash(folder);
    while (!pending.empty())
    {
        const std::wstring relative = pending.back();
        pending.pop_back();
        WIN32_FIND_DATAW found{};
        HANDLE search = ::FindFirstFileW((base + relative + L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
        {
            // A folder that cannot be listed is recorded unexamined, which makes JudgeContent
            // return UntrustedContent.
            ItemFacts unlisted;
            unlisted.path = relative;
            unlisted.folder = true;
            items.push_back(unlisted);
            continue;
        }
        do
        {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const ItemFacts item = ReadItem(base + relative + name, relative + name, found.dwFileAttributes);
            // Only examined real folders are descended into; a junction or link is recorded but
            // never followed.
            if (item.examined && item.folder && !item.reparsePoint)
                pending.push_back(relative + name + L"\\");
            items.push_back(item);
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    return items;
}

FolderTakeOver::Expectation ExpectationFor(const wchar_t* descriptor, const std::wstring& thisAccount)
{
    FolderTakeOver::Expectation expected;
    expected.thisAccount = thisAccount;
    expected.trustedOwners = {SecurityText::kAdministrators, SecurityText::kSystem, SecurityText::kTrustedInstaller};
    const CLocalDescriptor written = SecurityText::Parse(descriptor);
    // Without a parsed descriptor no access list is expected, so only an empty folder can pass
    // JudgeFolder.
    if (!written)
        return expected;
    expected.accessLists.push_back(SecurityText::OfDescriptor(written.get(), DACL_SECURITY_INFORMATION));
    BOOL defaulted = FALSE;
    PSID owner = nullptr;
    if (::GetSecurityDescriptorOwner(written.get(), &owner, &defaulted) && owner)
        expected.trustedOwners.push_back(SecurityText::OfSid(owner));

    // The sample shows the access list and owner this file system actually reports. If it cannot
    // be made, only the written forms are expected. `object` is declared after `sample`, so its
    // handle is closed before the sample folder is removed.
    const CSampleFolder sample(descriptor);
    const CUniqueFile object =
        sample.Path().empty() ? CUniqueFile() : OpenItself(sample.Path(), READ_CONTROL | FILE_READ_ATTRIBUTES);
    if (object)
    {
        expected.accessLists.push_back(AccessListOf(object.Get()));
        expected.trustedOwners.push_back(OwnerOf(object.Get()));
    }
    return expected;
}
} // namespace FolderFacts
