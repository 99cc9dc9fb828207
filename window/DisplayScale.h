// The display scale of a window: the setup lays its pages out in units of a
// 96-DPI display and draws them at the scale of the monitor the window is
// on. Positions and sizes of windows go through Pixels() and Units();
// drawing goes through a device context mapped with CScaledDc, under which
// fonts are rasterised at the device's size (sharp, not an enlarged bitmap).
#pragma once

#include "base/Platform.h"

class CDisplayScale
{
public:
    static constexpr int kBaseDpi = 96;

    CDisplayScale() = default;
    explicit CDisplayScale(int dpi) : m_dpi(dpi > 0 ? dpi : kBaseDpi) {}

    // The scale of the monitor `window` is on, as Windows tells it for the
    // window (per-monitor awareness), or the screen's when Windows cannot.
    static CDisplayScale ForWindow(HWND window);

    int Dpi() const { return m_dpi; }
    bool IsBase() const { return m_dpi == kBaseDpi; }
    // Units of the 96-DPI layout to device pixels, and back (rounded).
    int Pixels(int units) const { return ::MulDiv(units, m_dpi, kBaseDpi); }
    int Units(int pixels) const { return ::MulDiv(pixels, kBaseDpi, m_dpi); }
    RECT Pixels(const RECT& units) const
    {
        return RECT{Pixels(units.left), Pixels(units.top), Pixels(units.right), Pixels(units.bottom)};
    }
    POINT Units(POINT pixels) const { return POINT{Units(pixels.x), Units(pixels.y)}; }

private:
    int m_dpi = kBaseDpi;
};

// Maps a device context so that drawing in layout units comes out at the
// scale; the previous mapping comes back when it goes. At the base scale
// the context is left as it is.
class CScaledDc
{
public:
    CScaledDc(HDC dc, const CDisplayScale& scale);
    ~CScaledDc();
    CScaledDc(const CScaledDc&) = delete;
    // Maps a context that is not handed back (an off-screen one of its own).
    static void MapForGood(HDC dc, const CDisplayScale& scale);
    CScaledDc& operator=(const CScaledDc&) = delete;

private:
    HDC m_dc;
    bool m_mapped = false;
    int m_previousMode = MM_TEXT;
    int m_previousStretch = 0;
    SIZE m_previousWindow{};
    SIZE m_previousViewport{};
};
