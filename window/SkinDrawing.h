// Drawing skin images into a device context: the composite over the page
// background when one was made, otherwise the image's own colours.
// Positions, sizes and the parts of images are layout units; the images'
// bitmaps have the pixels of the display scale they were made for, and a
// context mapped at that scale (CScaledDc) gets them pixel for pixel.
#pragma once

#include "base/GdiHandles.h"
#include "base/Platform.h"
#include "window/DisplayScale.h"

class CResources;
class CSkinImage;

namespace SkinDrawing
{
// The image with this identifier, or null.
CSkinImage* Image(CResources* resources, long id);
// The scale the skin's images are made for.
CDisplayScale ImageScale();
// Makes the skin's images for `scale` (the scale of the window shown last)
// when they are made for another.
void FollowScale(const CDisplayScale& scale);
// An image's size in layout units (0 by 0 without one).
SIZE UnitSize(const CSkinImage* image);
int UnitWidth(const CSkinImage* image);
int UnitHeight(const CSkinImage* image);
// Composes the image over `background` (a bitmap made at the images'
// scale) with its top-left corner at (x, y) units of that background.
bool ComposeOver(CSkinImage* image, HBITMAP background, int x, int y);
// The plane to draw: the composite when there is one, else the colour plane.
HBITMAP Face(const CSkinImage* image);
// Copies the whole face to (x, y).
void Copy(HDC dc, const CSkinImage* image, int x, int y, DWORD rop = SRCCOPY);
// Stretches the whole face over the rectangle.
void Stretch(HDC dc, const CSkinImage* image, int x, int y, int width, int height, DWORD rop = SRCCOPY);
// Stretches a part of the face, in the image's units, over the rectangle.
void StretchPart(HDC dc, const CSkinImage* image, int x, int y, int width, int height, RECT source,
                 DWORD rop = SRCCOPY);

// The same for a plain bitmap, the part in its pixels; nothing happens
// without one.
void StretchBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, RECT source, DWORD rop = SRCCOPY);
// Stretches the whole bitmap over the rectangle.
void StretchWhole(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, DWORD rop = SRCCOPY);
// Width and height of a bitmap (0 by 0 without one).
SIZE BitmapSize(HBITMAP bitmap);
// A bitmap of its own with the same picture: a copy of one plane of a shared
// skin image that later compositions of that image leave alone.
CBitmap CopyOfBitmap(HBITMAP bitmap);
} // namespace SkinDrawing
