// The dotted frame the setup's own focusable controls (radio buttons, links,
// static texts and bitmaps) draw along their edges while they have the
// keyboard focus.
#pragma once

#include "base/Platform.h"

namespace FocusFrame
{
// The frame's colour: light teal, visible on the skin's light page. With a
// high-contrast theme on, the theme's text colour.
constexpr COLORREF kColour = RGB(127, 200, 200);

// Draws the frame inside `rect`: its right and bottom lines lie one pixel
// inside, as a window's client rectangle excludes them.
void Draw(HDC dc, const RECT& rect);
} // namespace FocusFrame
