// One decoded skin image, kept as 24-bit device-independent bitmaps: the
// colour plane, for images with alpha a mask plane (255 minus alpha), a
// snapshot of what lies beneath it, and the composite of the two, which the
// caller copies to the screen with a plain block transfer.
#pragma once

#include "base/GdiHandles.h"
#include "base/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string>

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

    // True when a colour plane was produced.
    bool LoadFromMemory(const std::uint8_t* data, std::size_t size);
    bool LoadFromFile(const std::wstring& path);
    // Takes decoded pixels (a mask plane when they carry one); the planes
    // before are replaced.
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

    static bool CreatePlane(CPlane& plane, int width, int height);
    static void FillPlane(CPlane& plane, const std::uint8_t* topDownRows);

    CPlane m_planes[4];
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
