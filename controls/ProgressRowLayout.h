// Where the parts of a package row go in the progress list: the package's
// image at the left, its name line beside the image, the bar under the name
// and the percentage (a tick once the package is done) after the bar. A
// package that installs with a program of its own shows its status line in
// the bar's place. Every row is a band of the same height, so scrolling by
// whole rows is scrolling by whole bands.
#pragma once

#include "base/Platform.h"

namespace ProgressRowLayout
{
constexpr int kRowHeight = 50;
// The package image's box; larger images are scaled down into it.
constexpr int kIconSize = 32;

struct RowPlaces
{
    int top = 0;         // the row's band starts here
    RECT icon{};         // the package image's box
    RECT name{};         // the name line: one line, cut short with an ellipsis
    POINT bar{};         // the bar's top-left corner
    int percentageX = 0; // the point the percentage's rectangles are measured from
    RECT percentage{};   // the percentage text
    POINT tick{};        // the tick's top-left corner once the package is done
    RECT status{};       // the status line of a package with a program of its own
    int bottom = 0;      // below the lowest part of the row
};

// The row `rowIndex` of a list `listWidth` wide scrolled by `scrollOffset`,
// in the list's own coordinates. `rowWidth` is the width the bars are laid
// out for.
RowPlaces Place(int rowIndex, int scrollOffset, int rowWidth, int listWidth);

// Where the screen shows a rectangle of the list: a right-to-left list is a
// mirrored window, so its coordinates count from its right edge.
RECT OnScreen(RECT inList, int listWidth, bool rightToLeft);

// An image of this size fitted into `box`: centred, and scaled down with
// its proportions kept when it is larger than the box.
RECT FitImage(RECT box, int width, int height);
} // namespace ProgressRowLayout
