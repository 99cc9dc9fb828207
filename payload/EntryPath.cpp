/*
 * Pure string rules for archive entry names and setup paths, with no file system access.
 * IsContained converts separators with ToBackslashes, then rejects any name that could leave its
 * extraction folder. MatchesSuffix compares a request against the tail of an entry name. The
 * remaining helpers classify paths and split them.
 */
#include "base/Platform.h"

#include "payload/EntryPath.h"

#include <algorithm>

namespace EntryPath
{
std::wstring ToBackslashes(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

bool MatchesSuffix(const std::wstring& entryName, const std::wstring& request)
{
    if (request.empty() || request.size() > entryName.size())
        return false;
    // The request is compared against the last request.size() characters: "bin\\app.exe" (11) with
    // "app.exe" (7) starts at index 4. No backslash is needed before it, so "p.exe" matches as
    // well.
    const wchar_t* tail = entryName.c_str() + (entryName.size() - request.size());
    return ::CompareStringOrdinal(tail, static_cast<int>(request.size()), request.c_str(),
                                  static_cast<int>(request.size()), TRUE) == CSTR_EQUAL;
}

namespace
{
// Windows drops trailing dots and spaces from a path component, so "..." and
// ".. " name the parent folder just as ".." does.
bool ResolvesToDotOrDotDot(const std::wstring& component)
{
    // npos means every character is a dot or a space; an empty component also gives npos, which is
    // why the caller skips empty ones.
    const size_t kept = component.find_last_not_of(L". ");
    return kept == std::wstring::npos;
}
} // namespace

bool IsContained(const std::wstring& entryName)
{
    const std::wstring name = ToBackslashes(entryName);
    if (name.empty() || name.front() == L'\\' || name.find(L':') != std::wstring::npos)
        return false;
    size_t start = 0;
    // `<=` lets a name ending in "\" produce one last empty component at start == size: "a\" gives
    // "a", then "".
    while (start <= name.size())
    {
        size_t end = name.find(L'\\', start);
        if (end == std::wstring::npos)
            end = name.size();
        const std::wstring component = name.substr(start, end - start);
        // An empty component ("a\\b" or a trailing "\") is harmless; a dot
        // component is not.
        if (!component.empty() && ResolvesToDotOrDotDot(component))
            return false;
        start = end + 1;
    }
    return true;
}

bool IsAbsolute(const std::wstring& path)
{
    // Any second character ':' counts, so the drive-relative "C:foo" is absolute too.
    if (path.size() >= 2 && path[1] == L':')
        return true;
    return !path.empty() && (path[0] == L'\\' || path[0] == L'/');
}

std::wstring WithTrailingBackslash(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder;
}

std::wstring FolderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    // "a\\b.txt" gives "a\\"; the separator is kept, so callers can append a name directly.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}
} // namespace EntryPath
