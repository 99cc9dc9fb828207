// An off-screen bitmap with a memory device context to draw into: the
// controls assemble their pictures (thumbs, faces, whole frames) on one and
// copy it to the screen in a single transfer, so nothing flickers.
#pragma once

#include "base/GdiHandles.h"
#include "base/Platform.h"
#include "window/DisplayScale.h"

class CCanvas
{
public:
    // A bitmap compatible with `compatibleWith` (the screen when null),
    // `width` by `height` layout units at `scale`: the bitmap has the
    // scale's pixels and its context is mapped so that drawing is in units.
    CCanvas(HDC compatibleWith, int width, int height, CDisplayScale scale = CDisplayScale());
    ~CCanvas();
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    explicit operator bool() const { return m_bitmap && m_dc; }
    HDC Dc() const { return m_dc.Get(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Copies the whole canvas to (x, y) of `target`, a context mapped at
    // the canvas's scale (pixel for pixel).
    void CopyTo(HDC target, int x, int y) const;
    // Hands the bitmap over; the canvas cannot be drawn into afterwards.
    CBitmap TakeBitmap();

private:
    void Deselect();

    CMemoryDC m_dc;
    CBitmap m_bitmap;
    HGDIOBJ m_previous = nullptr;
    int m_width;
    int m_height;
    CDisplayScale m_scale;
};
