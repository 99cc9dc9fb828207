/*
 * Draws off screen: the constructor selects a bitmap of scaled pixels into a memory context mapped
 * to layout units, and CopyTo transfers it in one blit. TakeBitmap deselects the bitmap so it
 * lives on after the canvas.
 */
#include "window/Canvas.h"

#include <algorithm>

namespace
{
HBITMAP CreateBitmapFor(HDC compatibleWith, int width, int height)
{
    // A zero or negative size gives no bitmap, and the canvas then tests false.
    if (width <= 0 || height <= 0)
        return nullptr;
    if (compatibleWith)
        return ::CreateCompatibleBitmap(compatibleWith, width, height);
    const HDC screen = ::GetDC(nullptr);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    return bitmap;
}
} // namespace

// The bitmap is sized in pixels while width and height stay in units: 100 units at 120 DPI make a
// bitmap 125 pixels wide.
CCanvas::CCanvas(HDC compatibleWith, int width, int height, CDisplayScale scale)
    : m_dc(compatibleWith),
      m_bitmap(CreateBitmapFor(compatibleWith, scale.Pixels(width), scale.Pixels(height))),
      m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_scale(scale)
{
    if (!m_bitmap || !m_dc)
        return;
    m_previous = ::SelectObject(m_dc.Get(), m_bitmap.Get());
    // The canvas's own context keeps the mapping for its whole life.
    if (!m_scale.IsBase())
        CScaledDc::MapForGood(m_dc.Get(), m_scale);
}

CCanvas::~CCanvas() { Deselect(); }

// Puts the context's original bitmap back so the canvas's bitmap is free before it is handed over
// or the context goes; an HGDI_ERROR is not put back.
void CCanvas::Deselect()
{
    if (m_previous && m_previous != HGDI_ERROR)
        ::SelectObject(m_dc.Get(), m_previous);
    m_previous = nullptr;
}

void CCanvas::CopyTo(HDC target, int x, int y) const
{
    if (*this)
        ::BitBlt(target, x, y, m_width, m_height, m_dc.Get(), 0, 0, SRCCOPY);
}

CBitmap CCanvas::TakeBitmap()
{
    Deselect();
    return std::move(m_bitmap);
}
