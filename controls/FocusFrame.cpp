/*
 * Draws the dotted focus rectangle with a one-pixel pen, outline only.
 */
#include "controls/FocusFrame.h"

#include "base/GdiHandles.h"
#include "window/SkinColours.h"

namespace FocusFrame
{
void Draw(HDC dc, const RECT& rect)
{
    using CPen = CGdiObject<HPEN>;
    CPen pen(::CreatePen(PS_DOT, 1, SkinColours::HighContrast() ? ::GetSysColor(COLOR_WINDOWTEXT) : kColour));
    // Without a pen nothing is drawn.
    if (!pen)
        return;
    CSelectObject selectPen(dc, pen.Get());
    // The null brush leaves the inside unfilled.
    CSelectObject selectBrush(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}
} // namespace FocusFrame
