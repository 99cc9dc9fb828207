/*
 * Checks how CSkinImage chooses and resizes its planes for a DPI. A 100 % picture is loaded first
 * and larger ones are added by percent. SetDpi then rebuilds the colour and mask planes from the
 * smallest added picture at or above the needed percent, or from the largest one when none is
 * large enough. The solid fixtures have one colour per percent, so a plane's pixel shows which
 * picture it came from; PlaneBytes and PixelOf read the result back through GDI. Later tests cover
 * exact bytes at 96 DPI, dropping the composition on a new scale, refused inputs and rebuilding
 * when a picture is added.
 */
#include "resources/SkinImage.h"

#include "base/GdiHandles.h"
#include "tests/resources/PngFixtures.h"

#include <gtest/gtest.h>

namespace
{
// An RGBA PNG of one colour and alpha.
std::string SolidPng(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint8_t alpha = 255)
{
    // Samples go in row by row, four bytes per pixel, so a 10 x 8 picture holds 320 bytes.
    PngSpec spec{width, height, PNG_COLOR_TYPE_RGBA, 8, {}};
    for (int i = 0; i < width * height; ++i)
        spec.samples.insert(spec.samples.end(), {red, green, blue, alpha});
    return EncodePng(spec);
}

// A picture whose every pixel differs, with some transparency.
std::string PatternPng(int width, int height)
{
    PngSpec spec{width, height, PNG_COLOR_TYPE_RGBA, 8, {}};
    // Red grows with x and green with y, so planes of different sizes or orientations cannot match
    // by chance; alpha drops below 255 on every third diagonal, where (x + y) % 3 is 0, and at (0,
    // 0) it is 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            spec.samples.insert(spec.samples.end(), {static_cast<std::uint8_t>(x * 25), static_cast<std::uint8_t>(y * 30),
                                                     static_cast<std::uint8_t>(x * y),
                                                     static_cast<std::uint8_t>((x + y) % 3 ? 255 : x * 20)});
    return EncodePng(spec);
}

// Views the encoded string as the byte pointer the loaders take; the string has to stay alive for
// the call.
const std::uint8_t* Bytes(const std::string& png) { return reinterpret_cast<const std::uint8_t*>(png.data()); }

// The pixel bytes of a plane's DIB section.
std::vector<std::uint8_t> PlaneBytes(const CSkinImage& image, int plane)
{
    DIBSECTION section{};
    HBITMAP bitmap = image.GetBitmap(plane);
    // An empty result means there is no bitmap for the plane or the bitmap is not a DIB section,
    // which is why callers assert that it is not empty.
    if (!bitmap || !::GetObjectW(bitmap, sizeof section, &section) || !section.dsBm.bmBits)
        return {};
    const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
    // bmWidthBytes includes each row's padding, so the copy covers every row in full and
    // comparisons see the whole buffer.
    return std::vector<std::uint8_t>(bits, bits + section.dsBm.bmWidthBytes * section.dsBm.bmHeight);
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y)
{
    CMemoryDC dc;
    CSelectObject select(dc.Get(), bitmap);
    // GetPixel reads through the DC, so (0, 0) is the top-left pixel whatever the DIB's row order.
    return ::GetPixel(dc.Get(), x, y);
}

// 10 x 8 red at 100 %, 15 x 12 green at 150 %, 20 x 16 blue at 200 %: the
// colour of the planes tells which picture they came from.
const std::string kRed100 = SolidPng(10, 8, 255, 0, 0);
const std::string kGreen150 = SolidPng(15, 12, 0, 255, 0);
const std::string kBlue200 = SolidPng(20, 16, 0, 0, 255);

// Each ASSERT here returns from this helper only; the calling test goes on with a partly loaded
// image, but the failure is still reported.
void LoadSizes(CSkinImage& image, bool with150, bool with200)
{
    ASSERT_TRUE(image.LoadFromMemory(Bytes(kRed100), kRed100.size()));
    if (with150)
    {
        ASSERT_TRUE(image.AddLargerFromMemory(150, Bytes(kGreen150), kGreen150.size()));
    }
    if (with200)
    {
        ASSERT_TRUE(image.AddLargerFromMemory(200, Bytes(kBlue200), kBlue200.size()));
    }
}
} // namespace

