// The colours of list texts and row highlights, from the configuration or,
// without one, the configuration's defaults.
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
