// One decoded skin image, kept as 24-bit device-independent bitmaps: the
// colour plane, for images with alpha a mask plane (255 minus alpha), a
// snapshot of what lies beneath it, and the composite of the two, which the
// caller copies to the screen with a plain block transfer.
//
// The image's unit size is its 100 % picture's size; layout works in those
// units. For a display above 96 DPI the colour and mask planes are rebuilt at
// the unit size times dpi / 96, from the larger version that fits best.
#pragma once

#include "base/GdiHandles.h"
#include "base/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedImage;

class CSkinImage
{
public:
    enum Plane
    {
        ColourPlane = 0,
        MaskPlane = 1,
        BackgroundPlane = 2,
        CompositePlane = 3,
    };

    CSkinImage() = default;
    CSkinImage(const CSkinImage&) = delete;
    CSkinImage& operator=(const CSkinImage&) = delete;

    // The 100 % picture: replaces every picture held before and draws it
    // pixel for pixel (96 DPI). True when a colour plane was produced.
    bool LoadFromMemory(const std::uint8_t* data, std::size_t size);
    bool LoadFromFile(const std::wstring& path);
    // A larger version drawn for `percent` (above 100) of the unit size; the
    // first one given for a percent stays. False when it is not added: no
    // 100 % picture yet, a percent of 100 or less, or not a PNG it reads.
    bool AddLargerFromMemory(int percent, const std::uint8_t* data, std::size_t size);
    bool AddLargerFromFile(int percent, const std::wstring& path);
    // The percents of the pictures held, 100 first.
    std::vector<int> Percents() const;

    // Rebuilds the colour and mask planes for a display of `dpi` at the unit
    // size times dpi / 96, rounded as MulDiv rounds: from the smallest
    // picture whose percent reaches dpi / 96, else from the largest; copied
    // when its size is the planes' size, resampled otherwise. The background
    // and composite planes are dropped (compose again). Nothing changes when
    // `dpi` is the current one. False when there is no picture or `dpi` is
    // not positive.
    bool SetDpi(int dpi);
    int Dpi() const { return m_dpi; }
    // The 100 % picture's size: what layout counts with.
    SIZE UnitSize() const;
    // Draws these pixels (a mask plane when they carry one) instead of the
    // planes of now, at their size, until the planes are rebuilt for another
    // DPI; the pictures held stay as they are.
    bool LoadDecoded(const DecodedImage& decoded);

    HBITMAP GetBitmap(int plane) const;
    int GetWidth(int plane) const;
    int GetHeight(int plane) const;
    bool HasMask() const { return static_cast<bool>(m_planes[MaskPlane].bitmap); }

    // Takes a 24-bit copy of the whole source bitmap as the background.
    bool SetBackground(HBITMAP source);
    // Composes the colour plane through the mask over the background piece
    // whose top-left corner is (x, y). Returns the rows written, or -1 when
    // nothing was composed (negative position, no mask, no background, or a
    // piece that does not lie inside the background).
    int Compose(int x, int y);

private:
    struct CPlane
    {
        CBitmap bitmap;
        std::uint8_t* bits = nullptr; // the DIB's pixels, bottom row first
        int width = 0;
        int height = 0;
        std::size_t stride = 0;
        std::size_t byteCount = 0;
    };

    // A picture is kept as its PNG bytes, a fraction of its decoded size,
    // and decoded again only when the planes are rebuilt from it.
    struct CSource
    {
        int percent = 100;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> png;
    };

    static bool CreatePlane(CPlane& plane, int width, int height);
    static void FillPlane(CPlane& plane, const std::uint8_t* topDownRows);
    static bool ReadFile(const std::wstring& path, std::vector<std::uint8_t>& bytes);
    // The held picture to draw `dpi` from.
    const CSource& SourceFor(int dpi) const;
    // Decodes a PNG into a source of `percent`; false when it is no PNG it reads.
    static bool MakeSource(int percent, const std::uint8_t* data, std::size_t size, CSource& source,
                           DecodedImage& picture);
    // Colour and mask planes of `picture`, replacing the four planes.
    bool BuildPlanes(const DecodedImage& picture);

    CPlane m_planes[4];
    std::vector<CSource> m_sources; // ordered by percent, 100 first
    int m_dpi = 96;
};

// The row stride of a 24-bit bitmap: 3 bytes a pixel, rounded up to 4.
inline std::size_t Stride24(int width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3); }

// Blends one channel exactly: background where the mask is 255 (fully
// transparent), colour where it is 0 (opaque), rounded in between.
inline std::uint8_t BlendChannel(unsigned colour, unsigned background, unsigned mask)
{
    const unsigned sum = background * mask + colour * (255 - mask) + 128; // at most 255*255 + 128
    return static_cast<std::uint8_t>((sum + (sum >> 8)) >> 8);           // sum / 255, rounded
}
