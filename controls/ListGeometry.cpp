/*
 * Pure arithmetic on the list's rows, with no window calls except PtInRect.
 */
#include "controls/ListGeometry.h"

#include <algorithm>

namespace ListGeometry
{
int VisibleRows(int clientHeight)
{
    const int innerHeight = clientHeight - 2 * kInset;
    // The +5 lets a row missing up to 5 pixels still count: a 100 pixel client has 94 inner
    // pixels, and (94 + 5) / 15 gives 6 rows.
    return std::max(0, (innerHeight + 5) / kRowHeight);
}

int RowAt(POINT point, SIZE client)
{
    const RECT inner{kInset, kInset, client.cx - kInset, client.cy - kInset};
    if (!::PtInRect(&inner, point))
        return -1;
    // Rows are drawn from the top of the client area, so the row is counted
    // from there, not from the inner rectangle's top.
    return point.y / kRowHeight;
}

int LastTop(int visible, int count) { return std::max(0, count - visible); }

int TopAfterScroll(int code, int thumb, int top, int visible, int count)
{
    switch (code)
    {
    case SB_LINEUP:
        return std::max(0, top - 1);
    case SB_LINEDOWN:
        // A line down stops once the last row is shown.
        return top + visible < count ? top + 1 : top;
    case SB_PAGEUP:
        return std::max(0, top - visible);
    case SB_PAGEDOWN:
        return std::min(top + visible, LastTop(visible, count));
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return LastTop(visible, count);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Thumb positions are clamped, so a stale or too-large position still lands between 0 and
        // the last full top.
        return std::clamp(thumb, 0, LastTop(visible, count));
    default:
        return top;
    }
}

int TopShowing(int index, int top, int visible)
{
    if (index < top)
        return index;
    // A row below the view becomes the last one shown, e.g. index 12, top 0, 8 visible gives 5; a
    // visible count of 0 counts as 1.
    if (index >= top + visible)
        return index - std::max(visible, 1) + 1;
    return top;
}
} // namespace ListGeometry
