/*
 * CSkinImage keeps the PNG bytes of an image at 100 % and at any larger percents, in ascending
 * order, and draws one of them into four 24-bit DIB planes: colour, mask, background and
 * composite. A load decodes the 100 % file into the colour and mask planes; AddLargerFromMemory
 * adds sources, and SetDpi picks the source for a DPI and resamples it to the 100 % size scaled to
 * that DPI. SetBackground snapshots a bitmap, and Compose blends the colour plane over part of it
 * through the mask into the composite plane. The mask holds 255 minus alpha, repeated in all three
 * bytes of a pixel.
 */
#include "resources/SkinImage.h"

#include "base/UniqueHandle.h"
#include "resources/ImageResampling.h"
#include "resources/PngDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Makes a zero-filled bottom-up 24-bit DIB section; on failure the plane passed in is left as it
// was.
bool CSkinImage::CreatePlane(CPlane& plane, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // positive: rows stored bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    CBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return false;
    plane.bitmap = std::move(bitmap);
    plane.bits = static_cast<std::uint8_t*>(bits);
    plane.width = width;
    plane.height = height;
    // stride is the padded length of one stored row, and byteCount covers every row with its
    // padding.
    plane.stride = Stride24(width);
    plane.byteCount = plane.stride * static_cast<std::size_t>(height);
    std::memset(plane.bits, 0, plane.byteCount);
    return true;
}

// topDownRows holds width * 3 tightly packed bytes per row, top row first; row 0 is written to the
// last stored row because the DIB is bottom-up.
void CSkinImage::FillPlane(CPlane& plane, const std::uint8_t* topDownRows)
{
    const std::size_t rowBytes = static_cast<std::size_t>(plane.width) * 3;
    for (int row = 0; row < plane.height; ++row)
        std::memcpy(plane.bits + static_cast<std::size_t>(plane.height - 1 - row) * plane.stride,
                    topDownRows + static_cast<std::size_t>(row) * rowBytes, rowBytes);
    ::GdiFlush();
}

namespace
{
// Swaps the first and third colour bytes into RGBA order for the resampler and turns the mask into
// alpha: mask 0 gives alpha 255, mask 255 gives 0, and with no mask every pixel is opaque.
RgbaImage ToRgba(const DecodedImage& picture)
{
    RgbaImage rgba;
    rgba.width = picture.width;
    rgba.height = picture.height;
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    rgba.pixels.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i)
    {
        rgba.pixels[i * 4] = picture.colour[i * 3 + 2];
        rgba.pixels[i * 4 + 1] = picture.colour[i * 3 + 1];
        rgba.pixels[i * 4 + 2] = picture.colour[i * 3];
        rgba.pixels[i * 4 + 3] = picture.mask.empty() ? 255 : static_cast<std::uint8_t>(255 - picture.mask[i * 3]);
    }
    return rgba;
}

// The inverse of ToRgba; the mask byte is written to all three channels so each colour channel
// blends with the same weight.
DecodedImage FromRgba(const RgbaImage& rgba, bool withMask)
{
    DecodedImage picture;
    picture.width = rgba.width;
    picture.height = rgba.height;
    const std::size_t pixels = static_cast<std::size_t>(rgba.width) * rgba.height;
    picture.colour.resize(pixels * 3);
    if (withMask)
        picture.mask.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i)
    {
        picture.colour[i * 3] = rgba.pixels[i * 4 + 2];
        picture.colour[i * 3 + 1] = rgba.pixels[i * 4 + 1];
        picture.colour[i * 3 + 2] = rgba.pixels[i * 4];
        if (withMask)
            picture.mask[i * 3] = picture.mask[i * 3 + 1] = picture.mask[i * 3 + 2] =
                static_cast<std::uint8_t>(255 - rgba.pixels[i * 4 + 3]);
    }
    return picture;
}
} // namespace

// A colour plane failure returns false with the old planes intact, while a mask plane failure just
// leaves the image without a mask; background and composite are dropped because they belonged to
// the earlier picture.
bool CSkinImage::BuildPlanes(const DecodedImage& picture)
{
    CPlane colour;
    if (!CreatePlane(colour, picture.width, picture.height))
        return false;
    FillPlane(colour, picture.colour.data());
    CPlane mask;
    if (!picture.mask.empty() && CreatePlane(mask, picture.width, picture.height))
        FillPlane(mask, picture.mask.data());
    m_planes[ColourPlane] = std::move(colour);
    m_planes[MaskPlane] = std::move(mask);
    m_planes[BackgroundPlane] = CPlane();
    m_planes[CompositePlane] = CPlane();
    return true;
}

