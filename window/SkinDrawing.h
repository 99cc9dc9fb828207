// Drawing skin images into a device context: the composite over the page
// background when one was made, otherwise the image's own colours.
#pragma once

#include "base/GdiHandles.h"
#include "base/Platform.h"

class CResources;
class CSkinImage;

namespace SkinDrawing
{
// The image with this identifier, or null.
CSkinImage* Image(CResources* resources, long id);
// The plane to draw: the composite when there is one, else the colour plane.
HBITMAP Face(const CSkinImage* image);
// Copies the whole face to (x, y).
void Copy(HDC dc, const CSkinImage* image, int x, int y, DWORD rop = SRCCOPY);
// Stretches the whole face over the rectangle.
void Stretch(HDC dc, const CSkinImage* image, int x, int y, int width, int height, DWORD rop = SRCCOPY);
// Stretches a part of the face over the rectangle.
void StretchPart(HDC dc, const CSkinImage* image, int x, int y, int width, int height, RECT source,
                 DWORD rop = SRCCOPY);

// The same for a plain bitmap; nothing happens without one.
void StretchBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, RECT source, DWORD rop = SRCCOPY);
// Stretches the whole bitmap over the rectangle.
void StretchWhole(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, DWORD rop = SRCCOPY);
// Width and height of a bitmap (0 by 0 without one).
SIZE BitmapSize(HBITMAP bitmap);
// A bitmap of its own with the same picture: a copy of one plane of a shared
// skin image that later compositions of that image leave alone.
CBitmap CopyOfBitmap(HBITMAP bitmap);
} // namespace SkinDrawing
