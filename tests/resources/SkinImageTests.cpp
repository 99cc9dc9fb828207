/*
 * Tests the PNG decoder, the per-channel blend, and the planes and composition of CSkinImage.
 * DecodePng turns PNG bytes into a DecodedImage. Its colour buffer is packed blue, green, red,
 * three bytes per pixel with no row padding, and RGBA files also get a mask of 255 minus alpha.
 * CSkinImage loads such a picture into colour and mask planes. Once SetBackground has given it a
 * snapshot, Compose blends the picture over that snapshot. Every fixture is built with EncodePng,
 * so each case knows its exact pixels.
 */
#include "resources/PngDecoder.h"
#include "resources/SkinImage.h"

#include "base/GdiHandles.h"
#include "tests/resources/PngFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
bool Decode(const std::string& png, DecodedImage& image)
{
    return DecodePng(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), image);
}

// Blue, green, red of pixel (x, y) of a decoded image.
std::vector<int> At(const DecodedImage& image, int x, int y)
{
    // In a 2-pixel-wide image, pixel (1, 0) starts at byte 3, and blue comes first, as in a
    // Windows DIB.
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
    return {image.colour[at], image.colour[at + 1], image.colour[at + 2]};
}

// A 24-bit DIB of one colour, as a window's background would be.
CBitmap SolidBitmap(int width, int height, COLORREF colour)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A positive height makes the DIB bottom-up; with a single colour, the row order does not
    // matter here.
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    CBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    auto* bytes = static_cast<std::uint8_t*>(bits);
    // Stride24 rounds 3 * width up to a multiple of 4, the DIB row size: 3 pixels need 9 bytes and
    // get 12.
    const size_t stride = Stride24(width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // DIB bytes are stored blue, green, red, the reverse of the COLORREF order.
            bytes[y * stride + x * 3] = GetBValue(colour);
            bytes[y * stride + x * 3 + 1] = GetGValue(colour);
            bytes[y * stride + x * 3 + 2] = GetRValue(colour);
        }
    return bitmap;
}

// Red, green, blue of pixel (x, y), top row 0, of a plane's bitmap.
COLORREF PixelOf(HBITMAP bitmap, int x, int y)
{
    CMemoryDC dc;
    CSelectObject select(dc.Get(), bitmap);
    return ::GetPixel(dc.Get(), x, y);
}
} // namespace

