// The colours the pages draw their texts in: the configuration's, or with a
// high-contrast theme on, the theme's system colours.
#pragma once

#include "base/Platform.h"

namespace SkinColours
{
// Whether the theme's colours stand in for the skin's.
bool HighContrast();
COLORREF Text();
COLORREF CaptionText();
COLORREF DimmedText();
// The link's text: the theme's link colour in high contrast.
COLORREF LinkText();
// The plain white that texts and lists are drawn on, or the theme's window
// colour; the brush is a stock or system one (nothing to release).
COLORREF Background();
HBRUSH BackgroundBrush();
} // namespace SkinColours
