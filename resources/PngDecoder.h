// Decodes the skin's PNG files into 24-bit colour and, for RGBA images, an
// inverted-alpha mask, the form the skin's composition works with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedImage
{
    int width = 0;
    int height = 0;
    // Blue, green, red per pixel, rows top first, no padding.
    std::vector<std::uint8_t> colour;
    // 255 minus alpha in all three bytes of a pixel; only for 8-bit RGBA.
    std::vector<std::uint8_t> mask;
};

// Images larger than this are refused before anything is allocated for them.
constexpr int kMaxImageSide = 8192;
constexpr std::int64_t kMaxImagePixels = 16 * 1024 * 1024;

// False for anything that is not a complete, valid PNG of a supported form
// (fewer than 8 bits per pixel is not supported): truncated data, bad
// checksums, oversized dimensions.
bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& image);
