// The thumb of the skinned scroll bar is assembled from four pieces of one
// colour: a top cap, a filling stretched to the thumb's length, a grip in the
// middle and a bottom cap.
#pragma once

#include "base/GdiHandles.h"
#include "base/Platform.h"

class CSkinImage;

struct ThumbPieces
{
    CSkinImage* top = nullptr;
    CSkinImage* grip = nullptr;
    CSkinImage* filling = nullptr;
    CSkinImage* bottom = nullptr;

    bool Complete() const { return top && grip && filling && bottom; }
    // The shortest thumb that shows both caps and one filling.
    int MinimumHeight() const;
};

// A width by height bitmap of the thumb; none without all four pieces.
CBitmap AssembleThumb(const ThumbPieces& pieces, int width, int height);
