// Removes a folder the setup owns with everything in it, without leaving it:
// a link or junction inside is removed as a link (what it points to is never
// touched), and a folder that is itself a link is not removed at all. What
// cannot be removed (a file in use) is named and left where it is.
#pragma once

#include <string>
#include <vector>

namespace FolderRemoval
{
struct Result
{
    bool removed = false;           // the folder is gone
    std::vector<std::wstring> left; // what stayed, below the folder ("" for the folder itself), with the error
};

Result RemoveTree(const std::wstring& folder);
} // namespace FolderRemoval
