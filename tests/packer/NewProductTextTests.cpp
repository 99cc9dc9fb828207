/*
 * Tests the text the packer writes for a new product. The generated configuration is read back
 * with CConfiguration and must give the same product, packages, font and licence names, and it
 * must be UTF-8 without a byte-order mark, with CRLF lines of at most 120 characters and a comment
 * above every key. It also tests how package folder names are made, how %PRODUCTNAME% is filled,
 * the RTF licence placeholder, each package's language text, the rejection of unusable names and
 * the table of language codes.
 */
#include "tools/packer/NewProductText.h"

#include "config/LanguageCodes.h"
#include "tests/config/ConfigFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// The first package has a product code, an upgrade code, a version and a name. The second has only
// a product code and a version, so it exercises the fallbacks: the folder name as title, and
// IfSameVersion uninstalling.
NewProductFacts TwoPackages()
{
    NewProductFacts product;
    product.productName = L"Acme Tool";
    product.manufacturer = L"Acme Ltd";
    product.languages = {1031, 2057};
    product.packages = {
        {L"Core", L"Core.msi",
         {L"{11111111-2222-3333-4444-555555555555}", L"{AAAAAAAA-2222-3333-4444-555555555555}", L"3.2.1", L"Acme Core"}},
        {L"Extras 2", L"extras.msi", {L"{66666666-2222-3333-4444-555555555555}", L"", L"1.0", L""}},
    };
    return product;
}

// Splits only on "\r\n", so a bare "\n" stays inside a line where the test can find it. A last
// line without CRLF fails the closing expectation: for "a\r\nb" the result is {"a"}, and from
// stops at 3, not at 4.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", from))
    {
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    EXPECT_EQ(from, text.size()) << "the text ends with a line end";
    return lines;
}
} // namespace

