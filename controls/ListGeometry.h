// Where the rows of the drop-down list lie and which row comes first after a
// scroll: plain arithmetic on heights, counts and indexes.
#pragma once

#include "base/Platform.h"

namespace ListGeometry
{
constexpr int kRowHeight = 15;
// The inner rectangle, where clicks count, is the client area inset by this.
constexpr int kInset = 3;
// Row texts and fills start here.
constexpr int kRowLeft = 6;

// How many rows the list shows in a client area this high.
int VisibleRows(int clientHeight);
// The row under a point, counted from the first row shown; -1 outside the
// inner rectangle.
int RowAt(POINT point, SIZE client);
// The largest first row that still fills the list.
int LastTop(int visible, int count);
// The first row after a WM_VSCROLL code; `thumb` is the position it carries.
int TopAfterScroll(int code, int thumb, int top, int visible, int count);
// The first row that brings row `index` into view, moving as little as possible.
int TopShowing(int index, int top, int visible);
} // namespace ListGeometry
