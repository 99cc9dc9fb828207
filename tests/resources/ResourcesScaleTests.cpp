/*
 * Tests how CResources reads a skin table whose @ lines name larger versions of an image by
 * percent, and how it swaps an image's pictures when the display DPI changes. Each test runs
 * twice, once with the files packed into Setup.exe's payload and once lying beside a Setup.exe
 * without one, so both sources must behave the same. Helpers encode solid PNGs and describe an
 * image by its colour plane's size and top-left colour, which tells which file was used.
 */
#include "resources/Resources.h"

#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"
#include "tests/resources/PngFixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TestFiles;

namespace
{
// Every pixel has the same colour, so the top-left pixel stands for the whole picture.
std::string SolidPng(int side, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    PngSpec spec{side, side, PNG_COLOR_TYPE_RGB, 8, {}};
    for (int i = 0; i < side * side; ++i)
        spec.samples.insert(spec.samples.end(), {red, green, blue});
    return EncodePng(spec);
}

// Prefixes the UTF-8 byte order mark.
std::string Utf8Table(const std::string& text) { return "\xEF\xBB\xBF" + text; }

// 100 % red, 150 % green, 200 % blue, so a plane's colour tells its picture.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"Installer/Graphic/Skin.icf",
     Utf8Table("729\tback.png\r\n"
               "@729\t150%=back@150.png\t200%=back@200.png\r\n"
               "701\ticon one.png\r\n"
               "@701\t200%=icon one@200.png\t150%=missing@150.png\r\n"
               "@701\t200%=not-taken.png\r\n"
               "@702\t150%=orphan@150.png\r\n")},
    {"Installer/Graphic/back.png", SolidPng(10, 255, 0, 0)},
    {"Installer/Graphic/back@150.png", SolidPng(15, 0, 255, 0)},
    {"Installer/Graphic/back@200.png", SolidPng(20, 0, 0, 255)},
    {"Installer/Graphic/icon one.png", SolidPng(4, 255, 0, 0)},
    {"Installer/Graphic/icon one@200.png", SolidPng(8, 0, 0, 255)},
    {"Packages/Tools/Graphic/tools.png", SolidPng(6, 255, 0, 0)},
    {"Packages/Tools/Graphic/tools@200.png", SolidPng(12, 0, 0, 255)},
};

// Selects the colour plane into a memory DC so GetPixel can read it.
COLORREF TopLeft(const CSkinImage& image)
{
    CMemoryDC dc;
    CSelectObject select(dc.Get(), image.GetBitmap(CSkinImage::ColourPlane));
    return ::GetPixel(dc.Get(), 0, 0);
}

// "width x height colour" of an image's colour plane.
std::string Shown(const CSkinImage* image)
{
    if (!image)
        return "none";
    const COLORREF colour = TopLeft(*image);
    const char* name = colour == RGB(255, 0, 0) ? "red" : colour == RGB(0, 255, 0) ? "green"
                       : colour == RGB(0, 0, 255) ? "blue" : "other";
    return std::to_string(image->GetWidth(CSkinImage::ColourPlane)) + "x" +
           std::to_string(image->GetHeight(CSkinImage::ColourPlane)) + " " + name;
}

// Lists versions as percent and file name, comma separated.
std::string Shown(const std::vector<LargerImage>& sizes)
{
    std::string text;
    for (const LargerImage& size : sizes)
        text += (text.empty() ? "" : ", ") + std::to_string(size.percent) + "% " +
                std::filesystem::path(size.fileName).u8string();
    return text;
}
} // namespace

