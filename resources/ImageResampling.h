// Resizes straight-alpha RGBA8 pictures for drawing at a display scale: an
// area average when a side shrinks (each target pixel is the mean of the
// source area it covers, partly covered pixels weighted by the part), a
// bilinear interpolation when a side grows. Colours are averaged weighted by
// their alpha, so the colour of a fully transparent pixel never tints the
// edge of an opaque shape next to it.
#pragma once

#include <cstdint>
#include <vector>

struct RgbaImage
{
    int width = 0;
    int height = 0;
    // Red, green, blue, alpha per pixel, rows top first, no padding.
    std::vector<std::uint8_t> pixels;
};

// The picture at `width` x `height` (both at least 1); an exact copy when the
// size is the source's. An empty source gives an empty picture.
RgbaImage ResampleRgba(const RgbaImage& source, int width, int height);

// round(length * numerator / denominator), halves away from zero, as the
// system's MulDiv rounds: the one way a unit length becomes pixels.
int ScaleLength(int length, int numerator, int denominator);
