/*
 * Exercises CResources and its helpers from the outside. The ResourcesTest fixture writes a setup
 * whose payload holds a skin table, PNG images and language files, opens it with a
 * CPayloadExtractor and gives that extractor to a CResources, so each test reads through the same
 * extraction path the setup uses. Other tests build text tables straight from UTF-16 bytes via
 * Utf16File and TableOf to check line parsing, the language-then-English-then-built-in fallback
 * and the report of missing texts. Later groups cover language choice through CLanguageSelector
 * and ChooseLanguage, font choice, and the messages start-up gives for an unusable page
 * background. Several tests place plain files beside a two-byte "MZ" setup with no payload, so the
 * files are read from disk instead.
 */
#include "resources/Resources.h"

#include "app/LanguageSelection.h"
#include "config/Configuration.h"
#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"
#include "resources/BuiltInTexts.h"
#include "resources/Fonts.h"
#include "resources/TextFallback.h"
#include "tests/config/ConfigFixtures.h"
#include "tests/resources/PngFixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace TestFiles;

namespace
{
// Writes UTF-16 little-endian by hand: each wchar_t becomes its low byte, then its high byte,
// after an optional FF FE byte-order mark. Only bits 0 to 15 of each character reach the output,
// so a character beyond U+FFFF must be passed as its two surrogates. An empty text gives just the
// mark, or an empty string when byteOrderMark is false.
std::string Utf16File(const std::wstring& text, bool byteOrderMark = true)
{
    std::string bytes = byteOrderMark ? std::string("\xFF\xFE", 2) : std::string();
    for (wchar_t c : text)
    {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// A 2 by 2, 8-bit RGB image whose four pixels are all (255, 0, 0), given as twelve sample bytes.
// Tests compare widths against 2 and drawn pixels against RGB(255, 0, 0).
std::string RedPng() { return EncodePng({2, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0}}); }

// A setup whose payload holds a skin table, a few images, language files
// and a package with its own texts.
class ResourcesTest : public testing::Test
{
protected:
    // Each skin line probes one rule checked in ImageTableAndLazyDecoding. 701 appears twice, so
    // the first line must win. 711 names an empty file, 765 is commented out, 730 is indented and
    // 740 starts with a quote, so none of them counts. 760 and 761 point at a truncated PNG and at
    // a file the payload lacks. That leaves five entries: 701, 823, 710, 760 and 761. The icon is
    // stored as ".PNG" so lookup has to ignore case.
    void SetUp() override
    {
        WriteSetupFile(place / L"Setup.exe",
                       {
                           {"Installer/Graphic/Skin.icf",
                            Utf16File(L"// the image table\r\n"
                                      L"701\tapplication_icon.png\r\n"
                                      L"823 \tdropdown_begin_down.png\t\r\n"
                                      L"710\t\"button quoted.png\"\r\n"
                                      L"711\t\"\"\r\n"
                                      L"//765\tsplash.png\r\n"
                                      L"  730\tindented.png\r\n"
                                      L"\"740\tquoted-first.png\r\n"
                                      L"701\tsecond-wins-not.png\r\n"
                                      L"760\tbroken.png\r\n"
                                      L"761\tmissing.png\r\n")},
                           {"Installer/Graphic/application_icon.PNG", RedPng()},
                           {"Installer/Graphic/broken.png", RedPng().substr(0, 40)},
                           {"Installer/Language/Installer_eng.txt",
                            Utf16File(L"//////////\r\n40000\tVarda Orbilink\r\n\t// indented comment\r\n"
                                      L"20269 \"Operation cancelled.\"\r\n40018\tsay \"hi\" now\"\"\"\r\n"
                                      L"20146\tEnglish (UK)\r\n")},
                           {"Installer/Language/Installer_ger.txt", Utf16File(L"40000\tVarda Orbilink DE\r\n")},
                           {"Installer/Language/Installer_none.txt", Utf16File(L"// only comments\r\n")},
                           {"Packages/Tools/Language/Tools_2057.txt", Utf16File(L"1\tTools (English)\r\n")},
                           {"Packages/Tools/Language/Tools_1036.txt", Utf16File(L"1\tOutils\r\n")},
                           {"Packages/Tools/Graphic/tools.png", RedPng(), false, 1},
                       });
        // A fatal failure in SetUp stops the test before its body runs, so no test works on an
        // unopened payload.
        ASSERT_EQ(extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
        // The cache folder is where extracted files land; LanguageSelectionAndPackageTexts expects
        // the licence folder under GetDestination().
        extractor.SetDestination(place / L"cache");
    }

    CTempFolder place;
    CPayloadExtractor extractor;
    // Declared after extractor because it keeps a pointer to it. Members are destroyed in reverse
    // order, so resources goes first, then extractor, then the temporary folder.
    CResources resources{&extractor};
};
} // namespace

TEST(EntryLines, Rules)
{
    struct Case
    {
        const wchar_t* line;
        bool entry;
        long id;
        const wchar_t* text;
    };
    // Traces EntryLine::Parse. A line is a number, then a tab or a space, then the text. Trailing
    // tabs and spaces go, and so do enclosing and trailing quotes, while inner quotes stay. An
    // empty quoted text is no entry. A line starting with "//", a space or a quote is rejected,
    // and so is a line with a number and nothing after it. An ID too large for long is clamped to
    // 2147483647 rather than rejected.
    const Case cases[] = {
        {L"823 \tdropdown_begin_down.png", true, 823, L"dropdown_begin_down.png"},
        {L"823\tname.png\t", true, 823, L"name.png"},
        {L"710\t\"name.png\"", true, 710, L"name.png"},
        {L"710\t\"\"", false, 0, L""},
        {L"20269 \"Operation cancelled.\"", true, 20269, L"Operation cancelled."},
        {L"1\tsay \"hi\" now\"\"\" \t\"", true, 1, L"say \"hi\" now"},
        {L"//700\talertbox.png", false, 0, L""},
        {L" 700\tindented.png", false, 0, L""},
        {L"\"700\tquoted.png", false, 0, L""},
        {L"700", false, 0, L""},
        {L"99999999999\tbig", true, 2147483647, L"big"},
    };
    for (const Case& c : cases)
    {
        // id and text are compared only when the case expects an entry, so the outputs of a
        // rejected line are never checked.
        long id = 0;
        std::wstring text;
        // Printing the line makes a failing case name itself in the output.
        EXPECT_EQ(EntryLine::Parse(c.line, id, text), c.entry) << testing::PrintToString(std::wstring(c.line));
        if (c.entry)
        {
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(text, c.text);
        }
    }
    // A UTF-16 file without a byte-order mark is read from its first character.
    CTextTable table;
    // No mark: the first two bytes are the character "1" and must not be skipped.
    const std::string noMark = Utf16File(L"12\tfirst\r\n13\tsecond\r\n", false);
    table.Parse(reinterpret_cast<const std::uint8_t*>(noMark.data()), noMark.size(), CTextTable::kLanguageLineLength);
    // If the parser had skipped two bytes as a mark, "12\tfirst" would read as "2\tfirst" and
    // entry 2 would exist. Its absence, together with 12 being found, shows parsing began at the
    // first character.
    EXPECT_EQ(table.Find(2), nullptr);
    ASSERT_NE(table.Find(12), nullptr);
    EXPECT_EQ(*table.Find(12), L"first");
}

TEST(TextFiles, TheSkinTableAndTheLanguageFilesReadTheSameInEveryEncoding)
{
    const std::wstring skin = L"// the image table\r\n701\tapplication_icon.png\r\n710\t\"b\u00FCtton.png\"\r\n";
    // The texts carry non-ASCII letters, a euro sign and a character outside the Basic
    // Multilingual Plane written as a surrogate pair, so every encoding must round-trip more than
    // ASCII.
    const std::wstring language = L"// texts\r\n40000\tVarda Orbilink \u00C4\u20AC\xD83D\xDE00\r\n"
                                  L"20269 \"Operation cancelled.\"\r\n20146\tEnglish (UK)\r\n";
    const std::wstring package = L"1\tOutils \u00E9\r\n";
    // kTextFileForms lists every supported encoding, each with and without a byte-order mark. The
    // same three files are rewritten in a fresh folder for each form.
    for (const TextFileForm& form : kTextFileForms)
    {
        CTempFolder place;
        const auto write = [&](const std::wstring& relative, const std::wstring& text) {
            const std::vector<std::uint8_t> bytes = EncodedText(text, form.encoding, form.byteOrderMark);
            WriteBytes(place / relative, std::string(bytes.begin(), bytes.end()));
        };
        write(L"Installer\\Graphic\\Skin.icf", skin);
        write(L"Installer\\Language\\Installer_eng.txt", language);
        write(L"Packages\\Tools\\Language\\Tools_1036.txt", package);
        // A bare "MZ" holds no archive, so CResources reads these files from disk under the
        // setup's folder. The result of OpenPayloadFrom is deliberately left unchecked here.
        WriteBytes(place / L"Setup.exe", "MZ");
        CPayloadExtractor extractor;
        extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr);
        CResources resources(&extractor);

        ASSERT_EQ(resources.LoadSkin(), ResourceResult::Success) << form.name;
        // Both skin lines count: the comment line is not an entry.
        EXPECT_EQ(resources.ImageCount(), 2u) << form.name;
        EXPECT_EQ(resources.ImageFileName(701), L"application_icon.png") << form.name;
        EXPECT_EQ(resources.ImageFileName(710), L"b\u00FCtton.png") << form.name;

        ASSERT_EQ(resources.LoadLanguage(L"Installer_eng.txt"), ResourceResult::Success) << form.name;
        std::wstring text;
        resources.GetText(40000, text);
        EXPECT_EQ(text, L"Varda Orbilink \u00C4\u20AC\xD83D\xDE00") << form.name;
        resources.GetText(20269, text);
        EXPECT_EQ(text, L"Operation cancelled.") << form.name;
        // The name for 2057 comes from text 20146 of the loaded file, as in the fixture.
        resources.GetLanguageName(2057, text);
        EXPECT_EQ(text, L"English (UK)") << form.name;

        // The package's directory and prefix locate Packages\Tools\Language\Tools_1036.txt for
        // language 1036.
        ReadConfig read(L"[PKG1]\nPACKAGENAME=tools.msi\nPACKAGEDIRECTORY=Tools\nLANGFILEPREFIX=Tools_\n");
        ASSERT_EQ(resources.LoadPackageTextFile(read.Package(0), 1036, L"Tools", L"Tools_"), ResourceResult::Success)
            << form.name;
        resources.GetPackageText(read.Package(0), 1, text);
        EXPECT_EQ(text, L"Outils \u00E9") << form.name;
    }
}

TEST(TextFiles, ALanguageFileMarkedAsUtf8ThatIsNotHasNoEntries)
{
    CTempFolder place;
    // The file starts with the UTF-8 mark, but the byte after "Varda " is a lead byte followed by
    // "(", which is not a continuation byte. The whole file is rejected, although its first part
    // would parse.
    WriteBytes(place / L"Installer\\Language\\Installer_eng.txt", "\xEF\xBB\xBF" "40000\tVarda \xC3(\r\n");
    WriteBytes(place / L"Setup.exe", "MZ");
    CPayloadExtractor extractor;
    extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr);
    CResources resources(&extractor);
    EXPECT_EQ(resources.LoadLanguage(L"Installer_eng.txt"), ResourceResult::NoEntries);
}

