// The configuration's first fatal problem, with the line an author goes to:
// the decision from plain facts, then read from real files in every
// encoding and line-end form.
#include "config/ConfigurationProblem.h"
#include "config/IcfLineReader.h"
#include "tests/config/ConfigFixtures.h"

#include <gtest/gtest.h>

namespace
{
using Section = ConfigurationFacts::PackageSection;

// Returns an empty string when no problem was found. Otherwise it fixes the file name so that
// every expected message starts with the same relative path.
std::wstring Formatted(ConfigurationProblem problem)
{
    if (!problem.Found())
        return L"";
    problem.file = L"Installer\\Configuration.icf";
    return FormatConfigurationProblem(problem);
}
} // namespace

// FindConfigurationProblem decides from the gathered facts alone; no file is read here.
TEST(ConfigurationProblem, FromFacts)
{
    struct Case
    {
        const char* name;
        ConfigurationFacts facts;
        const wchar_t* expected;
    };
    // Section fields, as the rows use them: package number, line of the section header, whether
    // the package is third-party, and whether it has a product code.
    const Section main1{1, 5, false, true};
    const Section noCode2{2, 9, false, false};
    const Section thirdParty3{3, 12, true, false};
    const Case cases[] = {
        {"usable", {100, L"", true, 2, L"PKG1", {main1, thirdParty3}}, L""},
        {"no MAINPACKAGE: the first section is main", {100, L"", true, 0, L"", {main1}}, L""},
        {"empty file", {0, L"", false, 0, L"", {}}, L"Installer\\Configuration.icf: empty"},
        {"no text", {80, L"not UTF-8 or UTF-16", false, 0, L"", {}},
         L"Installer\\Configuration.icf: not UTF-8 or UTF-16"},
        {"text without packages", {80, L"", true, 0, L"", {}}, L"Installer\\Configuration.icf: no [PKGn] section"},
        {"odd bytes but sections: not an encoding problem", {80, L"not UTF-8 or UTF-16", true, 0, L"", {}},
         L"Installer\\Configuration.icf: no [PKGn] section"},
        {"MAINPACKAGE names nothing", {100, L"", true, 2, L"PKG9", {main1}},
         L"Installer\\Configuration.icf(2): MAINPACKAGE=PKG9 names no [PKG9] section"},
        {"MAINPACKAGE after its section", {100, L"", true, 7, L"PKG1", {main1}},
         L"Installer\\Configuration.icf(7): MAINPACKAGE=PKG1 comes after the [PKG1] section it names"},
        {"MAINPACKAGE not a reference", {100, L"", true, 2, L"pkg1", {main1}},
         L"Installer\\Configuration.icf(2): MAINPACKAGE=pkg1 is not a package reference such as PKG1"},
        {"a package without a product code",
         {100, L"", true, 2, L"PKG1", {main1, noCode2, thirdParty3}},
         L"Installer\\Configuration.icf(9): [PKG2] has no PRODUCTGUID (only a third-party package may go without)"},
        {"the lower line wins", {100, L"", true, 11, L"PKG7", {main1, noCode2}},
         L"Installer\\Configuration.icf(9): [PKG2] has no PRODUCTGUID (only a third-party package may go without)"},
        {"the lower line wins, the other way", {100, L"", true, 2, L"PKG7", {main1, noCode2}},
         L"Installer\\Configuration.icf(2): MAINPACKAGE=PKG7 names no [PKG7] section"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formatted(FindConfigurationProblem(c.facts)), c.expected) << c.name;
}

// Each text is read through ReadConfig with LF and with CR LF line ends, and through every form in
// kTextFileForms. Every read must report the same problem and line.
TEST(ConfigurationProblem, ReadFromFilesWithTheirLines)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        const wchar_t* expected;
    };
    const std::wstring general = L"// Example\n\n[GENERAL]\nLANGUAGES=2057\n";
    const std::wstring pkg1 = L"[PKG1]\nPACKAGENAME=Main.msi\nPRODUCTGUID={11111111-1111-1111-1111-111111111111}\n";
    const Case cases[] = {
        {"usable", general + L"MAINPACKAGE=PKG1\n" + pkg1, L""},
        {"MAINPACKAGE=PKG9 on line 5", general + L"MAINPACKAGE=PKG9\n" + pkg1,
         L"Installer\\Configuration.icf(5): MAINPACKAGE=PKG9 names no [PKG9] section"},
        {"the last MAINPACKAGE counts", general + L"MAINPACKAGE=PKG1\n\n\nMAINPACKAGE=PKG4\n" + pkg1,
         L"Installer\\Configuration.icf(8): MAINPACKAGE=PKG4 names no [PKG4] section"},
        {"a second package without PRODUCTGUID, its section on line 8",
         general + pkg1 + L"[PKG2]\nPACKAGENAME=Second.msi\n",
         L"Installer\\Configuration.icf(8): [PKG2] has no PRODUCTGUID (only a third-party package may go without)"},
        {"an empty PRODUCTGUID is none", general + L"[PKG1]\nPRODUCTGUID=\n",
         L"Installer\\Configuration.icf(5): [PKG1] has no PRODUCTGUID (only a third-party package may go without)"},
        {"a third-party program needs none",
         general + L"THIRDPARTYPACKAGES=PKG2\n" + pkg1 + L"[PKG2]\nPACKAGENAME=Tool.exe\n", L""},
        {"comments only", L"// nothing here\n", L"Installer\\Configuration.icf: no [PKGn] section"},
        {"a cut line keeps its number",
         general + L"HELPURL=" + std::wstring(300, L'x') + L"\nMAINPACKAGE=PKG3\n" + pkg1,
         L"Installer\\Configuration.icf(6): MAINPACKAGE=PKG3 names no [PKG3] section"},
    };
    for (const Case& c : cases)
    {
        for (bool crlf : {false, true})
        {
            ReadConfig read(c.text, crlf);
            EXPECT_EQ(Formatted(read.config.Problem()), c.expected) << c.name << (crlf ? " (CR LF)" : " (LF)");
        }
        for (const TextFileForm& form : kTextFileForms)
        {
            // Each encoding is read by its own extractor and configuration, with the encoded bytes
            // passed straight to ReadConfiguration.
            CPayloadExtractor extractor;
            CConfiguration config(extractor);
            config.ReadConfiguration(EncodedText(c.text, form.encoding, form.byteOrderMark));
            EXPECT_EQ(Formatted(config.Problem()), c.expected) << c.name << ", " << form.name;
        }
    }
}