TEST(PngDecoding, SupportedFormatsPixelByPixel)
{
    DecodedImage image;
    // RGB: two pixels, colours kept exactly (no value shifts).
    PngSpec rgb{2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 33, 244, 122, 255}};
    ASSERT_TRUE(Decode(EncodePng(rgb), image));
    // The stored pixel 255, 0, 33 comes back as 33, 0, 255 in blue, green, red order.
    EXPECT_EQ(At(image, 0, 0), (std::vector<int>{33, 0, 255}));
    EXPECT_EQ(At(image, 1, 0), (std::vector<int>{255, 122, 244}));
    EXPECT_TRUE(image.mask.empty()) << "no alpha, no mask";

    // RGBA: the mask holds 255 minus alpha.
    PngSpec rgba{1, 2, PNG_COLOR_TYPE_RGBA, 8, {10, 20, 30, 255, 40, 50, 60, 0}};
    ASSERT_TRUE(Decode(EncodePng(rgba), image));
    EXPECT_EQ(At(image, 0, 1), (std::vector<int>{60, 50, 40}));
    // The mask has three bytes per pixel: 1 x 2 pixels give 6 bytes, alpha 255 gives 0 and alpha 0
    // gives 255.
    ASSERT_EQ(image.mask.size(), 6u);
    EXPECT_EQ(image.mask[0], 0);
    EXPECT_EQ(image.mask[3], 255);

    // Palette: the entry's colour.
    PngSpec palette{2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{1, 2, 3}, {200, 100, 50}}};
    ASSERT_TRUE(Decode(EncodePng(palette), image));
    // Pixel 0 uses palette entry 1, so 200, 100, 50 appears as 50, 100, 200.
    EXPECT_EQ(At(image, 0, 0), (std::vector<int>{50, 100, 200}));
    EXPECT_EQ(At(image, 1, 0), (std::vector<int>{3, 2, 1}));

    // Grey, grey with alpha (alpha ignored), 16-bit grey (high byte), 16-bit RGB.
    PngSpec grey{1, 1, PNG_COLOR_TYPE_GRAY, 8, {77}};
    ASSERT_TRUE(Decode(EncodePng(grey), image));
    EXPECT_EQ(At(image, 0, 0), (std::vector<int>{77, 77, 77}));
    PngSpec greyAlpha{1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {88, 10}};
    ASSERT_TRUE(Decode(EncodePng(greyAlpha), image));
    EXPECT_EQ(At(image, 0, 0), (std::vector<int>{88, 88, 88}));
    EXPECT_TRUE(image.mask.empty());
    PngSpec grey16{1, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34}};
    ASSERT_TRUE(Decode(EncodePng(grey16), image));
    // Only the high byte of a 16-bit sample is kept, so 0x1234 gives 0x12.
    EXPECT_EQ(At(image, 0, 0), (std::vector<int>{0x12, 0x12, 0x12}));
    PngSpec greyAlpha16{1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x56, 0x78, 0xFF, 0xFF}};
    ASSERT_TRUE(Decode(EncodePng(greyAlpha16), image));
    // These four bytes could also be read as one 8-bit RGBA pixel; the decoder has to use the bit
    // depth, take 0x56 from 0x5678 and ignore the alpha pair.
    EXPECT_EQ(At(image, 0, 0), (std::vector<int>{0x56, 0x56, 0x56})) << "not mistaken for 8-bit RGBA";
    PngSpec rgb16{1, 1, PNG_COLOR_TYPE_RGB, 16, {0xA0, 1, 0xB0, 2, 0xC0, 3}};
    ASSERT_TRUE(Decode(EncodePng(rgb16), image));
    EXPECT_EQ(At(image, 0, 0), (std::vector<int>{0xC0, 0xB0, 0xA0}));

    // Fewer than 8 bits per pixel is not supported.
    PngSpec fourBit{2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x10}, {{1, 2, 3}, {4, 5, 6}}};
    // A 4-bit palette is refused rather than read as 8-bit indices.
    EXPECT_FALSE(Decode(EncodePng(fourBit), image));
}

TEST(PngDecoding, DamagedFilesFailCleanly)
{
    PngSpec spec{4, 4, PNG_COLOR_TYPE_RGBA, 8, std::vector<std::uint8_t>(64, 0x7F)};
    const std::string good = EncodePng(spec);
    DecodedImage image;
    ASSERT_TRUE(Decode(good, image));
    // The cuts range from empty, through partial headers, to partway into the compressed data, and
    // each one has to fail.
    for (size_t length : {size_t(0), size_t(7), size_t(8), size_t(20), size_t(33), good.size() / 2, good.size() - 13})
        EXPECT_FALSE(Decode(good.substr(0, length), image)) << "truncated to " << length;
    std::string badCrc = good;
    badCrc[30] = static_cast<char>(badCrc[30] ^ 0x01); // inside the IHDR's CRC
    EXPECT_FALSE(Decode(badCrc, image));
    std::string badData = good;
    badData[good.size() - 20] = static_cast<char>(badData[good.size() - 20] ^ 0x40); // compressed data
    EXPECT_FALSE(Decode(badData, image));
    // Sizes that would need gigabytes are refused before any allocation.
    EXPECT_FALSE(Decode(WithDimensions(good, 100000, 100000), image));
    // 8000 x 8000 is 64 million pixels, so the size limit lies below that, and the header alone is
    // enough to refuse it.
    EXPECT_FALSE(Decode(WithDimensions(good, 8000, 8000), image));
    EXPECT_FALSE(Decode("not a png at all", image));
}

