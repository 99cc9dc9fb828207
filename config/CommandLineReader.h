// The option syntax of the setup's command line:
//   /NAME  /NAME="value"  /NAME="value1;value2"  /NAME=value  /NAME=value1;value2
// Option names match in any case (they are given back upper-cased); values
// keep the case they were typed in. Everything before the first "/" is
// skipped, and so is anything between options that is not one.
//
// A quoted value runs to its closing quote; inside it \" stands for a quote,
// except where it is followed by the end of the text, or by blanks and then
// the next option's "/" (or blanks to the end): there the backslash ends a
// folder name (/TARGET="C:\Apps\" /SILENT="1") and the quote closes the value.
// An unquoted value runs to the next blank (space or tab) or the end, taken
// as typed. In both, ";" separates values and empty values are left out.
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

    explicit CCommandLineReader(const std::wstring& commandLine);

    // The next option: its upper-cased name and its number of values (0 or
    // more, each cut at kMaxValueLength), kNoMoreOptions when there is none,
    // kTooManyValues when a value separator follows the tenth value. Either
    // negative result ends the reading for good. A quoted value without its
    // closing quote is dropped; the option comes back with the values before
    // it, and the reading ends after it.
    int NextOption(std::wstring& name, std::vector<std::wstring>& values);

private:
    // The closing part of a quoted value: the quote at `quote` (after a
    // backslash) is followed by the end, or by blanks and then "/" or the end.
    bool ClosesAfterBackslash(size_t quote) const;

    std::wstring m_text;
    size_t m_position = 0;
    bool m_ended = false;
};

// One option as CCommandLineReader reads it back: "/NAME" without values,
// else "/NAME=" and the values quoted, separated by ";", each quote inside
// written \". What the reader cannot give back is not protected: a value
// holding ";" comes back as its parts, an empty value not at all, and a
// quote followed by blanks and "/" ends the value there. Values the reader
// gave out never hold those. Meant to be joined by single blanks.
std::wstring WriteCommandLineOption(const std::wstring& name, const std::vector<std::wstring>& values);

// A Windows Installer property list (NAME=value NAME="a ""b"" c") with the
// value of every property whose name holds PASSWORD, KEY, SECRET or TOKEN
// (in any case) replaced by "***"; everything else as it stands.
std::wstring MaskSecretProperties(const std::wstring& properties);

// An option as the setup's log shows it: as WriteCommandLineOption writes
// it, with the property values of /MSI_CUSTOM_OPTIONS (/O) masked.
std::wstring LoggedCommandLineOption(const std::wstring& name, std::vector<std::wstring> values);

// True unless `folder` holds characters no folder name may hold. Folders
// that do not exist (yet) or cannot be entered count as valid.
bool IsValidFolderName(const std::wstring& folder);
