#include "engine/StartFolder.h"

#include "base/Platform.h"

namespace
{
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Where the folder part of a full path may end at the earliest: after
// "X:\", or after "\\server\share"; npos for a path that is not full.
size_t ShortestFolderEnd(const std::wstring& path)
{
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2]))
        return 3;
    if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1]))
        return std::wstring::npos;
    const size_t server = path.find_first_of(L"\\/", 2);
    if (server == std::wstring::npos || server == 2)
        return std::wstring::npos;
    const size_t share = path.find_first_of(L"\\/", server + 1);
    if (share == std::wstring::npos || share == server + 1)
        return std::wstring::npos;
    return share;
}
} // namespace

std::wstring ProgramStartFolder(const std::wstring& programPath, const std::wstring& systemFolder)
{
    const size_t shortest = ShortestFolderEnd(programPath);
    const size_t last = programPath.find_last_of(L"\\/");
    if (shortest == std::wstring::npos || last == std::wstring::npos || last + 1 < shortest)
        return systemFolder;
    // A drive's root keeps its backslash: "C:" alone is a folder on that
    // drive, whichever was current there.
    return programPath.substr(0, last + 1 == shortest ? shortest : last);
}

std::wstring ProgramStartFolder(const std::wstring& programPath)
{
    wchar_t systemFolder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(systemFolder, MAX_PATH);
    return ProgramStartFolder(programPath, length > 0 && length < MAX_PATH ? systemFolder : L"");
}
