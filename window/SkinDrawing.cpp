/*
 * Draws skin images and plain bitmaps through StretchBlt, and keeps the DPI of the resources'
 * images in step with the windows. Parts of images are given in layout units and mapped to the
 * face's pixels in proportion. The face drawn is the composite plane when there is one, otherwise
 * the colour plane. Copy and Stretch end in StretchPart over the whole image, and StretchWhole and
 * CopyOfBitmap end in StretchBitmap.
 */
#include "window/SkinDrawing.h"

#include "resources/Resources.h"
#include "resources/SkinImage.h"
#include "window/Canvas.h"
#include "window/Window.h"

#include <cstdlib>

namespace SkinDrawing
{
CSkinImage* Image(CResources* resources, long id)
{
    CSkinImage* image = nullptr;
    // Any result but Success gives null, even when the pointer was filled in.
    if (resources && resources->GetImage(id, &image) == ResourceResult::Success)
        return image;
    return nullptr;
}

CDisplayScale ImageScale()
{
    const CResources* resources = Ui::Resources();
    // Falls back to the base DPI when no resources are set.
    return CDisplayScale(resources ? resources->DisplayDpi() : CDisplayScale::kBaseDpi);
}

void FollowScale(const CDisplayScale& scale)
{
    CResources* resources = Ui::Resources();
    // SetDisplayDpi is called only for a different DPI, so a window at the scale already in use
    // changes nothing.
    if (resources && resources->DisplayDpi() != scale.Dpi())
        resources->SetDisplayDpi(scale.Dpi());
}

SIZE UnitSize(const CSkinImage* image) { return image ? image->UnitSize() : SIZE{0, 0}; }

int UnitWidth(const CSkinImage* image) { return UnitSize(image).cx; }
int UnitHeight(const CSkinImage* image) { return UnitSize(image).cy; }

bool ComposeOver(CSkinImage* image, HBITMAP background, int x, int y)
{
    if (!image || !image->SetBackground(background))
        return false;
    // The position is turned into pixels of the images' scale, the scale the background bitmap is
    // made in. Compose must return more than 0 for success.
    const CDisplayScale scale = ImageScale();
    return image->Compose(scale.Pixels(x), scale.Pixels(y)) > 0;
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
    // An empty target, or an empty or inverted source rectangle, draws nothing. The memory context
    // is made compatible with `dc`.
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
    if (!image)
        return;
    // The part in the face's pixels: the same fraction of the image.
    const SIZE units = UnitSize(image);
    const int pixelsWide = image->GetWidth(CSkinImage::ColourPlane);
    const int pixelsHigh = image->GetHeight(CSkinImage::ColourPlane);
    // An image without a size in units draws nothing, which also keeps MulDiv away from a zero
    // divisor.
    if (units.cx <= 0 || units.cy <= 0)
        return;
    // Take an image 20 units wide whose colour plane is 30 pixels wide. A source from 10 to 20
    // units maps to pixels 15 to 30.
    const RECT pixels{::MulDiv(source.left, pixelsWide, units.cx), ::MulDiv(source.top, pixelsHigh, units.cy),
                      ::MulDiv(source.right, pixelsWide, units.cx), ::MulDiv(source.bottom, pixelsHigh, units.cy)};
    StretchBitmap(dc, Face(image), x, y, width, height, pixels, rop);
}

SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP description{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof description, &description))
        return SIZE{0, 0};
    // Bottom-up bitmaps report a negative height, hence the absolute value.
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
    // The bitmap of the canvas is handed over to the caller. An empty CBitmap comes back when the
    // canvas cannot be made.
    CCanvas canvas(nullptr, size.cx, size.cy); // pixel for pixel, unmapped
    if (!canvas)
        return CBitmap();
    StretchWhole(canvas.Dc(), bitmap, 0, 0, size.cx, size.cy);
    return canvas.TakeBitmap();
}

void Stretch(HDC dc, const CSkinImage* image, int x, int y, int width, int height, DWORD rop)
{
    // The whole image in units is the source, so StretchPart maps it onto all of the face's
    // pixels.
    const SIZE units = UnitSize(image);
    StretchPart(dc, image, x, y, width, height, RECT{0, 0, units.cx, units.cy}, rop);
}

void Copy(HDC dc, const CSkinImage* image, int x, int y, DWORD rop)
{
    const SIZE units = UnitSize(image);
    Stretch(dc, image, x, y, units.cx, units.cy, rop);
}
} // namespace SkinDrawing