TEST_F(ResourcesTest, ImageTableAndLazyDecoding)
{
    ASSERT_EQ(resources.LoadSkin(), ResourceResult::Success);
    EXPECT_EQ(resources.ImageCount(), 5u) << "711 names no file";
    EXPECT_EQ(resources.ImageFileName(701), L"application_icon.png") << "the first line of an ID wins";
    EXPECT_EQ(resources.ImageFileName(823), L"dropdown_begin_down.png");
    EXPECT_EQ(resources.ImageFileName(710), L"button quoted.png");
    EXPECT_EQ(resources.ImageFileName(711), L"");
    EXPECT_EQ(resources.ImageFileName(730), L"");

    // A sentinel that is never dereferenced: it shows whether GetImage writes the out-pointer for
    // an ID the table does not know.
    CSkinImage* image = reinterpret_cast<CSkinImage*>(0x1);
    EXPECT_EQ(resources.GetImage(999, &image), ResourceResult::Success) << "an unknown ID is no error";
    EXPECT_EQ(image, reinterpret_cast<CSkinImage*>(0x1)) << "and leaves the pointer alone";

    image = nullptr;
    // The table says application_icon.png while the payload stores application_icon.PNG.
    ASSERT_EQ(resources.GetImage(701, &image), ResourceResult::Success) << "names match case-insensitively";
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(CSkinImage::ColourPlane), 2);
    CSkinImage* again = nullptr;
    resources.GetImage(701, &again);
    // The second request returns the pointer kept from the first decode.
    EXPECT_EQ(again, image) << "decoded once, kept";

    image = nullptr;
    // A failed decode is reported once as NotLoaded. After that, the entry holds an empty image of
    // width 0, which later calls return with Success.
    EXPECT_EQ(resources.GetImage(760, &image), ResourceResult::NotLoaded) << "a truncated PNG";
    EXPECT_EQ(resources.GetImage(760, &image), ResourceResult::Success) << "later requests get the empty image";
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(CSkinImage::ColourPlane), 0);
    image = nullptr;
    // A file absent from the payload leaves the out-pointer null.
    EXPECT_EQ(resources.GetImage(761, &image), ResourceResult::NotLoaded) << "not in the payload";
    EXPECT_EQ(image, nullptr);
}

