// The folder a program the setup starts runs in. Never the folder the setup
// itself was started from, often a download folder that anyone may write to:
// Windows looks in a program's working folder for the programs and libraries
// it names without a path.
#pragma once

#include <string>

// The folder of `programPath` when it is a full path (a drive's "X:\" or a
// network share's "\\server\share\"), else `systemFolder`. Without a
// trailing "\" except for a drive's root.
std::wstring ProgramStartFolder(const std::wstring& programPath, const std::wstring& systemFolder);

// The same with Windows' system folder as the fallback.
std::wstring ProgramStartFolder(const std::wstring& programPath);
