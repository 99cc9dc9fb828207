#include "resources/SkinImage.h"

#include "base/UniqueHandle.h"
#include "resources/PngDecoder.h"

#include <cstring>
#include <vector>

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
    plane.stride = Stride24(width);
    plane.byteCount = plane.stride * static_cast<std::size_t>(height);
    std::memset(plane.bits, 0, plane.byteCount);
    return true;
}

void CSkinImage::FillPlane(CPlane& plane, const std::uint8_t* topDownRows)
{
    const std::size_t rowBytes = static_cast<std::size_t>(plane.width) * 3;
    for (int row = 0; row < plane.height; ++row)
        std::memcpy(plane.bits + static_cast<std::size_t>(plane.height - 1 - row) * plane.stride,
                    topDownRows + static_cast<std::size_t>(row) * rowBytes, rowBytes);
    ::GdiFlush();
}

bool CSkinImage::LoadFromMemory(const std::uint8_t* data, std::size_t size)
{
    DecodedImage decoded;
    return DecodePng(data, size, decoded) && LoadDecoded(decoded);
}

bool CSkinImage::LoadDecoded(const DecodedImage& decoded)
{
    if (!CreatePlane(m_planes[ColourPlane], decoded.width, decoded.height))
        return false;
    FillPlane(m_planes[ColourPlane], decoded.colour.data());
    // What was composed from the pixels before no longer shows them.
    m_planes[MaskPlane] = CPlane();
    m_planes[BackgroundPlane] = CPlane();
    m_planes[CompositePlane] = CPlane();
    if (!decoded.mask.empty() && CreatePlane(m_planes[MaskPlane], decoded.width, decoded.height))
        FillPlane(m_planes[MaskPlane], decoded.mask.data());
    return true;
}

bool CSkinImage::LoadFromFile(const std::wstring& path)
{
    CUniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart > 64 * 1024 * 1024)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size()))
        return false;
    return LoadFromMemory(bytes.data(), bytes.size());
}

HBITMAP CSkinImage::GetBitmap(int plane) const
{
    return plane >= 0 && plane < 4 ? m_planes[plane].bitmap.Get() : nullptr;
}

int CSkinImage::GetWidth(int plane) const { return plane >= 0 && plane < 4 ? m_planes[plane].width : 0; }
int CSkinImage::GetHeight(int plane) const { return plane >= 0 && plane < 4 ? m_planes[plane].height : 0; }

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
    if (x < 0 || y < 0 || !colour.bitmap || !mask.bitmap || !background.bitmap ||
        x + colour.width > background.width || y + colour.height > background.height)
        return -1;
    CPlane& composite = m_planes[CompositePlane];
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
        const std::uint8_t* b = background.bits +
                                static_cast<std::size_t>(background.height - 1 - (y + row)) * background.stride +
                                static_cast<std::size_t>(x) * 3;
        std::uint8_t* out = composite.bits + imageRow;
        std::size_t i = 0;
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
    return colour.height;
}