TEST(NewProductConfiguration, IsReadAsTheProductAndItsPackages)
{
    const std::string text = NewProductConfiguration(TwoPackages());
    CPayloadExtractor extractor;
    CConfiguration config(extractor);
    ASSERT_TRUE(config.ReadConfiguration(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));

    EXPECT_EQ(config.GetManufacturer(), L"Acme Ltd");
    EXPECT_EQ(config.General().languages, (std::vector<long>{1031, 2057}));
    EXPECT_EQ(config.GetDefaultLanguage(), 1031);
    std::wstring face, file;
    config.GetFont(face, file);
    EXPECT_EQ(face, L"DejaVu Sans");
    EXPECT_EQ(file, L"DejaVuSans.ttf");
    // The licence name is built as the setup would look for it, from prefix, language code and
    // format; for 1031 this gives Licence_ger.rtf.
    EXPECT_EQ(config.GetEulaFilePrefix() + GetLanguageCode(1031) + config.GetEulaFileFormat(), L"Licence_ger.rtf");

    ASSERT_EQ(config.GetPackageCount(), 2u);
    CPackage* core = nullptr;
    CPackage* extras = nullptr;
    ASSERT_TRUE(config.GetPackage(0, core) && config.GetPackage(1, extras));
    EXPECT_EQ(core->kind, PackageKind::Main);
    EXPECT_EQ(core->type, PackageType::Msi);
    EXPECT_EQ(core->packageName, L"Core.msi");
    EXPECT_EQ(core->directory, L"Core");
    EXPECT_EQ(core->version, L"3.2.1");
    EXPECT_EQ(core->productCode, L"{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(core->upgradeCode, L"{AAAAAAAA-2222-3333-4444-555555555555}");
    EXPECT_EQ(core->langFilePrefix, L"Core_");
    EXPECT_EQ(core->languages, (std::vector<long>{1031, 2057}));
    // Not an add-on: uninstalling the product removes it too.
    EXPECT_EQ(extras->kind, PackageKind::Standard);
    EXPECT_EQ(extras->directory, L"Extras 2");
    EXPECT_EQ(extras->packageName, L"extras.msi");
    EXPECT_EQ(extras->upgradeCode, L"");
    // Without an upgrade code only this very version can be found installed.
    EXPECT_EQ(extras->uninstallMode, UninstallMode::IfSameVersion);

    NewProductFacts upgradable = TwoPackages();
    // Changes nothing but the second package's upgrade code, to show that the uninstall mode
    // follows from it.
    upgradable.packages[1].facts.upgradeCode = L"{BBBBBBBB-2222-3333-4444-555555555555}";
    const std::string second = NewProductConfiguration(upgradable);
    CConfiguration again(extractor);
    ASSERT_TRUE(again.ReadConfiguration(reinterpret_cast<const std::uint8_t*>(second.data()), second.size()));
    ASSERT_TRUE(again.GetPackage(1, extras));
    EXPECT_EQ(extras->uninstallMode, UninstallMode::Always);
}

TEST(NewProductConfiguration, IsCommentedUtf8WithShortCrLfLines)
{
    NewProductFacts product = TwoPackages();
    product.productName = L"Ästhetik Tool";
    const std::string text = NewProductConfiguration(product);
    ASSERT_GE(text.size(), 3u);
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
    // The name's Ä is expected as UTF-8 bytes in a comment line that names the product.
    EXPECT_NE(text.find("// \xC3\x84sthetik Tool"), std::string::npos) << "UTF-8";

    const std::vector<std::string> lines = Lines(text);
    std::size_t keys = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        EXPECT_LE(line.size(), 120u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // Blank lines, section headers and comment lines are skipped; every other line counts as a
        // key and must hold '=' and follow a "// " line.
        if (line.empty() || line[0] == '[' || line.rfind("//", 0) == 0)
            continue;
        ++keys;
        ASSERT_NE(line.find('='), std::string::npos) << line;
        // A key on the first line would have no line above it, so the lookup at i - 1 is guarded
        // first.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(lines[i - 1].rfind("// ", 0), 0u) << "no comment above " << line;
    }
    // At least 25 keys, so the comment rule is checked over a filled configuration rather than a
    // near-empty one.
    EXPECT_GE(keys, 25u);
}

TEST(NewProductText, PackageFolderNamesAreSafeAndDistinct)
{
    // Characters such as : * ? " < > | and % become '_', and trailing dots and spaces are dropped.
    // A name left empty becomes "Package", names equal but for case get " 2" and " 3" in turn, and
    // non-ASCII letters are kept.
    const struct
    {
        std::vector<std::wstring> stems;
        std::vector<std::wstring> folders;
    } cases[] = {
        {{L"Core"}, {L"Core"}},
        {{L"a:b*c?d\"e<f>g|h%i"}, {L"a_b_c_d_e_f_g_h_i"}},
        {{L"trailing. . "}, {L"trailing"}},
        {{L"..."}, {L"Package"}},
        {{L"Core", L"core", L"CORE"}, {L"Core", L"core 2", L"CORE 3"}},
        {{L"Ünïcode Tool"}, {L"Ünïcode Tool"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackageFolderNames(c.stems), c.folders);
}

TEST(NewProductText, ProductNameFillsTheToken)
{
    // Every %PRODUCTNAME% is replaced by the name in UTF-8, while other %...% words, an unclosed
    // token and an empty text stay as they are.
    const struct
    {
        const char* text;
        const char* filled;
    } cases[] = {
        {"40000\t%PRODUCTNAME%\n", "40000\tAcme \xC3\x9C\n"},
        {"Repair %PRODUCTNAME%. Remove %PRODUCTNAME%.", "Repair Acme \xC3\x9C. Remove Acme \xC3\x9C."},
        {"Click %here% to read", "Click %here% to read"},
        {"%PRODUCTNAME", "%PRODUCTNAME"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillProductName(c.text, L"Acme \u00DC"), c.filled);
}

TEST(NewProductText, LicencePlaceholderIsRtfThatNamesTheProduct)
{
    const std::string rtf = LicencePlaceholder(L"Acme {Pro} \\ \u00C4");
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("Acme \\{Pro\\} \\\\ \\u196?"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("Replace this file"), std::string::npos);
    // Counts group depth while skipping the character after each backslash, so unbalanced braces
    // show as a negative depth or a non-zero end.
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i)
    {
        if (rtf[i] == '\\')
            ++i; // an escaped brace does not count
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}')
        {
            ASSERT_GE(--depth, 0);
        }
    }
    EXPECT_EQ(depth, 0);
    EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST(NewProductText, PackageTextNamesThePackage)
{
    NewProductFacts product = TwoPackages();
    // Text 1 carries the package's title, here the MSI's product name Acme Core.
    EXPECT_NE(PackageLanguageText(product.packages[0], 1031).find("\r\n1\tAcme Core\r\n"), std::string::npos);
    // A package without a ProductName shows its folder's name.
    EXPECT_NE(PackageLanguageText(product.packages[1], 2057).find("\r\n1\tExtras 2\r\n"), std::string::npos);
}

TEST(NewProductText, NamesThatCannotBeUsed)
{
    // Empty, blank and control-character names are unusable for both kinds, while a backslash is
    // rejected only in a manufacturer name.
    const struct
    {
        const wchar_t* name;
        bool isManufacturer;
        bool usable;
    } cases[] = {
        {L"Acme Tool", false, true},        {L"", false, false},          {L"   ", true, false},
        {L"Two\nlines", false, false},      {L"Tab\there", true, false},  {L"Acme\\Sub", true, false},
        {L"Acme\\Sub", false, true},        {L"Ünïcode GmbH", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameProblem(c.name, c.isManufacturer).empty(), c.usable) << static_cast<int>(c.isManufacturer);
}

TEST(LanguageCodes, EveryKnownLanguageHasACode)
{
    // Forty known languages are expected, each with a code; 1 is no language and gets an empty
    // code.
    const std::vector<LANGID> known = KnownLanguages();
    EXPECT_EQ(known.size(), 40u);
    for (const LANGID language : known)
        EXPECT_FALSE(GetLanguageCode(language).empty()) << language;
    EXPECT_EQ(GetLanguageCode(2057), L"eng");
    EXPECT_EQ(GetLanguageCode(1031), L"ger");
    EXPECT_EQ(GetLanguageCode(1025), L"ara");
    EXPECT_EQ(GetLanguageCode(1), L"");
}
