// BeginPaint and EndPaint around a window's drawing, the context mapped at
// the window's display scale so that the drawing is in layout units.
#pragma once

#include "base/Platform.h"
#include "window/Canvas.h"
#include "window/DisplayScale.h"

#include <optional>

class CScaledPaint
{
public:
    CScaledPaint(HWND window, const CDisplayScale& scale) : m_window(window), m_dc(::BeginPaint(window, &m_paint))
    {
        m_mapped.emplace(m_dc, scale);
    }
    ~CScaledPaint()
    {
        m_mapped.reset(); // the mapping goes before the context is handed back
        ::EndPaint(m_window, &m_paint);
    }
    CScaledPaint(const CScaledPaint&) = delete;
    CScaledPaint& operator=(const CScaledPaint&) = delete;

    HDC Dc() const { return m_dc; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc;
    std::optional<CScaledDc> m_mapped;
};

// Answers WM_PAINT through a canvas of the client area's size (in layout
// units): `draw` gets the canvas's context, and the finished picture goes
// to the screen in one transfer, so nothing flickers.
template <typename Draw>
void PaintBuffered(HWND window, const CDisplayScale& scale, const RECT& client, Draw draw)
{
    CScaledPaint paint(window, scale);
    CCanvas canvas(paint.Dc(), client.right, client.bottom, scale);
    if (!canvas)
        return;
    draw(canvas.Dc());
    canvas.CopyTo(paint.Dc(), 0, 0);
}