TEST(ConfigurationProblem, FilesThatAreNoText)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const wchar_t* expected;
    };
    // "[PKG1]\n" in a Windows code page with an a-umlaut: not UTF-8, no NUL.
    const std::vector<std::uint8_t> codePage = {'[', 'P', 'K', 'G', '1', ']', '\n', 'N', 0xE4, '\n'};
    // The same bytes behind a UTF-8 byte-order mark get the more specific message that the mark is
    // wrong.
    std::vector<std::uint8_t> markedUtf8 = {0xEF, 0xBB, 0xBF};
    markedUtf8.insert(markedUtf8.end(), codePage.begin(), codePage.end());
    // Bytes that contain NUL are taken as UTF-16, so the binary row is no encoding problem and
    // fails only for lacking a package section.
    const Case cases[] = {
        {"empty", {}, L"Installer\\Configuration.icf: empty"},
        {"a code page", codePage, L"Installer\\Configuration.icf: not UTF-8 or UTF-16"},
        {"marked as UTF-8 but not", markedUtf8, L"Installer\\Configuration.icf: marked as UTF-8 but not UTF-8"},
        {"binary with NUL bytes", {0x89, 'P', 'N', 'G', 0, 0, 0, 13, 0xFF}, L"Installer\\Configuration.icf: no [PKGn] section"},
    };
    for (const Case& c : cases)
    {
        CPayloadExtractor extractor;
        CConfiguration config(extractor);
        config.ReadConfiguration(c.bytes);
        EXPECT_EQ(Formatted(config.Problem()), c.expected) << c.name;
    }
}

