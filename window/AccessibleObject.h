// The accessible object of the setup's own windows. Every control is drawn by
// the setup in a window class of its own, so Windows cannot tell what it is:
// this object answers WM_GETOBJECT with what the window object says of itself
// (its AccessibleFacts), asked afresh at every call, and leaves where the
// window sits among the others (parent, neighbours, location, hit-testing) to
// the system's standard object for the window.
#pragma once

#include "base/Platform.h"

namespace Accessible
{
// The answer to WM_GETOBJECT for a bound window: an object for the client
// area (OBJID_CLIENT), 0 for anything else, which the caller passes on to
// DefWindowProc.
LRESULT Answer(HWND window, WPARAM wParam, LPARAM lParam);

// Tells listening assistive technology that something changed: the focus,
// a state, a value, a name, or that a dialog or alert opened. `item` 0 is
// the window itself, 1 and up its items.
void Announce(HWND window, DWORD event, long item = 0);
} // namespace Accessible