// The colour of an image's pixel as it is drawn (its colour plane).
COLORREF ColourAt(const CSkinImage& image, int x, int y)
{
    // Selects the colour-plane bitmap into a memory DC and reads one pixel. GetPixel gives
    // CLR_INVALID for a point outside the bitmap.
    CMemoryDC dc;
    CSelectObject select(dc.Get(), image.GetBitmap(CSkinImage::ColourPlane));
    return ::GetPixel(dc.Get(), x, y);
}

TEST_F(ResourcesTest, AThemeChangeRedrawsTheLoadedImagesInPlace)
{
    ASSERT_EQ(resources.LoadSkin(), ResourceResult::Success);
    CSkinImage* icon = nullptr;
    ASSERT_EQ(resources.GetImage(701, &icon), ResourceResult::Success);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(ColourAt(*icon, 1, 1), RGB(255, 0, 0));
    EXPECT_FALSE(icon->HasMask());

    // SetHighContrast returns true only when the drawing really changes. Afterwards the
    // already-loaded image objects are redrawn, not replaced.
    EXPECT_TRUE(resources.SetHighContrast(true));
    CSkinImage* again = nullptr;
    resources.GetImage(701, &again);
    EXPECT_EQ(again, icon) << "the same object, which windows keep pointers to";
    EXPECT_EQ(icon->GetWidth(CSkinImage::ColourPlane), 2) << "at the skin's size";
    EXPECT_TRUE(icon->HasMask()) << "the application icon is decoration: left out";
    // In high contrast the masked decoration shows the system window colour instead of the skin's
    // red.
    EXPECT_EQ(ColourAt(*icon, 1, 1), ::GetSysColor(COLOR_WINDOW));
    EXPECT_FALSE(resources.SetHighContrast(true)) << "the same theme in the same colours changes nothing";

    EXPECT_TRUE(resources.SetHighContrast(false));
    EXPECT_EQ(ColourAt(*icon, 1, 1), RGB(255, 0, 0)) << "the skin's own pixels again";
    EXPECT_FALSE(icon->HasMask());
    EXPECT_FALSE(resources.SetHighContrast(false));
}

TEST_F(ResourcesTest, PackageImagesAreCachedByPath)
{
    CPayloadExtractor noPayload;
    CResources withoutSkin(&noPayload);
    // An extractor that never opened a setup has no skin table to give.
    EXPECT_EQ(withoutSkin.LoadSkin(), ResourceResult::FileNotRead);

    CSkinImage* image = nullptr;
    // Package images are looked up by directory and file name in the package's Graphic folder. A
    // second request for the same path returns the cached object.
    ASSERT_EQ(resources.GetPackageImage(L"Tools", L"tools.png", &image), ResourceResult::Success);
    ASSERT_NE(image, nullptr);
    CSkinImage* cached = nullptr;
    resources.GetPackageImage(L"Tools", L"tools.png", &cached);
    EXPECT_EQ(cached, image);
    image = nullptr;
    EXPECT_EQ(resources.GetPackageImage(L"Tools", L"none.png", &image), ResourceResult::NotLoaded);
    // An empty directory is rejected outright with InvalidArguments rather than searched for.
    EXPECT_EQ(resources.GetPackageImage(L"", L"tools.png", &image), ResourceResult::InvalidArguments);
    EXPECT_EQ(image, nullptr) << "the generic image 818 is not in this table";
}