TEST(SkinImageScale, ThePlanesComeFromTheBestPictureAtTheScaledSize)
{
    struct Case
    {
        bool with150;
        bool with200;
        int dpi;
        int width;
        int height;
        COLORREF colour;
    };
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    // Expected sizes are the 10 x 8 unit times dpi / 96, rounded: at 120 DPI, 10 * 1.25 = 12.5
    // gives 13 and 8 * 1.25 gives 10; at 72 DPI, 7.5 gives 8 and 6 stays 6; the colour shows which
    // picture was chosen.
    const Case cases[] = {
        {true, true, 96, 10, 8, red},     // 100 %: the 100 % picture
        {true, true, 120, 13, 10, green}, // 125 %: 12.5 rounds up, from 150 %
        {true, true, 144, 15, 12, green}, // 150 %: 150 % as it is
        {true, true, 168, 18, 14, blue},  // 175 %: from 200 %
        {true, true, 192, 20, 16, blue},
        {true, true, 288, 30, 24, blue},  // 300 %: none that large, the largest
        {false, true, 144, 15, 12, blue}, // no 150 %: the next larger
        {true, false, 192, 20, 16, green},
        {false, false, 144, 15, 12, red}, // only 100 %: enlarged
        {false, false, 72, 8, 6, red},    // below 96 DPI: reduced
    };
    for (const Case& c : cases)
    {
        CSkinImage image;
        LoadSizes(image, c.with150, c.with200);
        // SetDpi rebuilds the planes at once, so sizes and pixels can be read right after it.
        ASSERT_TRUE(image.SetDpi(c.dpi)) << c.dpi;
        const std::string what = std::to_string(c.dpi) + " DPI, 150 %: " + std::to_string(c.with150) +
                                 ", 200 %: " + std::to_string(c.with200);
        EXPECT_EQ(image.Dpi(), c.dpi) << what;
        // UnitSize stays the 100 % picture's size at every DPI; only the planes change size.
        EXPECT_EQ(image.UnitSize().cx, 10) << what;
        EXPECT_EQ(image.UnitSize().cy, 8) << what;
        EXPECT_EQ(image.GetWidth(CSkinImage::ColourPlane), c.width) << what;
        EXPECT_EQ(image.GetHeight(CSkinImage::ColourPlane), c.height) << what;
        EXPECT_EQ(image.GetWidth(CSkinImage::MaskPlane), c.width) << what;
        EXPECT_EQ(PixelOf(image.GetBitmap(CSkinImage::ColourPlane), 0, 0), c.colour) << what;
        EXPECT_EQ(PixelOf(image.GetBitmap(CSkinImage::ColourPlane), c.width - 1, c.height - 1), c.colour) << what;
        // The mask holds 255 minus alpha, so an opaque pixel reads black at any scale.
        EXPECT_EQ(PixelOf(image.GetBitmap(CSkinImage::MaskPlane), c.width - 1, 0), RGB(0, 0, 0)) << what << ": opaque";
    }
}

TEST(SkinImageScale, At96DpiThePlanesAreTheLoadedPicturesBytes)
{
    // 7 x 5 at 150 % rounds to 11 x 8, the size of the larger pattern, so the 144 DPI plane
    // differs in byte size from the 96 DPI one.
    const std::string pattern = PatternPng(7, 5);
    const std::string pattern150 = PatternPng(11, 8);
    CSkinImage plain;
    ASSERT_TRUE(plain.LoadFromMemory(Bytes(pattern), pattern.size()));
    const std::vector<std::uint8_t> colour = PlaneBytes(plain, CSkinImage::ColourPlane);
    const std::vector<std::uint8_t> mask = PlaneBytes(plain, CSkinImage::MaskPlane);
    ASSERT_FALSE(colour.empty());
    ASSERT_FALSE(mask.empty());

    CSkinImage scaled;
    ASSERT_TRUE(scaled.LoadFromMemory(Bytes(pattern), pattern.size()));
    ASSERT_TRUE(scaled.AddLargerFromMemory(150, Bytes(pattern150), pattern150.size()));
    EXPECT_EQ(PlaneBytes(scaled, CSkinImage::ColourPlane), colour) << "a larger picture changes nothing at 96 DPI";
    ASSERT_TRUE(scaled.SetDpi(144));
    // Only the size is compared, because the 150 % buffer has a different stride and height.
    EXPECT_NE(PlaneBytes(scaled, CSkinImage::ColourPlane).size(), colour.size());
    ASSERT_TRUE(scaled.SetDpi(96));
    // Going back to 96 DPI gives the loaded picture byte for byte, so nothing is resampled at 100
    // %.
    EXPECT_EQ(PlaneBytes(scaled, CSkinImage::ColourPlane), colour) << "back at 96 DPI";
    EXPECT_EQ(PlaneBytes(scaled, CSkinImage::MaskPlane), mask);
}

