#include "window/SkinDrawing.h"

#include "resources/Resources.h"
#include "resources/SkinImage.h"
#include "window/Canvas.h"

#include <cstdlib>

namespace SkinDrawing
{
CSkinImage* Image(CResources* resources, long id)
{
    CSkinImage* image = nullptr;
    if (resources && resources->GetImage(id, &image) == ResourceResult::Success)
        return image;
    return nullptr;
}

HBITMAP Face(const CSkinImage* image)
{
    if (!image)
        return nullptr;
    const HBITMAP composite = image->GetBitmap(CSkinImage::CompositePlane);
    return composite ? composite : image->GetBitmap(CSkinImage::ColourPlane);
}

void StretchBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, RECT source, DWORD rop)
{
    if (!bitmap || width <= 0 || height <= 0 || source.right <= source.left || source.bottom <= source.top)
        return;
    CMemoryDC sourceDc(dc);
    if (!sourceDc)
        return;
    CSelectObject select(sourceDc.Get(), bitmap);
    ::StretchBlt(dc, x, y, width, height, sourceDc.Get(), source.left, source.top, source.right - source.left,
                 source.bottom - source.top, rop);
}

void StretchPart(HDC dc, const CSkinImage* image, int x, int y, int width, int height, RECT source, DWORD rop)
{
    StretchBitmap(dc, Face(image), x, y, width, height, source, rop);
}

SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP description{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof description, &description))
        return SIZE{0, 0};
    return SIZE{description.bmWidth, std::abs(description.bmHeight)};
}

void StretchWhole(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, DWORD rop)
{
    const SIZE size = BitmapSize(bitmap);
    StretchBitmap(dc, bitmap, x, y, width, height, RECT{0, 0, size.cx, size.cy}, rop);
}

CBitmap CopyOfBitmap(HBITMAP bitmap)
{
    const SIZE size = BitmapSize(bitmap);
    CCanvas canvas(nullptr, size.cx, size.cy);
    if (!canvas)
        return CBitmap();
    StretchWhole(canvas.Dc(), bitmap, 0, 0, size.cx, size.cy);
    return canvas.TakeBitmap();
}

void Stretch(HDC dc, const CSkinImage* image, int x, int y, int width, int height, DWORD rop)
{
    if (image)
        StretchPart(dc, image, x, y, width, height,
                    RECT{0, 0, image->GetWidth(CSkinImage::ColourPlane), image->GetHeight(CSkinImage::ColourPlane)},
                    rop);
}

void Copy(HDC dc, const CSkinImage* image, int x, int y, DWORD rop)
{
    if (image)
        Stretch(dc, image, x, y, image->GetWidth(CSkinImage::ColourPlane), image->GetHeight(CSkinImage::ColourPlane),
                rop);
}
} // namespace SkinDrawing