TEST_F(ResourcesTest, LanguageTexts)
{
    std::wstring text = L"untouched";
    // Before any language file is loaded, every lookup answers NoTable.
    EXPECT_EQ(resources.GetText(40000, text), ResourceResult::NoTable);
    EXPECT_EQ(resources.LoadLanguage(L"Installer_xxx.txt"), ResourceResult::FileNotRead);
    ASSERT_EQ(resources.LoadLanguage(L"Installer_eng.txt"), ResourceResult::Success);
    ASSERT_EQ(resources.GetText(40000, text), ResourceResult::Success);
    EXPECT_EQ(text, L"Varda Orbilink");
    ASSERT_EQ(resources.GetText(20269, text), ResourceResult::Success);
    EXPECT_EQ(text, L"Operation cancelled.");
    ASSERT_EQ(resources.GetText(40018, text), ResourceResult::Success);
    EXPECT_EQ(text, L"say \"hi\" now") << "trailing quotes go, inner ones stay";
    EXPECT_EQ(resources.GetText(12345, text), ResourceResult::IdNotFound);
    EXPECT_EQ(text, L"say \"hi\" now") << "a missing ID leaves the buffer";

    std::wstring name;
    resources.GetLanguageName(2057, name);
    EXPECT_EQ(name, L"English (UK)");
    // A language whose name has no text anywhere comes back as its number in decimal.
    resources.GetLanguageName(1081, name);
    EXPECT_EQ(name, L"1081");
    resources.GetLanguageName(1031, name);
    EXPECT_EQ(name, L"German") << "the file lacks the name's text: the built-in English one stands in";

    // Reloading the current file and then switching files both succeed. The German file's 40000
    // then replaces the English one.
    EXPECT_EQ(resources.LoadLanguage(L"Installer_eng.txt"), ResourceResult::Success);
    EXPECT_EQ(resources.LoadLanguage(L"Installer_ger.txt"), ResourceResult::Success);
    resources.GetText(40000, text);
    EXPECT_EQ(text, L"Varda Orbilink DE");
    // A file with no entries does not leave the previous table in place: afterwards lookups answer
    // NoTable and no file counts as loaded.
    EXPECT_EQ(resources.LoadLanguage(L"Installer_none.txt"), ResourceResult::NoEntries);
    EXPECT_EQ(resources.GetText(40000, text), ResourceResult::NoTable);
    EXPECT_EQ(resources.LoadedLanguageFile(), L"");
}

namespace
{
// Builds a table from lines written as UTF-16 with a byte-order mark, parsed with the same line
// limit as the language files.
CTextTable TableOf(const std::wstring& lines)
{
    CTextTable table;
    const std::string bytes = Utf16File(lines);
    table.Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), CTextTable::kLanguageLineLength);
    return table;
}
} // namespace

TEST(TextFallback, TheFirstTableThatHoldsTheNumberWins)
{
    // German's 4 is an empty quoted text, which is not an entry, so 4 must come from English.
    const CTextTable german = TableOf(L"1\tTitel\r\n4\t\"\"\r\n");
    const CTextTable english = TableOf(L"1\tTitle\r\n2\tAccept %here%\r\n4\tLink\r\n");
    const CTextTable builtIn = TableOf(L"1\tBuilt-in title\r\n2\tBuilt-in accept\r\n3\tBuilt-in %s\r\n4\tBuilt-in link\r\n");
    struct Case
    {
        long id;
        bool withEnglish;
        TextSource source;
        const wchar_t* text;
    };
    // Fallback order: the chosen language, then the English file if one is given, then the
    // built-in texts. When none holds the ID, the result is TextSource::None with a null text.
    const Case cases[] = {
        {1, true, TextSource::Language, L"Titel"},
        {2, true, TextSource::English, L"Accept %here%"},
        {3, true, TextSource::BuiltIn, L"Built-in %s"},                    // missing in English too
        {4, true, TextSource::English, L"Link"},                           // an empty text is no text
        {2, false, TextSource::BuiltIn, L"Built-in accept"},               // no English file
        {5, true, TextSource::None, nullptr},                              // nobody has it
    };
    for (const Case& c : cases)
    {
        // Passing nullptr for English models a payload without an English file, which skips
        // straight to the built-in texts.
        const ResolvedText resolved = ResolveText(c.id, german, c.withEnglish ? &english : nullptr, builtIn);
        EXPECT_EQ(resolved.source, c.source) << c.id;
        if (c.text)
        {
            ASSERT_NE(resolved.text, nullptr) << c.id;
            EXPECT_EQ(*resolved.text, c.text) << c.id;
        }
        else
            EXPECT_EQ(resolved.text, nullptr) << c.id;
    }
}

