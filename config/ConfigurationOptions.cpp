// Applying the setup's command-line options to the configuration.
#include "config/Configuration.h"

#include "base/ExitCodes.h"
#include "config/CommandLineReader.h"

#include <algorithm>

namespace
{
// Letters a SILENT value may hold.
const wchar_t kSilentLetters[] = L"1SGWLRPFCEIMT";
// Patch file values are cut to this many characters before they are stored on a package.
constexpr size_t kMaxPatchLength = 260;
// Width at which the exit code meanings in the usage text are wrapped; continuation lines are
// indented under the first.
constexpr size_t kUsageMeaningWidth = 70;

// `text` in lines of at most `width` characters, broken at blanks.
std::vector<std::wstring> WrapWords(const std::wstring& text, size_t width)
{
    // Starts with one empty line, so an empty text yields a single empty line rather than none.
    std::vector<std::wstring> lines(1);
    size_t start = 0;
    while (start < text.size())
    {
        // With no further blank, find gives npos and min clamps it to the end, so the last word
        // runs to the end of the text.
        const size_t end = std::min(text.find(L' ', start), text.size());
        const std::wstring word = text.substr(start, end - start);
        // A word is never split: one longer than `width` gets a line of its own. For example, "a
        // bb ccc" at width 5 gives "a bb" (4 characters), then "ccc", because 4 + 1 + 3 = 8 is
        // over 5.
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
            lines.emplace_back();
        lines.back() += (lines.back().empty() ? L"" : L" ") + word;
        // Skips the blank. After the last word start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return lines;
}

// Exact, case-sensitive comparison, so `name` must already be in the upper-case form used here.
// The short name is optional.
bool Named(const std::wstring& name, const wchar_t* full, const wchar_t* shortName = nullptr)
{
    return name == full || (shortName && name == shortName);
}

// SILENT's letters, LOG's and DISABLE's words are read in any case.
bool IsSilentModeValue(const std::wstring& value)
{
    // Every character of the upper-cased value must be one of kSilentLetters: "sg" passes as "SG",
    // "SX" fails. An empty value passes, because find_first_not_of on an empty string gives npos.
    return Icf::UpperCase(value).find_first_not_of(kSilentLetters) == std::wstring::npos;
}

// Only the value is upper-cased, so `word` must be given in upper case.
bool SameWord(const std::wstring& value, const wchar_t* word)
{
    return Icf::UpperCase(value) == word;
}

// /LOG's value other than its two words: a file for the setup's log.
bool IsLogFileValue(const std::wstring& value)
{
    // For example "setup.log" counts as a file, while "on", "OFF" and an empty value do not.
    return !value.empty() && !SameWord(value, L"ON") && !SameWord(value, L"OFF");
}

// Also lists options whose value ApplyOption may refuse, so ApplyCommandLine can tell a known
// option with a bad value (Ignored) from a name it does not know (Unknown). The match is exact and
// case-sensitive.
bool IsKnownOption(const std::wstring& name)
{
    static const wchar_t* const kNames[] = {
        L"TARGET", L"T", L"SILENT", L"S", L"LANG", L"L", L"X", L"FORCEREPAIR", L"LOG", L"MAINTENANCE", L"M",
        L"EXCLUDE", L"E", L"UNPACK", L"U", L"DISABLE", L"D", L"MSI_CUSTOM_OPTIONS", L"O", L"REINSTALLMODE", L"RM",
        L"PATCH", L"P", L"MERGE", L"HELP", L"?", L"PASSIVE", L"NORESTART"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// A path as the setup read it, made full against `folder`. A drive's
// current folder ("C:file") cannot be known here: left as it is.
std::wstring FullPathFrom(const std::wstring& folder, const std::wstring& path)
{
    // Either slash counts as a separator.
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    // Empty input, and a path with a drive letter ("C:\x" or "C:x"), come back unchanged.
    if (path.empty() || folder.empty() || (path.size() >= 2 && path[1] == L':'))
        return path;
    if (separator(path[0]))
    {
        if (path.size() >= 2 && separator(path[1]))
            return path; // a network share
        // A path rooted at a separator takes the folder's drive: folder "D:\Setup" with
        // "\logs\a.log" gives "D:\logs\a.log". Without a drive in the folder, the path stays as
        // given.
        return folder.size() >= 2 && folder[1] == L':' ? folder.substr(0, 2) + path : path;
    }
    // A relative path is joined with one backslash unless the folder already ends in a separator:
    // "D:\Setup" and "a.log" give "D:\Setup\a.log".
    return folder + (separator(folder.back()) ? L"" : L"\\") + path;
}

// Calls visit(name, values) for each option the reader gives.
template <typename Visit>
void ForEachOption(const std::wstring& commandLine, Visit visit)
{
    // A fresh reader each call, so every query parses the whole command line again from the start.
    // Reading stops at the first negative result of NextOption.
    CCommandLineReader reader(commandLine);
    std::wstring name;
    std::vector<std::wstring> values;
    while (reader.NextOption(name, values) >= 0)
        visit(name, values);
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Only an existing file counts; a folder with the same name does not.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

// Only the first MERGE that has a value is looked at. If its file does not exist, nothing is
// stored and any later MERGE is not tried. The stored file lets ApplyCommandLine mark that option
// as Applied.
void CConfiguration::ReadMergeOption(const std::wstring& commandLine)
{
    CCommandLineReader reader(commandLine);
    std::wstring name;
    std::vector<std::wstring> values;
    while (reader.NextOption(name, values) >= 0)
    {
        // Compares the exact name "MERGE"; this option has no short name.
        if (name != L"MERGE" || values.empty())
            continue;
        if (FileExists(values[0]))
            m_commandLine.mergeFile = values[0];
        return;
    }
}

std::wstring CConfiguration::SilentModeOnCommandLine(const std::wstring& commandLine)
{
    std::wstring mode;
    bool passive = false;
    // A later valid SILENT value replaces an earlier one; values with other letters are passed
    // over.
    ForEachOption(commandLine, [&mode, &passive](const std::wstring& name, const std::vector<std::wstring>& values) {
        if (Named(name, L"SILENT", L"S") && !values.empty() && IsSilentModeValue(values[0]))
            mode = Icf::UpperCase(values[0]);
        // A PASSIVE without a value anywhere on the line wins over any SILENT value and gives "1".
        // An empty result means neither was given.
        passive = passive || (Named(name, L"PASSIVE") && values.empty());
    });
    return passive ? L"1" : mode;
}

bool CConfiguration::HelpOnCommandLine(const std::wstring& commandLine)
{
    bool help = false;
    ForEachOption(commandLine, [&help](const std::wstring& name, const std::vector<std::wstring>&) {
        // Found under either name, with or without values.
        help = help || Named(name, L"HELP", L"?");
    });
    return help;
}

bool CConfiguration::UnpackOnCommandLine(const std::wstring& commandLine)
{
    bool unpack = false;
    bool xOption = false;
    ForEachOption(commandLine, [&unpack, &xOption](const std::wstring& name, const std::vector<std::wstring>&) {
        unpack = unpack || Named(name, L"UNPACK", L"U");
        xOption = xOption || Named(name, L"X");
    });
    // An X anywhere, before or after UNPACK, turns the unpack request off.
    return unpack && !xOption;
}

bool CConfiguration::LoggingOffOnCommandLine(const std::wstring& commandLine)
{
    bool off = false;
    ForEachOption(commandLine, [&off](const std::wstring& name, const std::vector<std::wstring>& values) {
        // Only ON and OFF (in any case) count, and the last one wins: "/LOG=OFF /LOG=on" gives
        // false. A LOG naming a file leaves the result as it is.
        if (Named(name, L"LOG") && !values.empty() && (SameWord(values[0], L"OFF") || SameWord(values[0], L"ON")))
            off = SameWord(values[0], L"OFF");
    });
    return off;
}

std::wstring CConfiguration::LogFileOnCommandLine(const std::wstring& commandLine)
{
    std::wstring file;
    ForEachOption(commandLine, [&file](const std::wstring& name, const std::vector<std::wstring>& values) {
        // Only a LOG with exactly one value that is not ON or OFF. The last such value wins and is
        // returned as typed, not made full.
        if (Named(name, L"LOG") && values.size() == 1 && IsLogFileValue(values[0]))
            file = values[0];
    });
    return file;
}

std::vector<std::wstring> CConfiguration::OptionValuesFromFolder(const std::wstring& name,
                                                                 const std::vector<std::wstring>& values,
                                                                 const std::wstring& folder)
{
    // Works on a copy, so the caller's values stay as they are.
    std::vector<std::wstring> result = values;
    if (result.empty())
        return result;
    // Only the first value of MERGE, UNPACK and a file-naming LOG is a path; other options pass
    // through untouched.
    if (Named(name, L"MERGE") || Named(name, L"UNPACK", L"U") || (Named(name, L"LOG") && IsLogFileValue(result[0])))
        result[0] = FullPathFrom(folder, result[0]);
    // /PATCH="package;file.msp" names the package first.
    const size_t patch = result.size() >= 2 ? 1 : 0;
    // With folder "D:\Setup", /PATCH="pkg;fix.msp" gives {"pkg", "D:\Setup\fix.msp"} and
    // /PATCH="fix.msp" gives {"D:\Setup\fix.msp"}.
    if (Named(name, L"PATCH", L"P"))
        result[patch] = FullPathFrom(folder, result[patch]);
    return result;
}

std::wstring CConfiguration::CommandLineUsage()
{
    // The option, its short name, what it does; a row without an option goes
    // on with the one before it.
    const struct
    {
        const wchar_t* form;
        const wchar_t* shortName;
        const wchar_t* meaning;
    } options[] = {
        {L"/LANG=\"1031\"", L"/L", L"the language, by its number"},
        {L"/SILENT=\"1\"", L"/S", L"install without any window; letters"},
        {L"", L"", L"instead of 1 name what stays visible:"},
        {L"", L"", L"S G E W L R M T P F I"},
        {L"/TARGET=\"folder\"", L"/T", L"the installation folder"},
        {L"/EXCLUDE=\"package;...\"", L"/E", L"leave packages out (file name or"},
        {L"", L"", L"product code)"},
        {L"/PATCH=\"file.msp\"", L"/P", L"a patch for the main package"},
        {L"/PATCH=\"package;file.msp\"", L"", L"a patch for another package"},
        {L"/MSI_CUSTOM_OPTIONS=\"A=1 B=2\"", L"/O", L"properties for every package"},
        {L"/MSI_CUSTOM_OPTIONS=\"pkg;A=1\"", L"", L"properties for one package"},
        {L"/REINSTALLMODE=\"vomus\"", L"/RM", L"the reinstall mode of a repair"},
        {L"/LOG=\"OFF\", /LOG=\"ON\"", L"", L"no logs (the setup's own, the packages'),"},
        {L"", L"", L"or logs again"},
        {L"/LOG=\"file\"", L"", L"the setup's log into this file too, the"},
        {L"", L"", L"package logs beside it"},
        {L"/PASSIVE", L"", L"as /SILENT=\"1\", with the progress page shown"},
        {L"/NORESTART", L"", L"offer no restart (exit code 3010 says one"},
        {L"", L"", L"is due); register no programs for the"},
        {L"", L"", L"next log-on"},
        {L"/MAINTENANCE", L"/M", L"the maintenance run (silent: removal)"},
        {L"/X", L"", L"the same"},
        {L"/FORCEREPAIR", L"", L"install again what is missing"},
        {L"/DISABLE=\"AUTORUN;WEBUPDATE\"", L"/D", L"register no programs for the"},
        {L"", L"", L"next log-on; look for no"},
        {L"", L"", L"update"},
        {L"/MERGE=\"file.icf\"", L"", L"add the packages of a second"},
        {L"", L"", L"configuration file"},
        {L"/UNPACK=\"folder\"", L"/U", L"write the payload into the folder and"},
        {L"", L"", L"end (without one: beside the setup)"},
        {L"/? or /HELP", L"", L"this text"},
    };
    // Pads to `width`, but always leaves at least one blank after the text. "abc" at 6 becomes
    // "abc" plus three blanks; a 32-character form becomes 33 and pushes the row's later columns
    // right.
    const auto padded = [](std::wstring text, size_t width) {
        text.resize(std::max(text.size() + 1, width), L' ');
        return text;
    };
    std::wstring usage = L"Setup options (names in any case; short names in brackets):\n";
    for (const auto& option : options)
    {
        // A row with an empty form and short name still gets 30 + 6 blanks, so its meaning lines
        // up under the row before.
        const std::wstring shortName = *option.shortName ? L"(" + std::wstring(option.shortName) + L")" : L"";
        usage += L"  " + padded(option.form, 30) + padded(shortName, 6) + option.meaning + L"\n";
    }
    usage += L"\n"
             L"Values: /NAME=\"value\" or /NAME=value; \";\" separates values (/E=\"a.msi;b.msi\").\n"
             L"An unquoted value ends at the next blank: quote values that hold blanks. Values\n"
             L"keep their case. Inside quotes \\\" stands for a quote, except before blanks and\n"
             L"the next option (or the end), where the backslash ends a folder name:\n"
             L"  Setup.exe /TARGET=\"C:\\Program Files\\App\\\" /SILENT=1\n"
             L"\n"
             L"Options this setup does not know are named in its log and ignored.\n"
             L"Its log: %TEMP%\\<product>_<yyyymmdd_hhmmss>_<random>.log (a copy goes into the cache).\n"
             L"\n"
             L"Exit codes:\n";
    // Exit codes come from ExitCode::kMeanings in their order; each meaning is wrapped at
    // kUsageMeaningWidth.
    for (const ExitCode::Meaning& code : ExitCode::kMeanings)
    {
        std::wstring number = std::to_wstring(code.code);
        for (const std::wstring& line : WrapWords(code.text, kUsageMeaningWidth))
        {
            usage += L"  " + padded(number, 6) + line + L"\n";
            // The number goes on the first line of a meaning only; continuation lines get blanks
            // in its column.
            number.clear();
        }
    }
    return usage + L"  A package that fails ends the run with the Windows Installer's code (for\n"
                   L"  example 1603).\n";
}

int CConfiguration::ApplyCommandLine(const std::wstring& commandLine)
{
    CCommandLineReader reader(commandLine);
    std::wstring name;
    std::vector<std::wstring> values;
    int applied = 0;
    int read = 0;
    // `read` keeps the value of the NextOption call that ended the loop, for the check after it.
    while ((read = reader.NextOption(name, values)) >= 0)
    {
        // Every option read is recorded in order, starting as Applied and downgraded if
        // ApplyOption refuses it.
        ReadOption option{name, values, ReadOption::Applied};
        if (ApplyOption(name, values))
            ++applied;
        else
            option.outcome = IsKnownOption(name) ? ReadOption::Ignored : ReadOption::Unknown;
        // ApplyOption has no MERGE branch and returns false for it. A MERGE whose file
        // ReadMergeOption already took is still recorded as Applied.
        if (name == L"MERGE" && !values.empty() && m_commandLine.mergeFile == values[0])
            option.outcome = ReadOption::Applied; // read before the configuration
        m_commandLine.options.push_back(std::move(option));
    }
    // True when reading ended with kTooManyValues rather than at the end of the line. The return
    // value counts only the options ApplyOption accepted.
    m_commandLine.readingCutShort = read == CCommandLineReader::kTooManyValues;
    return applied;
}

bool CConfiguration::ApplyOption(const std::wstring& name, const std::vector<std::wstring>& values)
{
    const size_t count = values.size();
    // True means the option changed the configuration. False means it was refused or is not
    // handled here, which ApplyCommandLine records as Ignored or Unknown. Options are tried in
    // this order, and each name returns from its first matching branch.
    if (Named(name, L"TARGET", L"T"))
    {
        if (count == 0)
        {
            m_general.targetFolder.clear();
            return true;
        }
        // A folder name that IsValidFolderName rejects leaves the earlier target in place.
        if (!IsValidFolderName(values[0]))
            return false;
        m_general.targetFolder = values[0];
        return true;
    }
    // A SILENT without a value matches no branch and ends up returning false.
    if (Named(name, L"SILENT", L"S") && count > 0)
    {
        if (!IsSilentModeValue(values[0]))
            return false;
        m_general.silentMode = Icf::UpperCase(values[0]);
        return true;
    }
    if (Named(name, L"LANG", L"L") && count > 0)
    {
        m_commandLine.languageOverride = Icf::ParseInteger(values[0]);
        return true;
    }
    if (Named(name, L"X"))
    {
        m_commandLine.xOptionGiven = true;
        return true;
    }
    if (Named(name, L"FORCEREPAIR"))
    {
        m_commandLine.forceRepair = true;
        return true;
    }
    // ON/OFF is checked before the file branch, so "/LOG=off" never becomes a log file named
    // "off".
    if (Named(name, L"LOG") && count > 0 && (SameWord(values[0], L"OFF") || SameWord(values[0], L"ON")))
    {
        m_commandLine.loggingOff = SameWord(values[0], L"OFF");
        return true;
    }
    // A file-naming LOG must carry exactly one value; "/LOG=a;b" returns false.
    if (Named(name, L"LOG") && count == 1 && IsLogFileValue(values[0]))
    {
        m_commandLine.logFile = values[0];
        return true;
    }
    if (Named(name, L"PASSIVE") && count == 0)
    {
        // Everything as in a silent run but the progress page.
        m_commandLine.passive = true;
        m_general.silentMode = L"1";
        return true;
    }
    if (Named(name, L"NORESTART") && count == 0)
    {
        m_commandLine.noRestart = true;
        return true;
    }
    if (Named(name, L"MAINTENANCE", L"M"))
    {
        // Only the form without a value requests maintenance; /M with a value sets the request to
        // false but still counts as applied.
        m_commandLine.maintenanceRequested = count == 0;
        return true;
    }
    if (Named(name, L"EXCLUDE", L"E") && count > 0)
    {
        for (const std::wstring& package : values)
            ExcludePackage(package);
        return true;
    }
    if (Named(name, L"UNPACK", L"U"))
    {
        m_commandLine.unpackRequested = true;
        // Cleared first, so an invalid folder still leaves unpack requested with no folder, even
        // though the option returns false.
        m_commandLine.unpackFolder.clear();
        if (count == 0)
            return true;
        if (!IsValidFolderName(values[0]))
            return false;
        m_commandLine.unpackFolder = values[0];
        return true;
    }
    if (Named(name, L"DISABLE", L"D") && count > 0)
    {
        // Words are matched in any case; unknown words are passed over and the option still counts
        // as applied.
        for (const std::wstring& what : values)
        {
            if (SameWord(what, L"AUTORUN"))
                m_commandLine.autostartDisabled = true;
            else if (SameWord(what, L"WEBUPDATE"))
                m_webUpdate.configured = false;
        }
        return true;
    }
    if (Named(name, L"MSI_CUSTOM_OPTIONS", L"O") && (count == 1 || count == 2))
    {
        CPackage* package = nullptr;
        // One value applies to every package. With two values, the first names the package through
        // FindPackage; if no package matches, nothing is stored, yet the option counts as applied.
        if (count == 1)
            m_general.commonCustomOptions = values[0];
        else if (FindPackage(values[0], package))
            package->customOptions = values[1];
        return true;
    }
    if (Named(name, L"REINSTALLMODE", L"RM") && count == 1)
    {
        m_general.reinstallMode = values[0];
        return true;
    }
    if (Named(name, L"PATCH", L"P") && count > 0)
    {
        CPackage* package = nullptr;
        // One value patches the main package, two values the package named by the first. Three or
        // more values, or no matching package, store nothing but still return true.
        if (count == 1 && GetPackage(GetMainPackageIndex(), package))
            package->patches.push_back(values[0].substr(0, kMaxPatchLength));
        else if (count == 2 && FindPackage(values[0], package))
            package->patches.push_back(values[1].substr(0, kMaxPatchLength));
        return true;
    }
    // Reached by names not handled above (MERGE, HELP, ?, unknown names) and by the forms whose
    // value counts did not match any branch.
    return false;
}