TEST(Blending, OpaqueIsTheColourTransparentIsTheBackgroundAndRoundingIsExact)
{
    // Every mask and every colour, with every third background, gives over five million checks
    // against the real-number formula.
    for (unsigned mask = 0; mask <= 255; ++mask)
        for (unsigned colour = 0; colour <= 255; colour += 1)
            for (unsigned background = 0; background <= 255; background += 3)
            {
                // Mask 0 gives the colour and mask 255 the background; BlendChannel has to round
                // to the nearest integer, as lround does.
                const double exact = (background * mask + colour * (255.0 - mask)) / 255.0;
                ASSERT_EQ(BlendChannel(colour, background, mask), static_cast<unsigned>(std::lround(exact)))
                    << colour << " " << background << " " << mask;
            }
    EXPECT_EQ(BlendChannel(255, 0, 0), 255) << "opaque white stays 255";
    EXPECT_EQ(BlendChannel(255, 17, 255), 17) << "transparent shows the background";
}

TEST(SkinImages, PlanesAndComposition)
{
    // A 3 x 2 image: opaque red, transparent, half-transparent white;
    // second row opaque white, opaque black, opaque green.
    PngSpec spec{3, 2, PNG_COLOR_TYPE_RGBA, 8,
                 {255, 0, 0, 255, 9, 9, 9, 0, 255, 255, 255, 128, 255, 255, 255, 255, 0, 0, 0, 255, 0, 255, 0, 255}};
    const std::string png = EncodePng(spec);
    CSkinImage image;
    ASSERT_TRUE(image.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    EXPECT_EQ(image.GetWidth(CSkinImage::ColourPlane), 3);
    EXPECT_EQ(image.GetHeight(CSkinImage::ColourPlane), 2);
    EXPECT_TRUE(image.HasMask());
    EXPECT_EQ(image.GetWidth(CSkinImage::CompositePlane), 0) << "nothing composed yet";
    // (0, 0) is the top-left of the PNG, so the planes keep the picture's top row at the top.
    EXPECT_EQ(PixelOf(image.GetBitmap(CSkinImage::ColourPlane), 0, 0), RGB(255, 0, 0)) << "top row on top";
    EXPECT_EQ(Stride24(3), 12u);

    EXPECT_EQ(image.Compose(0, 0), -1) << "no background yet";
    CBitmap background = SolidBitmap(10, 5, RGB(0, 0, 200));
    ASSERT_TRUE(image.SetBackground(background.Get()));
    EXPECT_EQ(image.GetWidth(CSkinImage::BackgroundPlane), 10);
    // A negative offset is refused.
    EXPECT_EQ(image.Compose(-1, 0), -1);
    // A 3-wide piece at x = 8 would end at 11, past the 10-pixel background.
    EXPECT_EQ(image.Compose(8, 0), -1) << "the piece would reach past the background";
    // At (2, 1) the 3 x 2 picture fits inside 10 x 5; the composite is picture-sized, so its (0,
    // 0) is the picture's (0, 0).
    ASSERT_EQ(image.Compose(2, 1), 2);
    HBITMAP composite = image.GetBitmap(CSkinImage::CompositePlane);
    EXPECT_EQ(PixelOf(composite, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(composite, 1, 0), RGB(0, 0, 200)) << "transparent: the background";
    // Red is 255 * 128 / 255 = 128; blue is (200 * 127 + 255 * 128) / 255 = 227.6, which rounds to
    // 228.
    EXPECT_EQ(PixelOf(composite, 2, 0), RGB(128, 128, 228)) << "half: (255*128 + 200*127) / 255 for blue";
    EXPECT_EQ(PixelOf(composite, 0, 1), RGB(255, 255, 255)) << "opaque white stays white";
    EXPECT_EQ(PixelOf(composite, 2, 1), RGB(0, 255, 0));

    // A smaller snapshot than the image cannot be composed over.
    CBitmap small = SolidBitmap(2, 1, RGB(1, 1, 1));
    // SetBackground accepts the small snapshot; the refusal only comes at Compose.
    ASSERT_TRUE(image.SetBackground(small.Get()));
    EXPECT_EQ(image.Compose(0, 0), -1);

    // An image without alpha has no mask and is never composed.
    PngSpec opaque{1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}};
    const std::string opaquePng = EncodePng(opaque);
    CSkinImage plain;
    ASSERT_TRUE(plain.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(opaquePng.data()), opaquePng.size()));
    EXPECT_FALSE(plain.HasMask());
    ASSERT_TRUE(plain.SetBackground(background.Get()));
    // Without a mask, Compose refuses even when the background is large enough.
    EXPECT_EQ(plain.Compose(0, 0), -1);
}