TEST(TextFallback, MissingNumbersAndTheirLogLine)
{
    const CTextTable builtIn = TableOf(L"40000\tName\r\n40010\tTitle\r\n40018\tAccept\r\n40024\tLink\r\n");
    struct Case
    {
        const wchar_t* language;
        std::vector<long> missing;
        const wchar_t* line;
    };
    // MissingTextIds lists, in ascending order, the built-in IDs that the language table lacks. An
    // ID only the language has, such as 99, is ignored. An empty quoted text counts as missing.
    // The log line says "text" for one ID and "texts" with a comma list for several. An empty list
    // gives an empty line.
    const Case cases[] = {
        {L"40000\tN\r\n40010\tT\r\n40018\tA\r\n40024\tL\r\n", {}, L""},
        {L"40000\tN\r\n40010\tT\r\n40024\tL\r\n99\textra\r\n", {40018}, L"Language 1031: text 40018 missing; English used"},
        {L"40000\tN\r\n40018\t\"\"\r\n", {40010, 40018, 40024},
         L"Language 1031: texts 40010, 40018, 40024 missing; English used"},
    };
    for (const Case& c : cases)
    {
        const std::vector<long> missing = MissingTextIds(TableOf(c.language), builtIn);
        EXPECT_EQ(missing, c.missing) << testing::PrintToString(std::wstring(c.language));
        EXPECT_EQ(MissingTextsLogLine(1031, missing), c.line);
    }
}

TEST(TextFallback, TheBuiltInTextsAreTheSampleEnglishFile)
{
    // The embedded bytes are the sample's English file: its product name,
    // the accept sentence with its link word, placeholders kept as written.
    const CTextTable& builtIn = BuiltInTexts();
    // At least 100 texts are embedded. The spot checks below show that placeholders such as
    // %here%, %d and %s survive parsing unchanged.
    EXPECT_GE(builtIn.Size(), 100u);
    const struct
    {
        long id;
        const wchar_t* text;
    } expected[] = {
        {40000, L"Varda Orbilink"},
        {40010, L"End-User Licence Agreement"},
        {40018, L"I accept the terms and conditions. Click %here% to see the terms and conditions."},
        {40024, L"Read the terms and conditions"},
        {40113, L"Time remaining %d seconds."},
        {20151, L"German"},
    };
    for (const auto& e : expected)
    {
        ASSERT_NE(builtIn.Find(e.id), nullptr) << e.id;
        EXPECT_EQ(*builtIn.Find(e.id), e.text) << e.id;
    }
}

// A payload whose German file lacks the title, the accept sentence and the
// link's tooltip, and whose own English file lacks the tooltip too. (A
// process opens one payload at a time: this test has its own.)
TEST(TextFallback, AGermanFileWithGapsFallsBackToTheEnglishFileThenTheBuiltInTexts)
{
    CTempFolder place;
    // German holds 40000 and 40012. The payload's English file holds 40000, 40010 and 40018. So
    // 40012 comes from German, 40010 and 40018 from the English file, and 40024 from the built-in
    // texts.
    WriteSetupFile(place / L"Gaps.exe",
                   {
                       {"Installer/Language/Installer_ger.txt", Utf16File(L"40000\tVarda Orbilink\r\n40012\tWillkommen\r\n")},
                       {"Installer/Language/Installer_eng.txt",
                        Utf16File(L"40000\tOwn Product\r\n40010\tOwn title for %s\r\n40018\tOwn: click %here%\r\n")},
                   });
    CPayloadExtractor gaps;
    ASSERT_EQ(gaps.OpenPayloadFrom(place / L"Gaps.exe", nullptr), PayloadResult::Success);
    CResources texts(&gaps);
    // Loading only the German file is enough: the English file of the same payload is consulted
    // for German's gaps without a separate load.
    ASSERT_EQ(texts.LoadLanguage(L"Installer_ger.txt"), ResourceResult::Success);
    struct Case
    {
        long id;
        const wchar_t* text;
    };
    const Case cases[] = {
        {40012, L"Willkommen"},
        {40010, L"Own title for %s"},
        {40018, L"Own: click %here%"},
        {40024, L"Read the terms and conditions"},
    };
    for (const Case& c : cases)
    {
        std::wstring text;
        ASSERT_EQ(texts.GetText(c.id, text), ResourceResult::Success) << c.id;
        EXPECT_EQ(text, c.text) << c.id;
    }
    // MissingTexts is measured against the loaded file alone, not against the English file. Every
    // built-in ID except 40000 and 40012 is listed, including those English supplies.
    const std::vector<long> missing = texts.MissingTexts();
    EXPECT_EQ(std::count(missing.begin(), missing.end(), 40010), 1);
    EXPECT_EQ(std::count(missing.begin(), missing.end(), 40018), 1);
    EXPECT_EQ(std::count(missing.begin(), missing.end(), 40024), 1);
    EXPECT_EQ(std::count(missing.begin(), missing.end(), 40012), 0);
    EXPECT_EQ(missing.size(), BuiltInTexts().Size() - 2) << "all but the two numbers the file holds";

    // The English file chosen itself: its gaps come from the built-in texts.
    ASSERT_EQ(texts.LoadLanguage(L"Installer_eng.txt"), ResourceResult::Success);
    std::wstring text;
    ASSERT_EQ(texts.GetText(40012, text), ResourceResult::Success);
    EXPECT_EQ(text, L"Welcome to Varda Orbilink installation");
    EXPECT_EQ(texts.MissingTexts().size(), BuiltInTexts().Size() - 3);
}

TEST_F(ResourcesTest, LoadingTheSameLanguageTwiceReadsTheFileOnce)
{
    // Without a payload the file comes from disk, where the test can change it.
    WriteBytes(place / L"plain\\Installer\\Language\\Installer_eng.txt", Utf16File(L"1\tfirst\r\n"));
    WriteBytes(place / L"plain\\Setup.exe", "MZ");
    CPayloadExtractor plain;
    plain.OpenPayloadFrom(place / L"plain\\Setup.exe", nullptr);
    CResources fromDisk(&plain);
    ASSERT_EQ(fromDisk.LoadLanguage(L"Installer_eng.txt"), ResourceResult::Success);
    WriteBytes(place / L"plain\\Installer\\Language\\Installer_eng.txt", Utf16File(L"1\tsecond\r\n"));
    ASSERT_EQ(fromDisk.LoadLanguage(L"Installer_eng.txt"), ResourceResult::Success);
    std::wstring text;
    fromDisk.GetText(1, text);
    // The second LoadLanguage with the same name kept the first table: the text is still "first".
    EXPECT_EQ(text, L"first");
}

