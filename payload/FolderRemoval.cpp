#include "payload/FolderRemoval.h"

#include "base/Platform.h"
#include "payload/EntryPath.h"

#include <memory>

namespace
{
struct FindCloser
{
    void operator()(HANDLE search) const { ::FindClose(search); }
};
using CFindHandle = std::unique_ptr<void, FindCloser>;

std::wstring Failure(const std::wstring& relative, DWORD error)
{
    return (relative.empty() ? std::wstring(L".") : relative) + L" (error " + std::to_wstring(error) + L")";
}

// Deletes the entry itself; a read-only file is made writable first.
bool RemoveEntry(const std::wstring& path, DWORD attributes)
{
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // RemoveDirectoryW takes a junction or folder link away without
    // entering it; DeleteFileW deletes a file link, not its target.
    return folder ? ::RemoveDirectoryW(path.c_str()) != FALSE : ::DeleteFileW(path.c_str()) != FALSE;
}

void RemoveContent(const std::wstring& base, const std::wstring& relative, std::vector<std::wstring>& left)
{
    WIN32_FIND_DATAW found{};
    HANDLE opened = ::FindFirstFileW((base + relative + L"*").c_str(), &found);
    if (opened == INVALID_HANDLE_VALUE)
    {
        left.push_back(Failure(relative, ::GetLastError()));
        return;
    }
    const CFindHandle search(opened);
    do
    {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = base + relative + name;
        const DWORD attributes = found.dwFileAttributes;
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !link)
            RemoveContent(base, relative + name + L"\\", left);
        if (!RemoveEntry(path, attributes))
            left.push_back(Failure(relative + name, ::GetLastError()));
    } while (::FindNextFileW(search.get(), &found));
}
} // namespace

FolderRemoval::Result FolderRemoval::RemoveTree(const std::wstring& folder)
{
    Result result;
    const std::wstring base = EntryPath::WithTrailingBackslash(folder);
    // Read without the trailing "\": with it, a file of that name reads as missing.
    const std::wstring itself = base.substr(0, base.size() - 1);
    const DWORD attributes = ::GetFileAttributesW(itself.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const DWORD error = ::GetLastError();
        result.removed = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        if (!result.removed)
            result.left.push_back(Failure(L"", error));
        return result;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    {
        // Not the folder the setup made: left alone, whatever it leads to.
        result.left.push_back(Failure(L"", ERROR_DIRECTORY));
        return result;
    }
    RemoveContent(base, L"", result.left);
    if (::RemoveDirectoryW(itself.c_str()))
        result.removed = true;
    else if (result.left.empty())
        result.left.push_back(Failure(L"", ::GetLastError()));
    return result;
}
