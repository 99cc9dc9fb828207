/*
 * Looks up skin images by identifier and blits their drawable plane into a device context: the
 * composite when one exists, otherwise the colour plane. Copy and Stretch both pass the whole
 * image as the source rectangle to StretchPart, which does the actual blit.
 */
#include "controls/SkinDrawing.h"

#include "resources/Resources.h"
#include "resources/SkinImage.h"

namespace SkinDrawing
{
CSkinImage* Image(CResources* resources, long id)
{
    CSkinImage* image = nullptr;
    // A failed lookup and a null resource holder both give null, so callers need only one check.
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

void StretchPart(HDC dc, const CSkinImage* image, int x, int y, int width, int height, RECT source, DWORD rop)
{
    const HBITMAP face = Face(image);
    // Nothing is drawn for a missing face, an empty destination, or an empty or inverted source
    // rectangle.
    if (!face || width <= 0 || height <= 0 || source.right <= source.left || source.bottom <= source.top)
        return;
    const HDC sourceDc = ::CreateCompatibleDC(dc);
    if (!sourceDc)
        return;
    // The previous selection is restored before the memory DC is deleted, so the face is not left
    // selected in a destroyed DC.
    const HGDIOBJ previous = ::SelectObject(sourceDc, face);
    ::StretchBlt(dc, x, y, width, height, sourceDc, source.left, source.top, source.right - source.left,
                 source.bottom - source.top, rop);
    ::SelectObject(sourceDc, previous);
    ::DeleteDC(sourceDc);
}

void Stretch(HDC dc, const CSkinImage* image, int x, int y, int width, int height, DWORD rop)
{
    // The source rectangle is the colour plane's full size, applied to whichever plane Face
    // returns.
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
