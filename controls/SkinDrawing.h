// Drawing skin images into a device context: the composite over the page
// background when one was made, otherwise the image's own colours.
#pragma once

#include "app/Platform.h"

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
} // namespace SkinDrawing
