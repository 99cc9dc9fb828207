/*
 * Tests ResampleRgba, which resizes an RGBA image to any width and height, and ScaleLength, which
 * scales a length by a ratio. Small pictures built by Picture and Row are resampled and printed by
 * Show as text, so each expected result reads as pixel values. The cases show that shrinking
 * averages the covered area weighted by alpha, growing interpolates between pixel centres, and a
 * fully transparent pixel lends no colour.
 */
#include "resources/ImageResampling.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace
{
using Pixel = std::array<int, 4>; // red, green, blue, alpha

// Pixels are appended row by row, four bytes each, so the callback's values must fit in a byte.
RgbaImage Picture(int width, int height, const std::function<Pixel(int x, int y)>& pixel)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int value : pixel(x, y))
                image.pixels.push_back(static_cast<std::uint8_t>(value));
    return image;
}

// A row of pixels, left to right.
RgbaImage Row(const std::vector<Pixel>& pixels)
{
    return Picture(static_cast<int>(pixels.size()), 1, [&](int x, int) { return pixels[static_cast<size_t>(x)]; });
}

Pixel At(const RgbaImage& image, int x, int y)
{
    // Four bytes per pixel in red, green, blue, alpha order.
    const std::uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::string Show(const Pixel& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// Every pixel, "r,g,b,a" separated by blanks, rows by " | ".
std::string Show(const RgbaImage& image)
{
    std::string text;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            text += (x == 0 && y > 0 ? " | " : x > 0 ? " " : "") + Show(At(image, x, y));
    return text;
}

const Pixel kRed = {255, 0, 0, 255};
const Pixel kClearGreen = {0, 255, 0, 0};
} // namespace

TEST(ImageResampling, PixelsOfSmallPictures)
{
    const RgbaImage checkerboard =
        Picture(4, 4, [](int x, int y) { return (x + y) % 2 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255}; });
    struct Case
    {
        const char* what;
        RgbaImage source;
        int width;
        int height;
        const char* expected;
    };
    // Two thirds: each output pixel covers 1.5 source pixels, so the first is (0 + 90 x 0.5) / 1.5
    // = 30 and the second (90 x 0.5 + 180) / 1.5 = 150. Growing 2 to 4 samples at source positions
    // -0.25, 0.25, 0.75 and 1.25, clamped at the ends, giving 0, 50, 150, 200. Down to one: alpha
    // (255 + 255 + 0 + 0) / 4 rounds to 128, and colour weighted by alpha gives red and blue each
    // 200 x 255 / 510 = 100.
    const Case cases[] = {
        {"half of a checkerboard is its mean", checkerboard, 2, 2,
         "128,128,128,255 128,128,128,255 | 128,128,128,255 128,128,128,255"},
        {"shrinking by 2/3 weights the shared pixel by half", Row({{0, 0, 0, 255}, {90, 90, 90, 255}, {180, 180, 180, 255}}),
         2, 1, "30,30,30,255 150,150,150,255"},
        {"a half-transparent edge keeps its colour beside transparent pixels",
         Row({kRed, kRed, {255, 0, 0, 128}, kClearGreen}), 2, 1, "255,0,0,255 255,0,0,64"},
        {"growing interpolates between pixel centres and holds the edges", Row({{0, 0, 0, 255}, {200, 200, 200, 255}}), 4,
         1, "0,0,0,255 50,50,50,255 150,150,150,255 200,200,200,255"},
        {"growing next to transparency takes no colour from it", Row({{255, 0, 0, 128}, kClearGreen}), 4, 1,
         "255,0,0,128 255,0,0,96 255,0,0,32 0,0,0,0"},
        {"one pixel grows to its own colour", Row({{10, 20, 30, 40}}), 3, 2,
         "10,20,30,40 10,20,30,40 10,20,30,40 | 10,20,30,40 10,20,30,40 10,20,30,40"},
        {"down to one pixel is the alpha-weighted mean", Row({{200, 0, 0, 255}, {0, 0, 200, 255}, kClearGreen, kClearGreen}),
         1, 1, "100,0,100,128"},
        {"each axis on its own: narrower and taller", Row({{0, 0, 0, 255}, {100, 100, 100, 255}}), 1, 2,
         "50,50,50,255 | 50,50,50,255"},
        {"the same size is the picture as it was, transparent colours included",
         Row({{1, 2, 3, 0}, {4, 5, 6, 7}}), 2, 1, "1,2,3,0 4,5,6,7"},
    };
    for (const Case& c : cases)
    {
        const RgbaImage result = ResampleRgba(c.source, c.width, c.height);
        EXPECT_EQ(result.width, c.width) << c.what;
        EXPECT_EQ(result.height, c.height) << c.what;
        EXPECT_EQ(Show(result), c.expected) << c.what;
    }
}

TEST(ImageResampling, AnOpaqueColourStaysItsColourAtEverySize)
{
    // A uniform opaque colour is resized up and down by factors that do not divide evenly; any
    // rounding drift in the weights would change a channel.
    const RgbaImage plain = Picture(7, 5, [](int, int) { return Pixel{37, 142, 201, 255}; });
    const int sizes[][2] = {{1, 1}, {3, 2}, {7, 5}, {8, 6}, {10, 7}, {11, 8}, {14, 10}, {23, 9}, {2, 17}};
    for (const auto& size : sizes)
    {
        const RgbaImage result = ResampleRgba(plain, size[0], size[1]);
        ASSERT_EQ(result.pixels.size(), static_cast<size_t>(size[0]) * size[1] * 4);
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                ASSERT_EQ(Show(At(result, x, y)), "37,142,201,255") << size[0] << " x " << size[1] << " at " << x << "," << y;
    }
}

TEST(ImageResampling, NothingToResampleGivesNothing)
{
    // An empty source or a zero target size gives an image without pixels.
    EXPECT_TRUE(ResampleRgba(RgbaImage(), 4, 4).pixels.empty());
    EXPECT_TRUE(ResampleRgba(Row({kRed}), 0, 3).pixels.empty());
}

TEST(ImageResampling, LengthsRoundAsTheSystemDoes)
{
    struct Case
    {
        int length, numerator, denominator, expected;
    };
    // The expected values follow MulDiv: 611 x 120 / 96 = 763.75 gives 764, 611 x 144 / 96 = 916.5
    // gives 917, halves such as 3 / 2 and -3 / 2 round away from zero, and a zero denominator
    // gives -1.
    const Case cases[] = {
        {611, 96, 96, 611}, {611, 120, 96, 764}, {611, 144, 96, 917}, {611, 192, 96, 1222},
        {33, 120, 96, 41},  {1, 144, 96, 2},     {5, 150, 100, 8},    {3, 1, 2, 2},
        {-3, 1, 2, -2},     {0, 144, 96, 0},     {7, 1, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleLength(c.length, c.numerator, c.denominator), c.expected)
            << c.length << " * " << c.numerator << " / " << c.denominator;
}
