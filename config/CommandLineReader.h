// The option syntax of the setup's command line:
//   /NAME  /NAME="value"  /NAME="value1;value2"  (a \" inside stands for ")
// The text is upper-cased before it is read. Everything before the first "/"
// is skipped.
#pragma once

#include <string>
#include <vector>

class CCommandLineReader
{
public:
    static constexpr size_t kMaxValues = 10;
    static constexpr size_t kMaxValueLength = 2047;
    static constexpr int kNoMoreOptions = -1;
    static constexpr int kTooManyValues = -2;

    // Upper-cases `commandLine` (locale-aware, character by character).
    explicit CCommandLineReader(const std::wstring& commandLine);

    // The next option: its number of values (0 or more), kNoMoreOptions when
    // there is none or a value is not quoted, kTooManyValues when a value
    // separator follows the tenth value. Either negative result ends the
    // reading for good.
    int NextOption(std::wstring& name, std::vector<std::wstring>& values);

private:
    std::wstring m_text;
    size_t m_position = 0;
    bool m_ended = false;
};

// True unless `folder` holds characters no folder name may hold. Folders
// that do not exist (yet) or cannot be entered count as valid.
bool IsValidFolderName(const std::wstring& folder);
