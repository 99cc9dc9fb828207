// The colours of list texts and row highlights, from the configuration or,
// without one, the configuration's defaults; with a high-contrast theme on,
// the theme's text and highlight colours.
#pragma once

#include "base/Platform.h"

struct ListColours
{
    COLORREF text;
    COLORREF selectedText;
    COLORREF selectedBackground;
    COLORREF hoveredBackground;
};

ListColours CurrentListColours();