// Replaces the planes only; the PNG sources and m_dpi stay, so a later SetDpi at another DPI
// rebuilds the planes from the PNG.
bool CSkinImage::LoadDecoded(const DecodedImage& decoded) { return BuildPlanes(decoded); }

// The raw PNG bytes are kept so SetDpi can decode the chosen source again at any time; the decoded
// picture goes back to the caller.
bool CSkinImage::MakeSource(int percent, const std::uint8_t* data, std::size_t size, CSource& source,
                            DecodedImage& picture)
{
    if (!DecodePng(data, size, picture))
        return false;
    source.percent = percent;
    source.width = picture.width;
    source.height = picture.height;
    source.png.assign(data, data + size);
    return true;
}

bool CSkinImage::LoadFromMemory(const std::uint8_t* data, std::size_t size)
{
    CSource source;
    DecodedImage picture;
    if (!MakeSource(100, data, size, source, picture) || !BuildPlanes(picture))
        return false;
    // Sources are replaced only after decoding and building succeed, so a failed load keeps the
    // previous image; m_dpi is 96 because the planes are at the unit size.
    m_sources.clear();
    m_sources.push_back(std::move(source));
    m_dpi = 96;
    return true;
}

bool CSkinImage::ReadFile(const std::wstring& path, std::vector<std::uint8_t>& bytes)
{
    CUniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    // Files over 64 MiB are refused; an empty file reads as true with no bytes.
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart > 64 * 1024 * 1024)
        return false;
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    return bytes.empty() ||
           (::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
            read == bytes.size());
}

bool CSkinImage::LoadFromFile(const std::wstring& path)
{
    std::vector<std::uint8_t> bytes;
    return ReadFile(path, bytes) && LoadFromMemory(bytes.data(), bytes.size());
}

bool CSkinImage::AddLargerFromMemory(int percent, const std::uint8_t* data, std::size_t size)
{
    // Larger versions need the 100 % source first and a percent above 100; a percent already held
    // is refused.
    if (m_sources.empty() || percent <= 100)
        return false;
    // Finds the first source with a percent at least as large, keeping the list ascending: with
    // 100 and 200 held, 150 goes between them.
    auto place = m_sources.begin();
    while (place != m_sources.end() && place->percent < percent)
        ++place;
    if (place != m_sources.end() && place->percent == percent)
        return false;
    CSource source;
    DecodedImage picture;
    if (!MakeSource(percent, data, size, source, picture))
        return false;
    m_sources.insert(place, std::move(source));
    if (m_dpi != 96)
    {
        // The planes may now come from the new picture.
        const int dpi = m_dpi;
        // Zeroing m_dpi defeats SetDpi's early return, so the planes are rebuilt at the same DPI.
        m_dpi = 0;
        SetDpi(dpi);
    }
    return true;
}

bool CSkinImage::AddLargerFromFile(int percent, const std::wstring& path)
{
    std::vector<std::uint8_t> bytes;
    return ReadFile(path, bytes) && AddLargerFromMemory(percent, bytes.data(), bytes.size());
}

std::vector<int> CSkinImage::Percents() const
{
    std::vector<int> percents;
    for (const CSource& source : m_sources)
        percents.push_back(source.percent);
    return percents;
}

SIZE CSkinImage::UnitSize() const
{
    // The 100 % source always comes first, so its size is what every DPI scales from.
    if (m_sources.empty())
        return SIZE{0, 0};
    return SIZE{m_sources.front().width, m_sources.front().height};
}

// At 144 DPI, 100 gives 9600, below 14400, and 150 gives 14400, enough, so the 150 % source is
// used; if none is large enough the largest is used.
const CSkinImage::CSource& CSkinImage::SourceFor(int dpi) const
{
    // percent / 100 >= dpi / 96, in whole numbers.
    for (const CSource& source : m_sources)
        if (static_cast<long long>(source.percent) * 96 >= static_cast<long long>(dpi) * 100)
            return source;
    return m_sources.back();
}

