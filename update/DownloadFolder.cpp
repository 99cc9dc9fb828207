/*
 * Makes a download folder with a random name and a private security descriptor below a parent,
 * holds it open while it is used, and deletes its files and then the folder with a few retries. A
 * separate sweep removes such folders that an earlier run left behind.
 */
#include "update/DownloadFolder.h"

#include "base/RandomName.h"
#include "payload/EntryPath.h"
#include "payload/ProtectedFolder.h"

#include <sddl.h>

namespace
{
constexpr int kRemoveAttempts = 20;
constexpr DWORD kRemovePauseMs = 100;

bool IsDots(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

// Deletes the files directly in `folder` (the downloads are files; a link or
// folder inside is only unlinked, never followed) and then the folder.
bool RemoveFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found{};
    // The folder path ends in a backslash, so "<folder>*" lists what is directly inside it.
    const HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            if (IsDots(found.cFileName))
                continue;
            const std::wstring item = folder + found.cFileName;
            // RemoveDirectoryW only removes an empty folder or a link; nothing below it is
            // recursed into.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                ::RemoveDirectoryW(item.c_str());
            else
            {
                ::SetFileAttributesW(item.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(item.c_str());
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    // A folder that is already gone counts as removed, which ends the retry loop in Remove.
    return ::RemoveDirectoryW(folder.c_str()) != FALSE || ::GetLastError() == ERROR_FILE_NOT_FOUND ||
           ::GetLastError() == ERROR_PATH_NOT_FOUND;
}
} // namespace

CDownloadFolder::~CDownloadFolder() { Remove(); }

bool CDownloadFolder::Create(const std::wstring& parent)
{
    // Any earlier folder is removed first, so one object holds at most one folder.
    Remove();
    const std::wstring random = RandomHexText(8);
    if (parent.empty() || random.empty())
        return false;
    const std::wstring folder = EntryPath::WithTrailingBackslash(parent) + kPrefix + random;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(ProtectedFolder::kPrivateDescriptor, SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // CreateDirectoryW fails when the name exists, so an existing folder is never taken over.
    const bool made = ::CreateDirectoryW(folder.c_str(), &attributes) != FALSE;
    ::LocalFree(descriptor);
    if (!made)
        return false;
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder; FILE_FLAG_OPEN_REPARSE_POINT opens a
    // link itself rather than its target.
    m_handle.Reset(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr));
    // The path is set before the handle is checked, so the Remove below deletes the folder just
    // made.
    m_path = folder + L"\\";
    if (!m_handle)
    {
        Remove();
        return false;
    }
    return true;
}

void CDownloadFolder::Remove()
{
    if (m_path.empty())
        return;
    // The handle is closed first; otherwise, held without delete sharing, it would block removing
    // the folder.
    m_handle.Reset();
    // Up to 20 tries with a 100 ms pause after each failed one, at most about 2 seconds of
    // waiting.
    for (int attempt = 0; attempt < kRemoveAttempts && !RemoveFolder(m_path); ++attempt)
        ::Sleep(kRemovePauseMs);
    // Cleared even if removal kept failing, so the object lets go of the folder either way.
    m_path.clear();
}

void RemoveLeftDownloadFolders(const std::wstring& parent)
{
    if (parent.empty())
        return;
    const std::wstring base = EntryPath::WithTrailingBackslash(parent);
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((base + CDownloadFolder::kPrefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const std::wstring folder = base + found.cFileName;
        // A link in the cache is only unlinked.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            ::RemoveDirectoryW(folder.c_str());
        else
            RemoveFolder(folder + L"\\");
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}
