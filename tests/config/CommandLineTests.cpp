/*
 * Tests how setup command lines are split into options and how those options reach a
 * CConfiguration. ReadAll drives CCommandLineReader::NextOption until it returns a negative
 * result, so each case can compare the whole sequence of calls, end marker included. The
 * configuration tests read kPackages through ReadConfig, apply a line, then turn the resulting
 * state into text with PartOf, so one table can check many parts at once. Further tests cover
 * static helpers that look at a line without a configuration (help, silent mode, logging,
 * unpacking, file name completion), the merge option, and the masking of secret property values
 * for the log.
 */
#include "config/CommandLineReader.h"

#include "tests/config/ConfigFixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace
{
// One NextOption call as a comparable value. result is what the call returned: the number of
// values read, -1 once the text is used up, or -2 when reading failed, as the cases show. name and
// values are what the call filled in.
struct Option
{
    int result;
    std::wstring name;
    std::vector<std::wstring> values;
    bool operator==(const Option& other) const
    {
        return result == other.result && name == other.name && values == other.values;
    }
};

// Lets gtest print an Option in failure messages; without it, EXPECT_EQ on vectors of Option would
// show raw bytes instead of the result, name and values.
std::ostream& operator<<(std::ostream& out, const Option& option)
{
    out << option.result << " " << testing::PrintToString(option.name) << " " << testing::PrintToString(option.values);
    return out;
}

// Keeps every call, the last negative one included, so a case also checks whether the reading
// ended normally (-1) or failed (-2). A fresh Option each round means the compared values do not
// depend on whether NextOption clears its out parameters. The loop has no limit of its own and
// relies on NextOption returning a negative result at some point.
std::vector<Option> ReadAll(const std::wstring& commandLine)
{
    CCommandLineReader reader(commandLine);
    std::vector<Option> options;
    for (;;)
    {
        Option option;
        option.result = reader.NextOption(option.name, option.values);
        options.push_back(option);
        if (option.result < 0)
            return options;
    }
}

// ICF text for the configuration tests. PKG1 (MAIN.MSI) is the main package, three add-ons follow
// in order, and PKG3 carries the product code {ABC}. With the WEB UPDATE section,
// IsWebUpdateConfigured holds before each run, so NOWEBUPDATE can only come from the command line.
// Package names differ in case from what the lines type, so matching in any case is exercised.
const wchar_t kPackages[] =
    L"[GENERAL]\nMAINPACKAGE=PKG1\nADDONPACKAGES=PKG2,PKG3,PKG4\n"
    L"[PKG1]\nPACKAGENAME=MAIN.MSI\n[PKG2]\nPACKAGENAME=Tools.msi\n"
    L"[PKG3]\nPACKAGENAME=Docs.msi\nPRODUCTGUID={ABC}\n[PKG4]\nPACKAGENAME=EXTRA.MSI\n"
    L"[WEB UPDATE]\nSERVER=updates.example\nFILENAME=setup.exe\n";
} // namespace

