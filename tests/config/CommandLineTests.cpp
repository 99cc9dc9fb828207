#include "config/CommandLineReader.h"

#include "tests/config/ConfigFixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace
{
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

std::ostream& operator<<(std::ostream& out, const Option& option)
{
    out << option.result << " " << testing::PrintToString(option.name) << " " << testing::PrintToString(option.values);
    return out;
}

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
    const Case cases[] = {
        {L"C:\\Setup.exe /lang=\"1033\" /s=\"1\"", {{1, L"LANG", V{L"1033"}}, {1, L"S", V{L"1"}}, {-1, L"", V{}}}},
        {L"setup /X /M = \"v\" /E=\"A;;B;\"", {{0, L"X", V{}}, {0, L"M", V{}}, {2, L"E", V{L"A", L"B"}}, {-1, L"", V{}}}},
        {L"/LANG=1033 /S=\"1\"", {{-1, L"", V{}}}},                              // unquoted value ends reading
        {L"/P=\"a\\\"b;c\\d\"", {{2, L"P", V{L"A\"B", L"C\\D"}}, {-1, L"", V{}}}}, // \" is a quote
        {L"/E=\"A;B", {{1, L"E", V{L"A"}}, {-1, L"", V{}}}},                       // unterminated last value dropped
        {L"/E=\"1;2;3;4;5;6;7;8;9;10;11\" /X", {{-2, L"E", V{}}}},
        {L"/E=\"1;2;3;4;5;6;7;8;9;10\" /X", {{10, L"E", V{L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10"}},
                                              {0, L"X", V{}}, {-1, L"", V{}}}},
        {L"no options at all", {{-1, L"", V{}}}},
        {L"/", {{0, L"", V{}}, {-1, L"", V{}}}},
    };
    for (const Case& c : cases)
    {
        std::vector<Option> read = ReadAll(c.line);
        // The values of a failed read are not part of its contract.
        if (!read.empty() && read.back().result == -2)
            read.back().values.clear();
        EXPECT_EQ(read, c.options) << testing::PrintToString(std::wstring(c.line));
    }

    CCommandLineReader longValue(L"/T=\"" + std::wstring(3000, L'x') + L"\"");
    std::wstring name;
    std::vector<std::wstring> values;
    ASSERT_EQ(longValue.NextOption(name, values), 1);
    EXPECT_EQ(values[0].size(), CCommandLineReader::kMaxValueLength);
}

TEST(CommandLineOptions, AppliedAndRejected)
{
    ReadConfig read(kPackages);
    CConfiguration& c = read.config;
    ASSERT_TRUE(c.IsWebUpdateConfigured());
    EXPECT_EQ(c.ApplyCommandLine(L"setup.exe /LANG=\"1033\" /SILENT=\"sg\" /S=\"SZ\" /LOG=\"off\" /LOG=\"maybe\" "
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
    EXPECT_EQ(c.GetReinstallMode(), L"VOMUS");
    EXPECT_TRUE(c.IsAutostartDisabled());
    EXPECT_FALSE(c.IsWebUpdateConfigured());

    EXPECT_TRUE(c.ApplyOption(L"M", {}));
    EXPECT_TRUE(c.IsMaintenanceRequested());
    EXPECT_TRUE(c.ApplyOption(L"MAINTENANCE", {L"ANY"}));
    EXPECT_FALSE(c.IsMaintenanceRequested());
    EXPECT_FALSE(c.ApplyOption(L"SILENT", {}));
    EXPECT_FALSE(c.ApplyOption(L"LANG", {}));
    EXPECT_FALSE(c.ApplyOption(L"EXCLUDE", {}));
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
    };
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
    // Values arrive upper-cased; names and product codes match in any case.
    EXPECT_TRUE(c.ApplyOption(L"E", {L"TOOLS.MSI", L"MAIN.MSI"}));
    EXPECT_EQ(c.GetPackageCount(), 3u) << "Tools.msi went; the main package is never excluded";
    EXPECT_TRUE(c.ApplyOption(L"EXCLUDE", {L"{abc}"}));
    EXPECT_EQ(c.GetPackageCount(), 2u) << "Docs.msi, by its product code";
    EXPECT_TRUE(c.ApplyOption(L"E", {L"NOTHING.MSI"}));
    EXPECT_EQ(c.GetPackageCount(), 2u);

    EXPECT_TRUE(c.ApplyOption(L"PATCH", {L"C:\\FIX.MSP"}));
    EXPECT_TRUE(c.ApplyOption(L"P", {L"EXTRA.MSI", L"C:\\EXTRA.MSP"}));
    EXPECT_TRUE(c.ApplyOption(L"P", {L"A", L"B", L"C"})) << "more values: accepted, nothing done";
    EXPECT_TRUE(c.ApplyOption(L"P", {std::wstring(400, L'Q')}));
    EXPECT_EQ(read.Package(0)->patches, (std::vector<std::wstring>{L"C:\\FIX.MSP", std::wstring(260, L'Q')}));
    EXPECT_EQ(read.Package(1)->patches, (std::vector<std::wstring>{L"C:\\EXTRA.MSP"}));

    EXPECT_TRUE(c.ApplyOption(L"O", {L"EXTRA.MSI", L"ADDLOCAL=ALL"}));
    EXPECT_EQ(read.Package(1)->customOptions, L"ADDLOCAL=ALL");
    EXPECT_TRUE(c.ApplyOption(L"MSI_CUSTOM_OPTIONS", {L"REBOOT=R"}));
    EXPECT_EQ(c.GetCommonCustomOptions(), L"REBOOT=R");

    EXPECT_TRUE(c.ApplyOption(L"TARGET", {L"C:\\DOES\\NOT\\EXIST\\YET"}));
    EXPECT_EQ(c.GetTargetFolder(), L"C:\\DOES\\NOT\\EXIST\\YET");
    EXPECT_FALSE(c.ApplyOption(L"T", {L"C:\\BAD<NAME>|?"}));
    EXPECT_EQ(c.GetTargetFolder(), L"C:\\DOES\\NOT\\EXIST\\YET");
    EXPECT_TRUE(c.ApplyOption(L"T", {}));
    EXPECT_TRUE(c.GetTargetFolder().empty());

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
    TestFiles::CTempFolder place;
    TestFiles::WriteBytes(place / L"merge.icf", "x");
    ReadConfig read(kPackages);
    read.config.ReadMergeOption(L"setup /LANG=\"1\" /MERGE=\"" + place / L"missing.icf" + L"\" /MERGE=\"" +
                                place / L"merge.icf" + L"\"");
    EXPECT_FALSE(read.config.HasMergeFile()) << "only the first MERGE counts";

    ReadConfig second(kPackages);
    second.config.ReadMergeOption(L"setup /MERGE /MERGE=\"" + place / L"merge.icf" + L"\"");
    std::wstring path;
    EXPECT_TRUE(second.config.GetMergeFile(path));
    EXPECT_EQ(path, Icf::UpperCase(place / L"merge.icf"));
    EXPECT_TRUE(second.config.HasMergeFile());
}
