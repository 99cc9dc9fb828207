// Windows placed in layout units: the positions of child windows are units
// of their parent's client area, sizes are units of the window's scale, and
// the positions of top-level windows stay screen pixels (the monitor's own).
#pragma once

#include "base/Platform.h"
#include "window/DisplayScale.h"

namespace Placement
{
// The scale a new window under `parent` starts at: the parent's, or the
// screen's for a window without one.
CDisplayScale ScaleForNew(HWND parent);
// CreateWindowExW with a size in units (and, for a child, a position in
// units). A top-level window made at another scale than the one it lands
// on is resized to its own at once.
HWND Create(DWORD exStyle, const wchar_t* className, const wchar_t* name, DWORD style, int x, int y, int width,
            int height, HWND parent, HMENU menu, void* parameter);
// SetWindowPos in units as above; the flags say what is kept.
void Place(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
// The client area in units.
RECT ClientRect(HWND window);
// The window's size in units.
SIZE WindowSize(HWND window);
// Where the window lies in its parent's client area, in units: left is
// the smaller edge also in a mirrored parent.
RECT PlaceInParent(HWND window);
// The mouse position of a client-area mouse message, in units.
POINT MousePoint(HWND window, LPARAM lParam);
} // namespace Placement