bool CSkinImage::SetDpi(int dpi)
{
    if (dpi <= 0 || m_sources.empty())
        return false;
    // The early return needs an existing colour plane, so a DPI whose build failed is tried again.
    if (dpi == m_dpi && m_planes[ColourPlane].bitmap)
        return true;
    const SIZE unit = UnitSize();
    // Each side is the unit size scaled from 96 to dpi, never below one pixel.
    const int width = std::max(1, ScaleLength(unit.cx, dpi, 96));
    const int height = std::max(1, ScaleLength(unit.cy, dpi, 96));
    const CSource& source = SourceFor(dpi);
    DecodedImage picture;
    if (!DecodePng(source.png.data(), source.png.size(), picture))
        return false;
    bool built = false;
    // A source already at the target size is used as decoded; any other is resampled through RGBA,
    // and the mask survives only if the source had one.
    if (picture.width == width && picture.height == height)
        built = BuildPlanes(picture);
    else
    {
        const bool withMask = !picture.mask.empty();
        const RgbaImage rgba = ToRgba(picture);
        picture = DecodedImage(); // not needed beside its RGBA copy
        built = BuildPlanes(FromRgba(ResampleRgba(rgba, width, height), withMask));
    }
    // m_dpi changes only on success, so the early return never hides a failed build.
    if (built)
        m_dpi = dpi;
    return built;
}

HBITMAP CSkinImage::GetBitmap(int plane) const
{
    // Plane indexes outside 0 to 3 give a null bitmap, and width and height 0.
    return plane >= 0 && plane < 4 ? m_planes[plane].bitmap.Get() : nullptr;
}

int CSkinImage::GetWidth(int plane) const { return plane >= 0 && plane < 4 ? m_planes[plane].width : 0; }
int CSkinImage::GetHeight(int plane) const { return plane >= 0 && plane < 4 ? m_planes[plane].height : 0; }

// Copies the bitmap into an owned plane, so later changes to the source do not reach it; a
// negative height is taken by its size.
bool CSkinImage::SetBackground(HBITMAP source)
{
    BITMAP description{};
    if (!source || !::GetObjectW(source, sizeof description, &description))
        return false;
    CPlane snapshot;
    if (!CreatePlane(snapshot, description.bmWidth, std::abs(description.bmHeight)))
        return false;
    CMemoryDC sourceDC;
    CMemoryDC targetDC;
    {
        // Selections are undone when this block ends, before the flush and before the plane is
        // stored.
        CSelectObject selectSource(sourceDC.Get(), source);
        CSelectObject selectTarget(targetDC.Get(), snapshot.bitmap.Get());
        if (!::BitBlt(targetDC.Get(), 0, 0, snapshot.width, snapshot.height, sourceDC.Get(), 0, 0, SRCCOPY))
            return false;
    }
    ::GdiFlush();
    m_planes[BackgroundPlane] = std::move(snapshot);
    return true;
}

int CSkinImage::Compose(int x, int y)
{
    const CPlane& colour = m_planes[ColourPlane];
    const CPlane& mask = m_planes[MaskPlane];
    const CPlane& background = m_planes[BackgroundPlane];
    // Fails with -1 unless colour, mask and background planes exist and the image fits inside the
    // background at (x, y).
    if (x < 0 || y < 0 || !colour.bitmap || !mask.bitmap || !background.bitmap ||
        x + colour.width > background.width || y + colour.height > background.height)
        return -1;
    CPlane& composite = m_planes[CompositePlane];
    // The composite plane is reused while its size matches the colour plane.
    if (!composite.bitmap || composite.width != colour.width || composite.height != colour.height)
    {
        if (!CreatePlane(composite, colour.width, colour.height))
            return -1;
    }
    ::GdiFlush();
    const std::size_t rowBytes = static_cast<std::size_t>(colour.width) * 3;
    for (int row = 0; row < colour.height; ++row)
    {
        // Both bitmaps store their bottom row first.
        const std::size_t imageRow = static_cast<std::size_t>(colour.height - 1 - row) * colour.stride;
        const std::uint8_t* c = colour.bits + imageRow;
        const std::uint8_t* m = mask.bits + imageRow;
        // Background row y + row is stored at height - 1 - (y + row): with a background 400 high
        // and y 10, image row 0 blends with stored row 389, starting x * 3 bytes in.
        const std::uint8_t* b = background.bits +
                                static_cast<std::size_t>(background.height - 1 - (y + row)) * background.stride +
                                static_cast<std::size_t>(x) * 3;
        std::uint8_t* out = composite.bits + imageRow;
        std::size_t i = 0;
        // Works on raw bytes, four at a time and then the rest; padding bytes at row ends are not
        // written.
        for (; i + 4 <= rowBytes; i += 4)
        {
            out[i] = BlendChannel(c[i], b[i], m[i]);
            out[i + 1] = BlendChannel(c[i + 1], b[i + 1], m[i + 1]);
            out[i + 2] = BlendChannel(c[i + 2], b[i + 2], m[i + 2]);
            out[i + 3] = BlendChannel(c[i + 3], b[i + 3], m[i + 3]);
        }
        for (; i < rowBytes; ++i)
            out[i] = BlendChannel(c[i], b[i], m[i]);
    }
    // Returns the number of rows composed.
    return colour.height;
}