TEST(SkinImageScale, ANewScaleDropsTheComposition)
{
    // Alpha 128 gives mask 127 in every pixel, the value checked after enlarging below.
    const std::string half = SolidPng(4, 4, 0, 0, 0, 128);
    CSkinImage image;
    ASSERT_TRUE(image.LoadFromMemory(Bytes(half), half.size()));
    // A 20 x 20 background is big enough for both the 4 x 4 and the 8 x 8 composite at (0, 0).
    CBitmap background(::CreateBitmap(20, 20, 1, 32, nullptr));
    ASSERT_TRUE(image.SetBackground(background.Get()));
    ASSERT_EQ(image.Compose(0, 0), 4);
    // Setting the DPI already in force keeps the background and the composite.
    ASSERT_TRUE(image.SetDpi(96)) << "the current scale";
    EXPECT_EQ(image.GetWidth(CSkinImage::CompositePlane), 4) << "the current scale keeps what was composed";

    // A different DPI drops both background and composite, since they were made for the old size.
    ASSERT_TRUE(image.SetDpi(192));
    EXPECT_EQ(image.GetBitmap(CSkinImage::BackgroundPlane), nullptr);
    EXPECT_EQ(image.GetBitmap(CSkinImage::CompositePlane), nullptr);
    EXPECT_EQ(image.Compose(0, 0), -1) << "nothing to compose over until a background is given again";
    ASSERT_TRUE(image.SetBackground(background.Get()));
    // The 4 x 4 picture at 192 DPI is 8 x 8, and Compose now returns 8.
    EXPECT_EQ(image.Compose(0, 0), 8) << "the composite has the scaled size";
    EXPECT_EQ(PixelOf(image.GetBitmap(CSkinImage::MaskPlane), 7, 7), RGB(127, 127, 127)) << "alpha kept when enlarged";
}

TEST(SkinImageScale, WhatIsRefused)
{
    const std::string broken = "\x89PNG\r\n\x1a\n broken";
    CSkinImage empty;
    // SetDpi needs a loaded picture, and a larger picture needs the 100 % one to be loaded first.
    EXPECT_FALSE(empty.SetDpi(144)) << "no picture";
    EXPECT_FALSE(empty.AddLargerFromMemory(150, Bytes(kGreen150), kGreen150.size())) << "no 100 % picture";

    CSkinImage image;
    LoadSizes(image, true, false);
    // Zero and negative DPI are refused, and the image is left as it was.
    EXPECT_FALSE(image.SetDpi(0));
    EXPECT_FALSE(image.SetDpi(-96));
    EXPECT_FALSE(image.AddLargerFromMemory(100, Bytes(kBlue200), kBlue200.size())) << "100 % is the picture loaded";
    // A second picture for a percent already present is refused; it does not replace the first
    // one.
    EXPECT_FALSE(image.AddLargerFromMemory(150, Bytes(kBlue200), kBlue200.size())) << "the first 150 % stays";
    EXPECT_FALSE(image.AddLargerFromMemory(200, Bytes(broken), broken.size()));
    EXPECT_EQ(image.Percents(), (std::vector<int>{100, 150}));
    EXPECT_FALSE(image.AddLargerFromFile(200, L"Z:\\no\\such\\file.png"));
}

TEST(SkinImageScale, APictureAddedAtAScaleRebuildsThePlanes)
{
    CSkinImage image;
    LoadSizes(image, false, false);
    // With only the 100 % picture, 192 DPI enlarges the red picture.
    ASSERT_TRUE(image.SetDpi(192));
    EXPECT_EQ(PixelOf(image.GetBitmap(CSkinImage::ColourPlane), 0, 0), RGB(255, 0, 0));
    // Adding a picture while scaled rebuilds the planes at the current DPI, which stays 192.
    ASSERT_TRUE(image.AddLargerFromMemory(200, Bytes(kBlue200), kBlue200.size()));
    EXPECT_EQ(image.Dpi(), 192);
    EXPECT_EQ(PixelOf(image.GetBitmap(CSkinImage::ColourPlane), 0, 0), RGB(0, 0, 255));

    // Loading again resets the DPI to 96 and forgets the larger pictures.
    ASSERT_TRUE(image.LoadFromMemory(Bytes(kRed100), kRed100.size()));
    EXPECT_EQ(image.Dpi(), 96) << "a new picture starts at 100 %";
    EXPECT_EQ(image.Percents(), std::vector<int>{100});
}