TEST(CommandLineReader, OptionSyntax)
{
    using V = std::vector<std::wstring>;
    struct Case
    {
        const wchar_t* line;
        std::vector<Option> options;
    };
    // What every successful reading ends with: -1 and nothing filled in. Cases that fail with -2
    // have no such entry, because ReadAll stops at the failure.
    const Option end{-1, L"", V{}};
    // Names come back upper-cased, also beyond ASCII (ü becomes Ü). Empty values between
    // semicolons vanish, so A;;B; yields 2. A blank right after a name ends the option, as /M =
    // "v" shows, and the text up to the next slash is passed over. Eleven values fail with -2,
    // quoted or not, while ten still read. A lone slash is an option with an empty name and no
    // values.
    const Case cases[] = {
        {L"C:\\Setup.exe /lang=\"1033\" /s=\"1\"", {{1, L"LANG", V{L"1033"}}, {1, L"S", V{L"1"}}, end}},
        {L"setup /X /M = \"v\" /E=\"A;;B;\"", {{0, L"X", V{}}, {0, L"M", V{}}, {2, L"E", V{L"A", L"B"}}, end}},
        // Unquoted values run to the next blank; the options after them count.
        {L"/Lang=1033 /S=\"1\"", {{1, L"LANG", V{L"1033"}}, {1, L"S", V{L"1"}}, end}},
        {L"/e=a;b;;Tools.msi /t=C:\\x\\ /u", {{3, L"E", V{L"a", L"b", L"Tools.msi"}}, {1, L"T", V{L"C:\\x\\"}},
                                              {0, L"U", V{}}, end}},
        {L"/Silent=1\t/Target=C:\\A\t", {{1, L"SILENT", V{L"1"}}, {1, L"TARGET", V{L"C:\\A"}}, end}},
        {L"/O=a\"b /X", {{1, L"O", V{L"a\"b"}}, {0, L"X", V{}}, end}}, // a quote inside is just a character
        {L"/T= /S=1", {{0, L"T", V{}}, {1, L"S", V{L"1"}}, end}},
        {L"/T=\"\" /S=1", {{0, L"T", V{}}, {1, L"S", V{L"1"}}, end}},
        {L"/\u00fc=\u00e4\u00df", {{1, L"\u00dc", V{L"\u00e4\u00df"}}, end}},
        // \" is a quote inside a quoted value...
        {L"/P=\"a\\\"b;c\\d\"", {{2, L"P", V{L"a\"b", L"c\\d"}}, end}},
        {L"/O=\"A=\\\"x y\\\" B=1\" /X", {{1, L"O", V{L"A=\"x y\" B=1"}}, {0, L"X", V{}}, end}},
        // ...but the backslash of a folder before blanks and the next option, or the end.
        {L"/T=\"C:\\Apps\\\" /S=\"1\"", {{1, L"T", V{L"C:\\Apps\\"}}, {1, L"S", V{L"1"}}, end}},
        {L"/T=\"C:\\Apps\\\"", {{1, L"T", V{L"C:\\Apps\\"}}, end}},
        {L"/T=\"C:\\Apps\\\" \t ", {{1, L"T", V{L"C:\\Apps\\"}}, end}},
        {L"/T=\"C:\\A\\;D:\\B\\\"\t/X", {{2, L"T", V{L"C:\\A\\", L"D:\\B\\"}}, {0, L"X", V{}}, end}},
        {L"/T=\"C:\\Apps\\\"/S=\"1\"", {{1, L"T", V{L"C:\\Apps\"/S="}}, end}}, // no blank: a quote
        {L"/O=\"A=\\\"x\\\" /B\"", {{1, L"O", V{L"A=\"x\\"}}, {0, L"B\"", V{}}, end}},
        // The closing quote is missing: the unfinished value is dropped, the reading ends.
        {L"/E=\"A;B /X", {{1, L"E", V{L"A"}}, end}},
        {L"/E=\"1;2;3;4;5;6;7;8;9;10;11\" /X", {{-2, L"E", V{}}}},
        {L"/E=1;2;3;4;5;6;7;8;9;10;11 /X", {{-2, L"E", V{}}}},
        {L"/E=\"1;2;3;4;5;6;7;8;9;10\" /X", {{10, L"E", V{L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10"}},
                                              {0, L"X", V{}}, end}},
        {L"no options at all", {end}},
        {L"/", {{0, L"", V{}}, end}},
    };
    for (const Case& c : cases)
    {
        // Reading each line to its end lets the options after a tricky value show that the reader
        // resumed at the right place.
        std::vector<Option> read = ReadAll(c.line);
        // The values of a failed read are not part of its contract.
        if (!read.empty() && read.back().result == -2)
            read.back().values.clear();
        EXPECT_EQ(read, c.options) << testing::PrintToString(std::wstring(c.line));
    }

    // A 3000-character value, quoted or unquoted, is not an error. NextOption still reports one
    // value, cut to kMaxValueLength characters. ASSERT_EQ ends the round before values[0] is
    // touched if no value came back.
    for (const std::wstring& line : {L"/T=\"" + std::wstring(3000, L'x') + L"\"", L"/T=" + std::wstring(3000, L'x')})
    {
        CCommandLineReader longValue(line);
        std::wstring name;
        std::vector<std::wstring> values;
        ASSERT_EQ(longValue.NextOption(name, values), 1);
        EXPECT_EQ(values[0].size(), CCommandLineReader::kMaxValueLength);
    }
}

// What WriteCommandLineOption writes reads back as it was given, followed by
// another option or at the end of the text. A value holding ";" cannot stay
// one value (";" separates values in every form) and an empty value is left
// out: both come back as the reader has them.
TEST(CommandLineReader, WrittenOptionsReadBackUnchanged)
{
    using V = std::vector<std::wstring>;
    // The values cover what the written quoting has to survive: single, leading and doubled
    // backslashes, quotes next to backslashes, tabs and outer blanks, and text outside ASCII.
    const struct
    {
        V values;
        V readBack;
    } cases[] = {
        {V{}, V{}},
        {V{L"1033"}, V{L"1033"}},
        {V{L"C:\\Program Files\\Varda App\\"}, V{L"C:\\Program Files\\Varda App\\"}},
        {V{L"C:\\Apps\\", L"D:\\Other\\"}, V{L"C:\\Apps\\", L"D:\\Other\\"}},
        {V{L"\\"}, V{L"\\"}},
        {V{L"\\\\server\\share\\\\"}, V{L"\\\\server\\share\\\\"}},
        {V{L"INSTALLDIR=\"C:\\Program Files\\App\\\""}, V{L"INSTALLDIR=\"C:\\Program Files\\App\\\""}},
        {V{L"say \"hi\" now"}, V{L"say \"hi\" now"}},
        {V{L"a\" b", L"x\"", L"\""}, V{L"a\" b", L"x\"", L"\""}},
        {V{L"a\\\"b"}, V{L"a\\\"b"}},
        {V{L"tab\there", L" lead and trail "}, V{L"tab\there", L" lead and trail "}},
        {V{L"Gr\u00f6\u00dfe=\u00c4rger", L"\u65e5\u672c\u8a9e \u0645\u0631\u062d\u0628\u0627"},
         V{L"Gr\u00f6\u00dfe=\u00c4rger", L"\u65e5\u672c\u8a9e \u0645\u0631\u062d\u0628\u0627"}},
        {V{L"ADDLOCAL=A;B"}, V{L"ADDLOCAL=A", L"B"}},
        {V{L"", L"B", L""}, V{L"B"}},
    };
    for (const auto& c : cases)
    {
        const std::wstring option = WriteCommandLineOption(L"O", c.values);
        // Each written option is read once at the end of the text and once before another option.
        // The reader treats a backslash before a quote differently when blanks and then a slash or
        // the end follow it.
        for (const std::wstring& line : {L"setup.exe " + option, L"setup.exe " + option + L" /NEXT=\"1\""})
        {
            std::vector<Option> read = ReadAll(line);
            ASSERT_GE(read.size(), 2u) << testing::PrintToString(line);
            // The first call must report exactly the expected values, with its result being their
            // count; for an empty list that count is 0.
            EXPECT_EQ(read[0], (Option{static_cast<int>(c.readBack.size()), L"O", c.readBack}))
                << testing::PrintToString(line);
            if (read.size() == 3)
            {
                EXPECT_EQ(read[1], (Option{1, L"NEXT", V{L"1"}})) << testing::PrintToString(line);
            }
            // Three entries exactly when /NEXT was appended: the written option, /NEXT and the end
            // marker. Any other count means the written text ran into, or swallowed, the option
            // after it.
            EXPECT_EQ(read.size(), line.find(L"/NEXT") == std::wstring::npos ? 2u : 3u)
                << testing::PrintToString(line);
            // Every written form must end the reading with -1, never with the failure result.
            EXPECT_EQ(read.back().result, -1);
        }
    }
}

namespace
{
// What the configuration holds after a command line, one part at a time.
enum class Part
{
    Target,
    Silent,
    Language,
    CommonOptions,
    ToolsOptions,
    ReinstallMode,
    MainPatches,
    ExtraPatches,
    Unpack,
    Packages,
    Switches,
    LogFile,
};

// Adds a comma only when the text so far is not empty: {"", "B"} gives "B", while {"A", ""} gives
// "A,".
std::wstring Joined(const std::vector<std::wstring>& items)
{
    std::wstring text;
    for (const std::wstring& item : items)
        text += (text.empty() ? L"" : L",") + item;
    return text;
}

// Absence has its own words so it cannot be mistaken for an empty value. "none" means no language
// override or unpack request is set. "gone" means the named package is no longer in the
// configuration, for example after /EXCLUDE. Missing main patches give an empty string.
std::wstring PartOf(const CConfiguration& c, Part part)
{
    CPackage* package = nullptr;
    switch (part)
    {
    case Part::Target: return c.GetTargetFolder();
    case Part::Silent: return c.GetSilentMode();
    case Part::Language:
    {
        long language = 0;
        return c.GetLanguageOverride(language) ? std::to_wstring(language) : L"none";
    }
    case Part::CommonOptions: return c.GetCommonCustomOptions();
    case Part::ToolsOptions: return c.FindPackage(L"Tools.msi", package) ? package->customOptions : L"gone";
    case Part::ReinstallMode: return c.GetReinstallMode();
    case Part::MainPatches: return c.GetPackage(c.GetMainPackageIndex(), package) ? Joined(package->patches) : L"";
    case Part::ExtraPatches: return c.FindPackage(L"EXTRA.MSI", package) ? Joined(package->patches) : L"gone";
    case Part::Unpack:
    {
        std::wstring folder;
        return c.GetUnpackRequest(folder) ? L"[" + folder + L"]" : L"none";
    }
    case Part::Packages:
    {
        std::vector<std::wstring> names;
        // Walks indexes from 0 until GetPackage fails, so the text lists the packages still left,
        // in their order.
        for (size_t i = 0; c.GetPackage(i, package); ++i)
            names.push_back(package->packageName);
        return Joined(names);
    }
    case Part::Switches:
    {
        // The array order sets the order of names in the joined text the cases expect. NOWEBUPDATE
        // is the negation of IsWebUpdateConfigured, which kPackages makes true to begin with.
        const std::pair<bool, const wchar_t*> switches[] = {
            {c.IsXOptionGiven(), L"X"},         {c.IsForceRepair(), L"FORCEREPAIR"},
            {c.IsMaintenanceRequested(), L"M"}, {c.IsLoggingOff(), L"LOGOFF"},
            {c.IsAutostartDisabled(), L"NOAUTORUN"}, {!c.IsWebUpdateConfigured(), L"NOWEBUPDATE"},
            {c.IsPassive(), L"PASSIVE"},        {c.IsRestartSuppressed(), L"NORESTART"}};
        std::vector<std::wstring> on;
        for (const auto& [set, name] : switches)
            if (set)
                on.push_back(name);
        return Joined(on);
    }
    case Part::LogFile:
        return c.GetLogFile();
    }
    // Reached only for a value outside the enumerators.
    return L"";
}
} // namespace

// Every option in its forms, and its values as the configuration holds them:
// names in any case, long or short; values exactly as typed, apart from the
// words and letters that are read in any case.
TEST(CommandLineOptions, ValuesReachTheConfigurationAsTyped)
{
    // When an option comes twice, the later valid value wins (/L=2057 over /Lang=1031), while an
    // invalid later value leaves the earlier one (/Silent=xyz). An option with too many values is
    // ignored: /RM with two, /O with three. /EXCLUDE keeps MAIN.MSI whatever is typed, /LOG=ON
    // undoes an earlier /LOG=Off, and /PASSIVE also sets the silent mode to 1.
    const struct
    {
        const wchar_t* line;
        std::vector<std::pair<Part, std::wstring>> expected;
    } cases[] = {
        {L"Setup.exe /TARGET=\"C:\\Program Files\\Varda App\\\" /SILENT=\"1\"",
         {{Part::Target, L"C:\\Program Files\\Varda App\\"}, {Part::Silent, L"1"}}},
        {L"Setup.exe /t=C:\\Apps\\Varda /s=sg", {{Part::Target, L"C:\\Apps\\Varda"}, {Part::Silent, L"SG"}}},
        {L"Setup.exe /Target=\"C:\\Apps\\\"", {{Part::Target, L"C:\\Apps\\"}}},
        {L"Setup.exe /T=\"C:\\Programme\\\u00dcberall \u00c4\\\"  ", {{Part::Target, L"C:\\Programme\\\u00dcberall \u00c4\\"}}},
        {L"Setup.exe /T=C:\\Bad|Name /S=wg", {{Part::Target, L""}, {Part::Silent, L"WG"}}},
        {L"Setup.exe /S=\"1\" /Silent=xyz", {{Part::Silent, L"1"}}},
        {L"Setup.exe /Lang=1031 /L=\"2057\"", {{Part::Language, L"2057"}}},
        {L"Setup.exe /lang=1031", {{Part::Language, L"1031"}}},
        {L"Setup.exe /MSI_CUSTOM_OPTIONS=\"ADDLOCAL=Docs\"", {{Part::CommonOptions, L"ADDLOCAL=Docs"}}},
        {L"Setup.exe /Msi_Custom_Options=Reboot=ReallySuppress /x", {{Part::CommonOptions, L"Reboot=ReallySuppress"},
                                                                   {Part::Switches, L"X"}}},
        {L"Setup.exe /o=\"tools.msi;INSTALLDIR=\\\"C:\\Program Files\\Tools\\\"\"",
         {{Part::ToolsOptions, L"INSTALLDIR=\"C:\\Program Files\\Tools\""}}},
        {L"Setup.exe /O=TOOLS.MSI;Channel=Beta /O=\"a;b;c\"", {{Part::ToolsOptions, L"Channel=Beta"},
                                                              {Part::CommonOptions, L""}}},
        {L"Setup.exe /RM=vomus /ReinstallMode=\"a;b\"", {{Part::ReinstallMode, L"vomus"}}},
        {L"Setup.exe /REINSTALLMODE=\"Emus\"", {{Part::ReinstallMode, L"Emus"}}},
        {L"Setup.exe /Patch=C:\\Fixes\\Fix.msp /p=\"extra.msi;C:\\Fixes\\Extra Fix.msp\"",
         {{Part::MainPatches, L"C:\\Fixes\\Fix.msp"}, {Part::ExtraPatches, L"C:\\Fixes\\Extra Fix.msp"}}},
        {L"Setup.exe /PATCH=\"{abc};D:\\p.msp\" /P=\"\\\\server\\Share\\Fix.msp\"",
         {{Part::MainPatches, L"\\\\server\\Share\\Fix.msp"}, {Part::ExtraPatches, L""}}},
        {L"Setup.exe /exclude=tools.msi;{abc} /E=\"Main.msi\"", {{Part::Packages, L"MAIN.MSI,EXTRA.MSI"}}},
        {L"Setup.exe /Exclude=\"Docs.MSI\"", {{Part::Packages, L"MAIN.MSI,Tools.msi,EXTRA.MSI"}}},
        {L"Setup.exe /Unpack=C:\\Out\\Varda /S=1", {{Part::Unpack, L"[C:\\Out\\Varda]"}, {Part::Silent, L"1"}}},
        {L"Setup.exe /UNPACK=\"C:\\Out Folder\\\" /x", {{Part::Unpack, L"[C:\\Out Folder\\]"}, {Part::Switches, L"X"}}},
        {L"Setup.exe /u", {{Part::Unpack, L"[]"}}},
        {L"Setup.exe", {{Part::Unpack, L"none"}, {Part::Language, L"none"}, {Part::Switches, L""}}},
        {L"Setup.exe /X /ForceRepair /m /log=off /Disable=autorun;webUpdate",
         {{Part::Switches, L"X,FORCEREPAIR,M,LOGOFF,NOAUTORUN,NOWEBUPDATE"}}},
        {L"Setup.exe /LOG=\"Off\" /log=ON /D=\"WebUpdate\" /maintenance=\"now\"", {{Part::Switches, L"NOWEBUPDATE"}}},
        {L"Setup.exe /LOG=\"off\" /LOG=\"maybe\" /d=\"Autorun\"",
         {{Part::Switches, L"LOGOFF,NOAUTORUN"}, {Part::LogFile, L"maybe"}}},
        // The forms deployment tools use: a log file, progress without
        // questions (a silent run), no restart.
        {L"Setup.exe /PASSIVE /NORESTART /LOG=\"C:\\Deploy Logs\\app.log\"",
         {{Part::Switches, L"PASSIVE,NORESTART"}, {Part::Silent, L"1"}, {Part::LogFile, L"C:\\Deploy Logs\\app.log"}}},
        {L"Setup.exe /passive /S=\"IPF\" /log=setup.log", {{Part::Switches, L"PASSIVE"}, {Part::LogFile, L"setup.log"}}},
        {L"Setup.exe /PASSIVE=\"1\" /NORESTART=no /LOG=\"a.log;b.log\"",
         {{Part::Switches, L""}, {Part::Silent, L""}, {Part::LogFile, L""}}},
    };
    for (const auto& c : cases)
    {
        // A fresh configuration per case, so no option carries over from an earlier line. The
        // assertion makes a missing NOWEBUPDATE mean that the line left web update on.
        ReadConfig read(kPackages);
        ASSERT_TRUE(read.config.IsWebUpdateConfigured());
        read.config.ApplyCommandLine(c.line);
        for (const auto& [part, value] : c.expected)
            EXPECT_EQ(PartOf(read.config, part), value)
                << testing::PrintToString(std::wstring(c.line)) << " part " << static_cast<int>(part);
    }
}

TEST(CommandLineOptions, HelpIsAskedForByEitherNameInAnyCase)
{
    const struct
    {
        const wchar_t* line;
        bool help;
    } cases[] = {
        {L"Setup.exe /?", true},
        {L"Setup.exe /S=\"1\" /help", true},
        {L"Setup.exe /Help /X", true},
        {L"Setup.exe /HELP=\"now\"", true},
        {L"Setup.exe", false},
        {L"Setup.exe /S=\"?\" /T=C:\\help", false},
        {L"Setup.exe /HELPER /?X", false},
        {L"Setup.exe /E=1;2;3;4;5;6;7;8;9;10;11 /?", false}, // the reading ended before it
    };
    // A help request counts by its name alone, whatever values it has. Longer names such as HELPER
    // or ?X do not count, nor does /? after an option that ended the reading.
    for (const auto& c : cases)
        EXPECT_EQ(CConfiguration::HelpOnCommandLine(c.line), c.help) << c.line;

    // The usage text must contain each of these forms, so every option a user can give is
    // described there.
    const std::wstring usage = CConfiguration::CommandLineUsage();
    for (const wchar_t* named : {L"/LANG=", L"/SILENT=", L"/TARGET=", L"/EXCLUDE=", L"/PATCH=", L"/MSI_CUSTOM_OPTIONS=",
                                 L"/REINSTALLMODE=", L"/LOG=", L"/MAINTENANCE", L"/X", L"/FORCEREPAIR", L"/DISABLE=",
                                 L"/MERGE=", L"/UNPACK=", L"/HELP"})
        EXPECT_NE(usage.find(named), std::wstring::npos) << named;
}

TEST(CommandLineOptions, AppliedAndRejected)
{
    ReadConfig read(kPackages);
    CConfiguration& c = read.config;
    ASSERT_TRUE(c.IsWebUpdateConfigured());
    // ApplyCommandLine answers the number of options applied: of the fourteen read, seven are
    // Applied in the list below. A value on /X does not stop it from applying. A later invalid
    // value (SZ for the silent mode, a;b for LOG and RM) is ignored and keeps the earlier one.
    // /MERGE is recorded as Ignored here, and /D without values is ignored while the later /D
    // applies.
    EXPECT_EQ(c.ApplyCommandLine(L"setup.exe /LANG=\"1033\" /SILENT=\"sg\" /S=\"SZ\" /LOG=\"off\" /LOG=\"a;b\" "
                                 L"/FORCEREPAIR /X=\"ignored\" /RM=\"vomus\" /RM=\"a;b\" /O=\"A;B;C\" /BOGUS "
                                 L"/MERGE=\"x.icf\" /D /D=\"AUTORUN;WEBUPDATE\""),
              7);
    long language = 0;
    EXPECT_TRUE(c.GetLanguageOverride(language));
    EXPECT_EQ(language, 1033);
    EXPECT_EQ(c.GetSilentMode(), L"SG");
    EXPECT_TRUE(c.IsLoggingOff());
    EXPECT_TRUE(c.IsForceRepair());
    EXPECT_TRUE(c.IsXOptionGiven());
    EXPECT_EQ(c.GetReinstallMode(), L"vomus");
    EXPECT_TRUE(c.IsAutostartDisabled());
    // /D="AUTORUN;WEBUPDATE" turns web update off even though kPackages configures it.
    EXPECT_FALSE(c.IsWebUpdateConfigured());

    // Every option is kept for the log, in order, with what became of it.
    const std::vector<std::pair<std::wstring, ReadOption::Outcome>> expected = {
        {L"LANG", ReadOption::Applied},  {L"SILENT", ReadOption::Applied}, {L"S", ReadOption::Ignored},
        {L"LOG", ReadOption::Applied},   {L"LOG", ReadOption::Ignored},    {L"FORCEREPAIR", ReadOption::Applied},
        {L"X", ReadOption::Applied},     {L"RM", ReadOption::Applied},     {L"RM", ReadOption::Ignored},
        {L"O", ReadOption::Ignored},     {L"BOGUS", ReadOption::Unknown},  {L"MERGE", ReadOption::Ignored},
        {L"D", ReadOption::Ignored},     {L"D", ReadOption::Applied}};
    std::vector<std::pair<std::wstring, ReadOption::Outcome>> recorded;
    for (const ReadOption& option : c.CommandLine().options)
        recorded.emplace_back(option.name, option.outcome);
    EXPECT_EQ(recorded, expected);
    // A line read through to its end is not flagged as cut short.
    EXPECT_FALSE(c.CommandLine().readingCutShort);

    // Eleven values make the reading fail at /E. The reading is flagged as cut short and no option
    // is recorded: neither /E nor the /S after it, which was never reached.
    ReadConfig cut(kPackages);
    cut.config.ApplyCommandLine(L"setup.exe /E=1;2;3;4;5;6;7;8;9;10;11 /S=1");
    EXPECT_TRUE(cut.config.CommandLine().readingCutShort);
    EXPECT_TRUE(cut.config.CommandLine().options.empty());

    // ApplyOption returns whether an option was accepted. /M without a value asks for maintenance,
    // and /MAINTENANCE with any value takes that request back. /SILENT, /LANG and /EXCLUDE need a
    // value and refuse an empty list.
    EXPECT_TRUE(c.ApplyOption(L"M", {}));
    EXPECT_TRUE(c.IsMaintenanceRequested());
    EXPECT_TRUE(c.ApplyOption(L"MAINTENANCE", {L"ANY"}));
    EXPECT_FALSE(c.IsMaintenanceRequested());
    EXPECT_FALSE(c.ApplyOption(L"SILENT", {}));
    EXPECT_FALSE(c.ApplyOption(L"LANG", {}));
    EXPECT_FALSE(c.ApplyOption(L"EXCLUDE", {}));
}

TEST(CommandLineOptions, SecretPropertyValuesAreMaskedForTheLog)
{
    const struct
    {
        const wchar_t* properties;
        const wchar_t* logged;
    } cases[] = {
        {L"ADDLOCAL=Docs ALLUSERS=1", L"ADDLOCAL=Docs ALLUSERS=1"},
        {L"DB_PASSWORD=hunter2 ADDLOCAL=Docs", L"DB_PASSWORD=*** ADDLOCAL=Docs"},
        {L"PIDKEY=\"AB CD\"  Secret_Word=x apiToken=\"a \"\"b\"\" c\" NAME=\"v\"",
         L"PIDKEY=***  Secret_Word=*** apiToken=*** NAME=\"v\""},
        // A quote that is never closed hides the rest of the line.
        {L"PASSWORD=\"open ADDLOCAL=Docs", L"PASSWORD=***"},
        {L"FLAG  KEYFILE= OTHER=1", L"FLAG  KEYFILE=*** OTHER=1"},
        {L"", L""},
    };
    // Properties named as in these cases get their value replaced by ***. A quoted value is masked
    // whole, doubled quotes included, and so is an empty one. The other text, blanks between
    // properties included, stays as it was. An unclosed quote masks everything after the name.
    for (const auto& c : cases)
        EXPECT_EQ(MaskSecretProperties(c.properties), c.logged) << c.properties;
    // The option is written in the quoted form the reader accepts: values joined by semicolons,
    // inner quotes as \", and secret properties masked. A folder value keeps its trailing
    // backslash before the closing quote.
    EXPECT_EQ(LoggedCommandLineOption(L"O", {L"Main.msi", L"PASSWORD=x A=\"y\""}),
              L"/O=\"Main.msi;PASSWORD=*** A=\\\"y\\\"\"");
    EXPECT_EQ(LoggedCommandLineOption(L"TARGET", {L"C:\\Keys\\"}), L"/TARGET=\"C:\\Keys\\\"");

    // The last /LOG decides whether logging is off. OFF counts in any case, quoted or not, but a
    // later ON undoes it, and a file name is not off.
    EXPECT_TRUE(CConfiguration::LoggingOffOnCommandLine(L"Setup.exe /log=Off"));
    EXPECT_FALSE(CConfiguration::LoggingOffOnCommandLine(L"Setup.exe /LOG=\"OFF\" /LOG=on"));
    EXPECT_FALSE(CConfiguration::LoggingOffOnCommandLine(L"Setup.exe /LOG=\"maybe\" /S=1"));
    // LogFileOnCommandLine answers the last /LOG that names a file. ON and OFF are not file names,
    // and a value with a semicolon is two values and is refused, which leaves no file in the last
    // case.
    EXPECT_EQ(CConfiguration::LogFileOnCommandLine(L"Setup.exe /LOG=\"maybe\" /S=1"), L"maybe");
    EXPECT_EQ(CConfiguration::LogFileOnCommandLine(L"Setup.exe /log=a.log /LOG=\"C:\\Logs\\b.log\" /LOG=ON"),
              L"C:\\Logs\\b.log");
    EXPECT_EQ(CConfiguration::LogFileOnCommandLine(L"Setup.exe /LOG=OFF /LOG=\"a;b\""), L"");
}

TEST(CommandLineOptions, TheSilentModeIsReadableBeforeTheConfiguration)
{
    const struct
    {
        const wchar_t* line;
        const wchar_t* mode;
    } cases[] = {
        {L"setup.exe", L""},
        {L"setup.exe /s=\"1\"", L"1"},
        {L"setup.exe /SILENT=\"sg\" /S=\"SZ\"", L"SG"},
        {L"setup.exe /S=\"1\" /SILENT=\"gw\"", L"GW"},
        {L"setup.exe /SILENT /LANG=\"1\"", L""},
        {L"setup.exe /S=\"IPF\" /Passive", L"1"},
    };
    // The static reading of a line must agree with what ApplyCommandLine leaves in the
    // configuration. The later valid mode wins, upper-cased; /SILENT without a value changes
    // nothing; and /Passive after an invalid /S gives 1.
    for (const auto& c : cases)
    {
        ReadConfig read(kPackages);
        read.config.ApplyCommandLine(c.line);
        EXPECT_EQ(read.config.GetSilentMode(), c.mode) << c.line;
        EXPECT_EQ(CConfiguration::SilentModeOnCommandLine(c.line), c.mode) << c.line;
    }
}

TEST(CommandLineOptions, PackagesAndFolders)
{
    ReadConfig read(kPackages);
    CConfiguration& c = read.config;
    // Package names and product codes match in any case.
    EXPECT_TRUE(c.ApplyOption(L"E", {L"TOOLS.MSI", L"MAIN.MSI"}));
    EXPECT_EQ(c.GetPackageCount(), 3u) << "Tools.msi went; the main package is never excluded";
    EXPECT_TRUE(c.ApplyOption(L"EXCLUDE", {L"{abc}"}));
    EXPECT_EQ(c.GetPackageCount(), 2u) << "Docs.msi, by its product code";
    // An unknown name is still accepted and excludes nothing.
    EXPECT_TRUE(c.ApplyOption(L"E", {L"NOTHING.MSI"}));
    EXPECT_EQ(c.GetPackageCount(), 2u);

    // PATCH with one value goes to the main package. With two values, the first names the package
    // the patch is for.
    EXPECT_TRUE(c.ApplyOption(L"PATCH", {L"C:\\FIX.MSP"}));
    EXPECT_TRUE(c.ApplyOption(L"P", {L"EXTRA.MSI", L"C:\\EXTRA.MSP"}));
    EXPECT_TRUE(c.ApplyOption(L"P", {L"A", L"B", L"C"})) << "more values: accepted, nothing done";
    // A value longer than 260 characters is cut to 260, as the expected main patches show.
    EXPECT_TRUE(c.ApplyOption(L"P", {std::wstring(400, L'Q')}));
    // After the exclusions only MAIN.MSI and EXTRA.MSI are left, at indexes 0 and 1.
    EXPECT_EQ(read.Package(0)->patches, (std::vector<std::wstring>{L"C:\\FIX.MSP", std::wstring(260, L'Q')}));
    EXPECT_EQ(read.Package(1)->patches, (std::vector<std::wstring>{L"C:\\EXTRA.MSP"}));

    EXPECT_TRUE(c.ApplyOption(L"O", {L"EXTRA.MSI", L"ADDLOCAL=ALL"}));
    EXPECT_EQ(read.Package(1)->customOptions, L"ADDLOCAL=ALL");
    EXPECT_TRUE(c.ApplyOption(L"MSI_CUSTOM_OPTIONS", {L"REBOOT=R"}));
    EXPECT_EQ(c.GetCommonCustomOptions(), L"REBOOT=R");

    // A target folder need not exist. One holding characters such as < > | ? is refused and keeps
    // the earlier target, and T without a value clears it.
    EXPECT_TRUE(c.ApplyOption(L"TARGET", {L"C:\\DOES\\NOT\\EXIST\\YET"}));
    EXPECT_EQ(c.GetTargetFolder(), L"C:\\DOES\\NOT\\EXIST\\YET");
    EXPECT_FALSE(c.ApplyOption(L"T", {L"C:\\BAD<NAME>|?"}));
    EXPECT_EQ(c.GetTargetFolder(), L"C:\\DOES\\NOT\\EXIST\\YET");
    EXPECT_TRUE(c.ApplyOption(L"T", {}));
    EXPECT_TRUE(c.GetTargetFolder().empty());

    // The folder starts non-empty, so the later check shows that GetUnpackRequest writes an empty
    // folder after the refused /UNPACK.
    std::wstring folder = L"unchanged";
    EXPECT_FALSE(c.GetUnpackRequest(folder));
    EXPECT_FALSE(c.ApplyOption(L"UNPACK", {L"C:\\BAD|NAME"}));
    EXPECT_TRUE(c.GetUnpackRequest(folder)) << "an invalid folder still asks for unpacking";
    EXPECT_TRUE(folder.empty());
    EXPECT_TRUE(c.ApplyOption(L"U", {L"C:\\OUT"}));
    EXPECT_TRUE(c.GetUnpackRequest(folder));
    EXPECT_EQ(folder, L"C:\\OUT");
}

TEST(CommandLineOptions, MergeOptionIsReadFirstAndOnlyOnce)
{
    // The first MERGE names a file that was never written, while the second names one that exists.
    // Since only the first counts, no merge file results.
    TestFiles::CTempFolder place;
    TestFiles::WriteBytes(place / L"merge.icf", "x");
    ReadConfig read(kPackages);
    read.config.ReadMergeOption(L"setup /LANG=\"1\" /MERGE=\"" + place / L"missing.icf" + L"\" /MERGE=\"" +
                                place / L"merge.icf" + L"\"");
    EXPECT_FALSE(read.config.HasMergeFile()) << "only the first MERGE counts";

    // The path is kept as typed, and found in any case as Windows finds files.
    const std::wstring asWritten = place / L"merge.icf";
    // The upper-cased path must differ from the written one, or the second case would not test
    // matching in any case.
    const std::wstring upperCased = Icf::UpperCase(asWritten);
    ASSERT_NE(asWritten, upperCased);
    const struct
    {
        std::wstring line;
        std::wstring path;
    } cases[] = {
        {L"setup /MERGE /MERGE=\"" + asWritten + L"\"", asWritten},
        {L"setup /Merge=\"" + upperCased + L"\"", upperCased},
    };
    // A MERGE without a value does not count as the first, so the path after it is taken. The path
    // comes back as typed, upper-cased too, and the file is still found.
    for (const auto& c : cases)
    {
        ReadConfig second(kPackages);
        second.config.ReadMergeOption(c.line);
        std::wstring path;
        EXPECT_TRUE(second.config.GetMergeFile(path)) << c.line;
        EXPECT_EQ(path, c.path);
        EXPECT_TRUE(second.config.HasMergeFile()) << c.line;
    }
}

TEST(CommandLineOptions, FileNamesAreMadeFullForACopyThatStartsElsewhere)
{
    const std::wstring folder = L"C:\\Users\\Pat\\Downloads";
    using Values = std::vector<std::wstring>;
    const struct
    {
        const wchar_t* name;
        Values values;
        Values expected;
    } cases[] = {
        {L"MERGE", {L"extra.icf"}, {L"C:\\Users\\Pat\\Downloads\\extra.icf"}},
        {L"MERGE", {L"..\\Deploy\\extra.icf"}, {L"C:\\Users\\Pat\\Downloads\\..\\Deploy\\extra.icf"}},
        {L"MERGE", {L"D:\\Deploy\\extra.icf"}, {L"D:\\Deploy\\extra.icf"}},
        {L"MERGE", {L"\\\\server\\share\\extra.icf"}, {L"\\\\server\\share\\extra.icf"}},
        {L"MERGE", {L"\\Deploy\\extra.icf"}, {L"C:\\Deploy\\extra.icf"}},
        // A drive's own current folder is not known: left as typed.
        {L"MERGE", {L"D:extra.icf"}, {L"D:extra.icf"}},
        {L"UNPACK", {L"out"}, {L"C:\\Users\\Pat\\Downloads\\out"}},
        {L"U", {L"out"}, {L"C:\\Users\\Pat\\Downloads\\out"}},
        {L"UNPACK", {}, {}},
        {L"LOG", {L"logs\\setup.log"}, {L"C:\\Users\\Pat\\Downloads\\logs\\setup.log"}},
        {L"LOG", {L"Off"}, {L"Off"}},
        {L"PATCH", {L"fix.msp"}, {L"C:\\Users\\Pat\\Downloads\\fix.msp"}},
        {L"P", {L"Driver.msi", L"fix.msp"}, {L"Driver.msi", L"C:\\Users\\Pat\\Downloads\\fix.msp"}},
        // Other values are no file names.
        {L"TARGET", {L"Apps"}, {L"Apps"}},
        {L"EXCLUDE", {L"Driver.msi"}, {L"Driver.msi"}},
        {L"O", {L"Tools.msi", L"A=1"}, {L"Tools.msi", L"A=1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CConfiguration::OptionValuesFromFolder(c.name, c.values, folder), c.expected) << c.name;
    // A folder that already ends in a backslash gets no second one.
    EXPECT_EQ(CConfiguration::OptionValuesFromFolder(L"MERGE", {L"extra.icf"}, L"C:\\"), Values{L"C:\\extra.icf"});
}

TEST(CommandLineOptions, UnpackIsReadBeforeAnyConfigurationAsTheRunReadsIt)
{
    const struct
    {
        const wchar_t* line;
        bool unpack;
    } cases[] = {
        {L"Setup.exe /UNPACK=\"C:\\out\"", true},
        {L"Setup.exe /u", true},
        {L"Setup.exe /S=\"1\" /U=\"bad|name\"", true}, // asked for, whatever the folder
        {L"Setup.exe /UNPACK /X", false},             // /X goes first
        {L"Setup.exe /X /U", false},
        {L"Setup.exe /UNPACKED", false},
        {L"Setup.exe", false},
        {L"Setup.exe /E=1;2;3;4;5;6;7;8;9;10;11 /U", false}, // the reading ended before it
    };
    // UnpackOnCommandLine must agree with a configuration that has read no ICF text. Unpacking
    // counts when it was asked for and /X was not given, whichever of the two comes first.
    for (const auto& c : cases)
    {
        EXPECT_EQ(CConfiguration::UnpackOnCommandLine(c.line), c.unpack) << ToUtf8(c.line);
        // No ReadConfiguration call: the command line alone settles these two flags.
        CPayloadExtractor extractor;
        CConfiguration config(extractor);
        config.ApplyCommandLine(c.line);
        EXPECT_EQ(config.CommandLine().unpackRequested && !config.CommandLine().xOptionGiven, c.unpack)
            << ToUtf8(c.line);
    }
}
