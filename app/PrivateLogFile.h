// Log files the setup makes for its own log, its copies and the package
// logs: new, readable only by the account that ran the setup, the
// administrators and the system (package logs hold every property value
// passed), and only where their path names them. An elevated setup is
// given such paths by whoever starts it: a link in the file's place or in
// its folders must not make it write another file.
#pragma once

#include "base/UniqueHandle.h"

#include <memory>
#include <string>

namespace PrivateLogFile
{
struct CDescriptorDeleter
{
    void operator()(void* memory) const;
};
using CDescriptor = std::unique_ptr<void, CDescriptorDeleter>;

// The access list: this account, the administrators and the system.
CDescriptor Descriptor();

// Whether the open file is the one `path` names (read back from the
// handle; the folder compared in its long form).
bool IsAt(HANDLE file, const std::wstring& path);

// Makes `path` anew for writing, its folder made when missing. With
// `replace` a file of that name is deleted first (a link goes as a link,
// another name of a file with several goes alone); without, one there is a
// failure. An invalid handle and `problem` ("it ...") on failure.
CUniqueFile Create(const std::wstring& path, bool replace, std::wstring& problem);

// `source` copied to `path` made as Create makes it; a partial copy is deleted.
bool Copy(const std::wstring& source, const std::wstring& path, bool replace, std::wstring& problem);
} // namespace PrivateLogFile
