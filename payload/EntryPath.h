// Rules for archive entry names and the paths requested from the payload.
#pragma once

#include <string>

namespace EntryPath
{
// Archive names use "/" or "\"; the setup works with "\".
std::wstring ToBackslashes(std::wstring path);

// True when `request` is a suffix of `entryName`, compared case-insensitively
// (both already in backslash form). An empty request matches nothing.
bool MatchesSuffix(const std::wstring& entryName, const std::wstring& request);

// True when an entry name stays inside the folder it is extracted into: not
// empty, not absolute, no drive letter or stream (":"), and no component that
// Windows would resolve to "." or ".." (".." itself, "...", ". ", and so on).
bool IsContained(const std::wstring& entryName);

// Paths and folders.
bool IsAbsolute(const std::wstring& path);
std::wstring WithTrailingBackslash(std::wstring folder);
// The folder part of a path including its final "\" ("" when there is none).
std::wstring FolderOf(const std::wstring& path);
} // namespace EntryPath