TEST_F(ResourcesTest, LanguageSelectionAndPackageTexts)
{
    // LANGUAGES offers 1031 and 2057. The package has files only for 2057 and 1036, while
    // PKGLANGUAGES names 1036.
    ReadConfig read(L"[GENERAL]\nLANGUAGES=1031,2057\nEULAFILEPREFIX=Eula_\nEULAFILEFORMAT=rtf\n"
                    L"[PKG1]\nPACKAGENAME=tools.msi\nPACKAGEDIRECTORY=Tools\nLANGFILEPREFIX=Tools_\nPKGLANGUAGES=1036\n");
    ASSERT_EQ(resources.LoadLanguage(L"Installer_eng.txt"), ResourceResult::Success);
    CLanguageSelector selector(read.config, resources, extractor);
    LANGID system = 1031;
    // The lambda captures system by reference, so setting system later changes what the selector
    // sees on later calls.
    selector.SetSystemLanguageSource([&system] { return system; });
    EXPECT_EQ(selector.SelectLanguage(2), 1031);
    // The first SelectLanguage result is kept, so a second call does not choose again.
    EXPECT_EQ(selector.SelectLanguage(2), 1031) << "chosen once";

    // The package has no German file: the chain falls back to 2057.
    const CPackage& package = *read.Package(0);
    std::wstring name;
    // There is no Tools_1031.txt, so the package text comes from the 2057 file.
    selector.FetchPackageText(package, 1, name);
    EXPECT_EQ(name, L"Tools (English)");
    std::wstring french;
    // PreparePackageText returns the language whose file supplied the text. The requested 1036
    // file exists, so 1036 comes back.
    EXPECT_EQ(selector.PreparePackageText(package, 1036, 1, french), 1036);
    EXPECT_EQ(french, L"Outils");
    system = 1036;
    std::wstring viaSystem;
    // 1041 has no file, so the next step is the system language, now 1036.
    EXPECT_EQ(selector.PreparePackageText(package, 1041, 1, viaSystem), 1036) << "the system language comes next";
    std::wstring none = L"as prepared";
    ReadConfig bare(L"[PKG1]\nPACKAGEDIRECTORY=Missing\nLANGFILEPREFIX=X_\n");
    // When no file in the chain can be read, it returns 0 and leaves the buffer as it was.
    EXPECT_EQ(selector.PreparePackageText(*bare.Package(0), 1031, 1, none), 0);
    EXPECT_EQ(none, L"as prepared");

    // The licence file of the selected language lands in the cache.
    std::wstring folder;
    std::wstring file;
    // The file name joins EULAFILEPREFIX, the selected language's code ("ger" for 1031) and
    // EULAFILEFORMAT.
    selector.PrepareLicenceFile(folder, file, true);
    EXPECT_EQ(file, L"Eula_ger.rtf");
    EXPECT_EQ(folder, extractor.GetDestination() + L"Installer\\Eula\\");
}

