// Reads the facts FolderTakeOver decides over: each object is opened on
// itself (never what a link in its place points to) and examined by handle.
#pragma once

#include "base/Platform.h"
#include "base/UniqueHandle.h"
#include "payload/FolderTakeOver.h"

#include <string>
#include <vector>

namespace FolderFacts
{
// The object at `path` itself, a link or junction included.
CUniqueFile OpenItself(const std::wstring& path, DWORD access);

// The owner as an SID string; empty when it cannot be read.
std::wstring OwnerOf(HANDLE object);

// `object` is `path` opened with READ_CONTROL and FILE_READ_ATTRIBUTES.
// False when its attributes cannot be read.
bool ReadFolder(HANDLE object, const std::wstring& path, FolderTakeOver::FolderFacts& facts);

// Every file and folder below `folder`, subfolders included but not what a
// link or junction leads to. A folder that cannot be listed is an item that
// was not examined.
std::vector<FolderTakeOver::ItemFacts> ReadContent(const std::wstring& folder);

// What an existing folder must show to be taken over with `descriptor`: the
// descriptor's access list as written, and the access list and owner this
// system reports for a folder made with it (a file system without access
// lists of its own reports a list of its own making; see
// FolderTakeOver::Expectation).
FolderTakeOver::Expectation ExpectationFor(const wchar_t* descriptor, const std::wstring& thisAccount);
} // namespace FolderFacts
