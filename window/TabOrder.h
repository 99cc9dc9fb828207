// The Tab key visits a window's controls in their Z order. The setup makes
// its controls in the order its code needs them (the buttons of the button
// band first), so each page and dialog puts its children in reading order
// before it shows: line by line from the top, and along each line in the
// page's own direction (a mirrored page's coordinates already run from the
// right).
#pragma once

#include "base/Platform.h"

#include <vector>

namespace TabOrder
{
// How far below a line's first control another may begin and still share
// its line, at least: pieces of one line of text are centred on it, and a
// control that sizes itself to its text at its first paint is 1 pixel high
// until then.
constexpr LONG kLineSlack = 8;

// The indexes of `places` in reading order. A place begins a new line when
// its top lies more than half the height of the line's first place (at
// least kLineSlack) below that place's top; along a line they go by their
// left edge.
std::vector<size_t> ReadingOrder(const std::vector<RECT>& places);

// Puts the direct children of `window` in reading order (their Z order).
void Arrange(HWND window);
} // namespace TabOrder