TEST(LanguageChoice, FallbackChain)
{
    struct Case
    {
        long stored;
        LANGID system;
        std::vector<long> languages;
        long defaultLanguage;
        LANGID chosen;
    };
    // Primary language is the low ten bits of a LANGID. 2055 is 0x807 and 1031 is 0x407, both
    // primary 7, so German is chosen though 2055 is not configured. 1027 is 0x403, primary 3,
    // which nothing configured shares, so an English one is picked when present. Otherwise the
    // default language is used, else the first configured. A stored language other than -1 wins
    // outright, and an empty list gives 0.
    const Case cases[] = {
        {-1, 2055, {1033, 1031}, 0, 1031},       // German (Switzerland) by its primary language
        {-1, 1027, {1031, 2057, 1033}, 0, 2057}, // nothing of primary 3: English (UK)
        {-1, 1027, {1031, 1033}, 0, 1033},
        {-1, 1027, {1031, 1036}, 1036, 1036},    // the default language
        {-1, 1027, {1040, 1036}, 0, 1040},       // last: the first configured
        {1036, 1033, {1033, 1036}, 0, 1036},     // stored for a maintenance run
        {-1, 1033, {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        LanguageChoiceInputs inputs;
        inputs.storedLanguage = c.stored;
        inputs.systemLanguage = c.system;
        inputs.languages = c.languages;
        inputs.defaultLanguage = c.defaultLanguage;
        EXPECT_EQ(ChooseLanguage(inputs), c.chosen) << c.system;
    }
    // An ID with no known code gives an empty string.
    EXPECT_EQ(GetLanguageCode(1052), L"tgl");
    EXPECT_EQ(GetLanguageCode(1124), L"");
    EXPECT_EQ(GetLanguageCode(2057), L"eng");
    EXPECT_TRUE(IsRightToLeft(1037));
    EXPECT_FALSE(IsRightToLeft(1033));
}

TEST(LanguageChoice, MaintenanceRunsSpeakTheStoredLanguage)
{
    // The process ID makes the manufacturer unique, so parallel runs do not share the stored
    // language.
    const std::wstring maker = L"InstallerTestLanguage" + std::to_wstring(::GetCurrentProcessId());
    ReadConfig read(L"[GENERAL]\nMANUFACTURER=" + maker + L"\nLANGUAGES=1033,1036\n[PKG1]\nPRODUCTGUID={PRODUCT}\n");
    ASSERT_TRUE(read.config.WriteLanguage(L"{PRODUCT}", 1036));
    CResources resources(&read.extractor);
    // Run mode 4 speaks the stored 1036, while run mode 2 ignores it and takes the system's 1033.
    // A fresh selector is built per mode so the once-only choice does not carry over.
    for (int runMode : {4, 2})
    {
        CLanguageSelector selector(read.config, resources, read.extractor);
        selector.SetSystemLanguageSource([] { return static_cast<LANGID>(1033); });
        EXPECT_EQ(selector.SelectLanguage(runMode), runMode == 4 ? 1036 : 1033) << runMode;
    }
    // The stored setting is removed so later runs start without it.
    read.config.DeleteProductKey(L"{PRODUCT}");
}

TEST(Fonts, ChoiceAndSharedDescriptions)
{
    EXPECT_TRUE(LanguageNeedsSystemFont(1054)) << "Thai";
    EXPECT_FALSE(LanguageNeedsSystemFont(1041)) << "Japanese";
    // false keeps the skin's face, and the heights follow from it: 15 for normal and link text,
    // with the link underlined, 19 large, 17 medium, 14 small. With true and an empty face, the
    // link height becomes 16.
    const SharedFonts skin = BuildSharedFonts(false, L"DejaVu Sans");
    EXPECT_EQ(std::wstring(skin.normal.lfFaceName), L"DejaVu Sans");
    EXPECT_EQ(skin.normal.lfHeight, 15);
    EXPECT_EQ(skin.link.lfHeight, 15);
    EXPECT_TRUE(skin.link.lfUnderline);
    EXPECT_EQ(skin.large.lfHeight, 19);
    EXPECT_EQ(skin.medium.lfHeight, 17);
    EXPECT_EQ(skin.small.lfHeight, 14);
    EXPECT_EQ(BuildSharedFonts(true, L"").link.lfHeight, 16);
}

TEST(Fonts, TheSkinFontLoadsFromThePayloadUnlessTheLanguageNeedsTheSystemFont)
{
    CTempFolder place;
    std::string font;
    {
        // Debian's DejaVu font, shipped with the sample payload.
        const std::wstring path = L"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf";
        // GTEST_SKIP returns from the test, so nothing below runs without the font.
        if (!Exists(path))
            GTEST_SKIP() << "DejaVuSans.ttf is not installed";
        font = ReadBytes(path);
    }
    WriteSetupFile(place / L"Setup.exe", {{"Installer/Graphic/DejaVuSans.ttf", font}});
    CPayloadExtractor extractor;
    ASSERT_EQ(extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
    CConfiguration configuration(extractor);
    configuration.ReadConfiguration(IcfBytes(L"[GENERAL]\nFONT=DejaVu Sans\nFONTFILE=DejaVuSans.ttf\n"));
    CResources resources(&extractor);
    // ChooseFont returns false when the payload's font is used, and it sets the process-wide skin
    // face. It returns true when the system font stays.
    EXPECT_FALSE(resources.ChooseFont(1033, configuration));
    EXPECT_EQ(ProcessFonts().skinFace, L"DejaVu Sans");
    EXPECT_TRUE(resources.ChooseFont(1054, configuration)) << "Thai keeps the system font";
    CConfiguration missing(extractor);
    missing.ReadConfiguration(IcfBytes(L"[GENERAL]\nFONT=Nothing\n"));
    // A configuration without FONTFILE falls back to the default font file, which this payload
    // lacks, so the system font stays.
    EXPECT_TRUE(resources.ChooseFont(1033, missing)) << "FONTFILE empty: the defaults, not in this payload";
}

TEST(RequiredImages, Messages)
{
    // The first required image is the page background, 729.
    const RequiredImages::Required background = RequiredImages::List().front();
    ASSERT_EQ(background.id, 729);
    struct Case
    {
        RequiredImages::State state;
        const wchar_t* tableNotText;
        const wchar_t* expected;
    };
    // Problem returns an empty string for a usable image. A missing table entry names Skin.icf,
    // and the reason the table could not be read is appended after "; the file is " only when
    // given. A missing or undecodable file names its own path and the image.
    const Case cases[] = {
        {RequiredImages::State::Usable, L"", L""},
        {RequiredImages::State::NotInTable, L"",
         L"Installer\\Graphic\\Skin.icf: no image 729, the page background, which gives every page its size"},
        {RequiredImages::State::NotInTable, L"not UTF-8 or UTF-16",
         L"Installer\\Graphic\\Skin.icf: no image 729, the page background, which gives every page its size; "
         L"the file is not UTF-8 or UTF-16"},
        {RequiredImages::State::FileMissing, L"",
         L"Installer\\Graphic\\bg.png (image 729, the page background, which gives every page its size): missing"},
        {RequiredImages::State::NotDecodable, L"",
         L"Installer\\Graphic\\bg.png (image 729, the page background, which gives every page its size): "
         L"not a PNG the setup can read"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequiredImages::Problem(background, c.state, L"bg.png", c.tableNotText), c.expected);
}

// The page background as the skin gives it, in a payload and beside a setup
// without one: what start-up says of it.
TEST(RequiredImages, ThePageBackgroundInEveryState)
{
    struct Case
    {
        const char* name;
        std::string table;
        // Names are relative to Installer/Graphic/. The table bytes are written raw, not through
        // Utf16File.
        std::vector<std::pair<std::string, std::string>> files; // in Installer/Graphic/
        const wchar_t* expected;
    };
    // A 611 by 550 RGB image with every sample 90: a background that decodes.
    const std::string background = EncodePng({611, 550, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(611 * 550 * 3, 90)});
    // The code-page case puts a byte above 0x7F that is not valid UTF-8 into an unmarked file, so
    // the table has no usable entries and the message adds why.
    const Case cases[] = {
        {"usable", "729\tbg.png\r\n", {{"bg.png", background}}, L""},
        {"not named", "730\tbar.png\r\n", {{"bg.png", background}},
         L"Installer\\Graphic\\Skin.icf: no image 729, the page background, which gives every page its size"},
        {"an empty table", "", {{"bg.png", background}},
         L"Installer\\Graphic\\Skin.icf: no image 729, the page background, which gives every page its size"},
        {"a table in a code page", "729\tb\xE4.png\r\n", {{"bg.png", background}},
         L"Installer\\Graphic\\Skin.icf: no image 729, the page background, which gives every page its size; "
         L"the file is not UTF-8 or UTF-16"},
        {"the file is missing", "729\tgone.png\r\n", {{"bg.png", background}},
         L"Installer\\Graphic\\gone.png (image 729, the page background, which gives every page its size): missing"},
        {"the file is no PNG", "729\tbg.png\r\n", {{"bg.png", "not an image"}},
         L"Installer\\Graphic\\bg.png (image 729, the page background, which gives every page its size): "
         L"not a PNG the setup can read"},
        {"a cut PNG", "729\tbg.png\r\n", {{"bg.png", background.substr(0, 60)}},
         L"Installer\\Graphic\\bg.png (image 729, the page background, which gives every page its size): "
         L"not a PNG the setup can read"},
    };
    for (const Case& c : cases)
    {
        // Each case runs once inside a payload and once as loose files beside a setup without one,
        // and must give the same message both ways.
        for (bool packed : {true, false})
        {
            CTempFolder place;
            if (packed)
            {
                std::vector<ArchiveEntry> entries = {{"Installer/Graphic/Skin.icf", c.table}};
                for (const auto& file : c.files)
                    entries.push_back({"Installer/Graphic/" + file.first, file.second});
                WriteSetupFile(place / L"Setup.exe", entries);
            }
            else
            {
                WriteBytes(place / L"Setup.exe", "MZ");
                WriteBytes(place / L"Installer\\Graphic\\Skin.icf", c.table);
                for (const auto& file : c.files)
                    WriteBytes(place / (L"Installer\\Graphic\\" + std::wstring(file.first.begin(), file.first.end())),
                               file.second);
            }
            CPayloadExtractor extractor;
            extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr);
            // Checks which source is in use, so a case cannot pass by reading the wrong one.
            ASSERT_EQ(extractor.IsArchiveOpen(), packed) << c.name;
            CResources resources(&extractor);
            // LoadSkin succeeds even for an empty or unreadable table. The trouble surfaces only
            // through RequiredImageProblem.
            ASSERT_EQ(resources.LoadSkin(), ResourceResult::Success) << c.name;
            EXPECT_EQ(resources.RequiredImageProblem(), c.expected) << c.name << (packed ? ", packed" : ", beside");
        }
    }
}

TEST_F(ResourcesTest, WhyASkinTableOrALanguageFileCannotBeUsed)
{
    CPayloadExtractor noPayload;
    CResources withoutSkin(&noPayload);
    EXPECT_EQ(withoutSkin.LoadSkin(), ResourceResult::FileNotRead);
    EXPECT_EQ(withoutSkin.SkinFileProblem(), L"missing");

    struct Case
    {
        const wchar_t* file;
        int result;
        const wchar_t* problem;
    };
    const Case cases[] = {
        {L"Installer_fre.txt", ResourceResult::FileNotRead, L"missing"},
        {L"Installer_none.txt", ResourceResult::NoEntries, L"no text lines (a number, a tab, the text)"},
        {L"Installer_ger.txt", ResourceResult::Success, L""},
    };
    // The cases run in order on the same resources. The final successful load therefore shows that
    // LanguageFileProblem is cleared after an earlier failure.
    for (const Case& c : cases)
    {
        EXPECT_EQ(resources.LoadLanguage(c.file), c.result) << ToUtf8(c.file);
        EXPECT_EQ(resources.LanguageFileProblem(), c.problem) << ToUtf8(c.file);
    }
}

TEST(TextFiles, WhyALanguageFileHasNoTexts)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const wchar_t* problem;
    };
    // Each kind of unusable file loads as NoEntries with its own reason: zero bytes, a byte no UTF
    // encoding allows, a UTF-8 mark over invalid UTF-8, and a file holding only comments.
    const Case cases[] = {
        {"empty", "", L"empty"},
        {"a code page", "40000\tVarda \xE4\r\n", L"not UTF-8 or UTF-16"},
        {"marked as UTF-8 but not", "\xEF\xBB\xBF" "40000\tVarda \xC3(\r\n", L"marked as UTF-8 but not UTF-8"},
        {"comments only", "// 40000 is the title\r\n", L"no text lines (a number, a tab, the text)"},
    };
    for (const Case& c : cases)
    {
        CTempFolder place;
        WriteBytes(place / L"Installer\\Language\\Installer_eng.txt", c.bytes);
        WriteBytes(place / L"Setup.exe", "MZ");
        CPayloadExtractor extractor;
        extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr);
        CResources resources(&extractor);
        EXPECT_EQ(resources.LoadLanguage(L"Installer_eng.txt"), ResourceResult::NoEntries) << c.name;
        EXPECT_EQ(resources.LanguageFileProblem(), c.problem) << c.name;
    }
}