// The same skin, packed into the setup and lying in the folder beside it.
class ResourcesScaleTest : public testing::TestWithParam<bool>
{
protected:
    // With the parameter true the files become payload entries and the extractor must open them;
    // otherwise they are written to disk and opening must fail, leaving CResources to read the
    // folder.
    void SetUp() override
    {
        if (GetParam())
        {
            std::vector<ArchiveEntry> entries;
            for (const auto& file : kFiles)
                entries.push_back({file.first, file.second});
            WriteSetupFile(place / L"Setup.exe", entries);
            ASSERT_EQ(extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
            return;
        }
        for (const auto& file : kFiles)
        {
            const std::filesystem::path path = std::filesystem::path(place.Path()) / std::filesystem::u8path(file.first);
            std::filesystem::create_directories(path.parent_path());
            WriteBytes(path.wstring(), file.second);
        }
        WriteBytes(place / L"Setup.exe", "MZ no payload");
        ASSERT_NE(extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
    }

    CTempFolder place;
    CPayloadExtractor extractor;
    // Declared after the extractor it points to, so the extractor is built first and destroyed
    // last.
    CResources resources{&extractor};
};

// Image 701 has two @ lines: the first gives 200 % its name and the second's is ignored; 150 % is
// listed though its file is missing. Image 702's line has no base entry, so it yields nothing, and
// size lines do not add to ImageCount.
TEST_P(ResourcesScaleTest, TheTableNamesLargerVersions)
{
    ASSERT_EQ(resources.LoadSkin(), ResourceResult::Success);
    EXPECT_EQ(Shown(resources.LargerImages(729)), "150% back@150.png, 200% back@200.png");
    EXPECT_EQ(Shown(resources.LargerImages(701)), "150% missing@150.png, 200% icon one@200.png")
        << "ordered by percent, the first line's name for a percent";
    EXPECT_EQ(Shown(resources.LargerImages(702)), "") << "a number without an entry";
    EXPECT_EQ(resources.ImageCount(), 2u) << "size lines are no entries";
}

// 144 DPI is 150 % and 192 is 200 %. Images already loaded are redrawn on a DPI change, and
// Percents shows which versions have been read so far. When the wanted version is missing a larger
// one is scaled down: the 8-pixel 200 % icon becomes 6, and the package's 12-pixel file becomes 9.
TEST_P(ResourcesScaleTest, TheDisplayDpiReachesImagesLoadedBeforeAndAfter)
{
    ASSERT_EQ(resources.LoadSkin(), ResourceResult::Success);
    EXPECT_EQ(resources.DisplayDpi(), 96);
    CSkinImage* background = nullptr;
    ASSERT_EQ(resources.GetImage(729, &background), ResourceResult::Success);
    EXPECT_EQ(Shown(background), "10x10 red");
    EXPECT_EQ(background->Percents(), std::vector<int>{100}) << "at 100 % no larger version is read";

    resources.SetDisplayDpi(144);
    EXPECT_EQ(resources.DisplayDpi(), 144);
    EXPECT_EQ(Shown(background), "15x15 green") << "loaded before: its 150 % picture";
    EXPECT_EQ(background->Percents(), (std::vector<int>{100, 150})) << "only the version the display takes is read";
    CSkinImage* icon = nullptr;
    ASSERT_EQ(resources.GetImage(701, &icon), ResourceResult::Success);
    EXPECT_EQ(Shown(icon), "6x6 blue") << "loaded after; its 150 % file is missing: reduced from 200 %";
    CSkinImage* package = nullptr;
    ASSERT_EQ(resources.GetPackageImage(L"Tools", L"tools.png", &package), ResourceResult::Success);
    EXPECT_EQ(Shown(package), "9x9 blue") << "a package image's @200 file beside it";
    EXPECT_EQ(package->Percents(), (std::vector<int>{100, 200}));

    resources.SetDisplayDpi(192);
    EXPECT_EQ(Shown(background), "20x20 blue");
    EXPECT_EQ(background->Percents(), (std::vector<int>{100, 150, 200}));
    resources.SetDisplayDpi(96);
    EXPECT_EQ(Shown(background), "10x10 red");
    EXPECT_EQ(Shown(icon), "4x4 red");
    EXPECT_EQ(Shown(package), "6x6 red");
    // A zero DPI leaves the stored 96 in place.
    resources.SetDisplayDpi(0);
    EXPECT_EQ(resources.DisplayDpi(), 96) << "no DPI is no change";
}

INSTANTIATE_TEST_SUITE_P(PackedAndBeside, ResourcesScaleTest, testing::Bool());

// Spaces and tabs both separate entries and are trimmed. Percents 99, 100 and 1001 are refused, as
// are entries lacking a percent sign, a number or a name; each comes back in malformed as written.
// Only @ followed directly by a number makes a size line, and one with no entries still counts.
TEST(SkinSizeLines, Parsing)
{
    struct Case
    {
        const wchar_t* line;
        bool sizeLine;
        long id;
        const char* sizes;
        std::vector<std::wstring> malformed;
    };
    const Case cases[] = {
        {L"@729\t150%=back@150.png\t200%=back@200.png", true, 729, "150% back@150.png, 200% back@200.png", {}},
        {L"@701  125%=icon one@125.png  \t 300%=x.png ", true, 701, "125% icon one@125.png, 300% x.png", {}},
        {L"@5\t100%=same.png\t150%\t150=x.png\t%=x.png\t150%=\t99%=x.png\t1001%=x.png\tlarge.png", true, 5, "",
         {L"100%=same.png", L"150%", L"150=x.png", L"%=x.png", L"150%=", L"99%=x.png", L"1001%=x.png", L"large.png"}},
        {L"@12", true, 12, "", {}},
        {L"729\tback.png", false, 0, "", {}},
        {L"//@729\t150%=back@150.png", false, 0, "", {}},
        {L"@ 729\t150%=back@150.png", false, 0, "", {}},
        {L"@", false, 0, "", {}},
    };
    for (const Case& c : cases)
    {
        SkinSizeLine::Parsed parsed;
        ASSERT_EQ(SkinSizeLine::Parse(c.line, parsed), c.sizeLine) << std::filesystem::path(c.line).u8string();
        EXPECT_EQ(parsed.id, c.id);
        EXPECT_EQ(Shown(parsed.sizes), c.sizes);
        EXPECT_EQ(parsed.malformed, c.malformed);
    }
}

// The @percent goes before the last dot of the final name only; a dot in a folder name is ignored,
// and a name without extension just gets the suffix.
TEST(SkinSizeLines, PackageImageNames)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"icon.png", L"icon@150.png"},
        {L"my.app.png", L"my.app@150.png"},
        {L"noextension", L"noextension@150"},
        {L"art.v2\\logo", L"art.v2\\logo@150"},
        {L"art\\logo.png", L"art\\logo@150.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargerImageName(c.first, 150), c.second);
    // A package image is offered at 150 and 200 percent.
    EXPECT_EQ(Shown(PackageImageSizes(L"tools.png")), "150% tools@150.png, 200% tools@200.png");
}

// A DPI maps to percent as DPI x 100 / 96. The smallest version at or above it comes first, then
// larger ones upward, then smaller ones from the largest down; with none large enough the largest
// leads.
TEST(SkinSizeLines, VersionsInTheOrderADisplayTakesThem)
{
    const std::vector<LargerImage> sizes{{125, L"a"}, {150, L"b"}, {200, L"c"}};
    const std::pair<int, const char*> cases[] = {
        {120, "125% a, 150% b, 200% c"}, // 125 %: exactly the smallest
        {144, "150% b, 200% c, 125% a"}, // 150 %: the larger ones first, then below from the top down
        {168, "200% c, 150% b, 125% a"}, // 175 %: only 200 % reaches it
        {288, "200% c, 150% b, 125% a"}, // 300 %: none reaches it, the largest first
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(LargerImagesByPreference(sizes, c.first)), c.second) << c.first << " DPI";
    EXPECT_TRUE(LargerImagesByPreference({}, 192).empty());
}