TEST(IcfLineReader, LineNumbersCountEveryLineEnd)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        std::vector<std::pair<std::wstring, size_t>> lines; // each line read with its number
    };
    const Case cases[] = {
        {"LF", L"a\nb\n", {{L"a", 1}, {L"b", 2}}},
        {"CR LF and empty lines", L"a\r\n\r\n\r\nb", {{L"a", 1}, {L"b", 4}}},
        {"CR LF and LF mixed", L"a\r\nb\nc", {{L"a", 1}, {L"b", 2}, {L"c", 3}}},
        {"empty lines first", L"\n\n\nx", {{L"x", 4}}},
        {"a cut line", L"abcde\nf", {{L"abcd", 1}, {L"e", 1}, {L"f", 2}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> bytes = EncodedText(c.text, TextFileEncoding::Utf8, false);
        CIcfLineReader reader(bytes.data(), bytes.size(), 4);
        // The number is 0 before any read. Blank lines are skipped but counted, CR LF counts as
        // one line end, and a last line without an end is still returned.
        EXPECT_EQ(reader.LineNumber(), 0u) << c.name;
        std::wstring line;
        for (const auto& expected : c.lines)
        {
            ASSERT_TRUE(reader.ReadLine(line)) << c.name;
            EXPECT_EQ(line, expected.first) << c.name;
            EXPECT_EQ(reader.LineNumber(), expected.second) << c.name << " " << ToUtf8(line);
        }
        EXPECT_FALSE(reader.ReadLine(line)) << c.name;
    }
}

TEST(IcfLineReader, AnUnreadLineKeepsItsNumber)
{
    const std::vector<std::uint8_t> bytes = EncodedText(L"a\n\nb\nc\n", TextFileEncoding::Utf8, false);
    CIcfLineReader reader(bytes.data(), bytes.size());
    std::wstring line;
    ASSERT_TRUE(reader.ReadLine(line));
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(reader.LineNumber(), 3u);
    reader.UnreadLine();
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, L"b");
    EXPECT_EQ(reader.LineNumber(), 3u);
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, L"c");
    EXPECT_EQ(reader.LineNumber(), 4u);
}

// WhyNotText returns an empty string for bytes that decode as text; otherwise it returns the same
// reason texts that appear in the problem messages above.
TEST(TextFileDecoder, WhyAFileIsNoText)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const wchar_t* expected;
    };
    // Empty input is no text problem. UTF-16 is recognised with or without a mark, while a lone
    // 0xFF and a code page's a-umlaut between ASCII letters are rejected.
    const Case cases[] = {
        {"empty", {}, L""},
        {"ASCII", {'1', '\t', 'x'}, L""},
        {"UTF-8 with mark", {0xEF, 0xBB, 0xBF, 0xC3, 0xA4}, L""},
        {"UTF-16 with mark", {0xFF, 0xFE, 'a', 0}, L""},
        {"UTF-16 without mark", {'a', 0, 'b', 0}, L""},
        {"marked UTF-8, cut sequence", {0xEF, 0xBB, 0xBF, 'a', 0xC3}, L"marked as UTF-8 but not UTF-8"},
        {"a code page's a-umlaut", {'a', 0xE4, 'b'}, L"not UTF-8 or UTF-16"},
        {"a lone 0xFF", {0xFF}, L"not UTF-8 or UTF-16"},
        {"bytes with NUL: read as UTF-16", {0xE4, 0, 0xE4}, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFileDecoder::WhyNotText(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
}
