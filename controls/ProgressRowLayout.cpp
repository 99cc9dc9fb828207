#include "controls/ProgressRowLayout.h"

#include <algorithm>

namespace ProgressRowLayout
{
namespace
{
// Offsets inside a row's band.
constexpr int kIconLeft = 36;
constexpr int kIconTop = 4;
// The name and the bar start after the image's column.
constexpr int kTextLeft = kIconLeft + kIconSize + 8;
constexpr int kNameTop = 3;
constexpr int kLineHeight = 18;
constexpr int kBarTop = 24;
// The bars are 14 pixels high; the percentage text and the tick are
// centred on them.
constexpr int kPercentageTop = kBarTop - 2;
constexpr int kTickTop = kBarTop - 3;
constexpr int kLowestPart = kBarTop + 16;
// The percentage follows the bar; its rectangles count from a point 55
// pixels short of the row width, counted from 4 pixels after the bar's left
// edge.
constexpr int kPercentageFromRowEnd = 55;
constexpr int kPercentageGap = 4;
constexpr int kPercentageTextLeft = 45;
constexpr int kPercentageTextRight = 105;
constexpr int kPercentageTextHeight = 30;
// The scroll arrows and bar take this column at the right edge.
constexpr int kScrollColumn = 13;
constexpr int kScrollColumnGap = 4;
} // namespace

RowPlaces Place(int rowIndex, int scrollOffset, int rowWidth, int listWidth)
{
    RowPlaces places;
    const int top = kRowHeight * rowIndex - scrollOffset;
    places.top = top;
    places.icon = RECT{kIconLeft, top + kIconTop, kIconLeft + kIconSize, top + kIconTop + kIconSize};
    places.bar = POINT{kTextLeft, top + kBarTop};
    places.percentageX = kTextLeft + kPercentageGap + rowWidth - kPercentageFromRowEnd;
    places.percentage = RECT{places.percentageX - kPercentageTextLeft, top + kPercentageTop,
                             places.percentageX + kPercentageTextRight, top + kPercentageTop + kPercentageTextHeight};
    places.tick = POINT{places.percentage.left, top + kTickTop};
    const int textRight =
        std::max(kTextLeft, std::min<int>(places.percentage.right, listWidth - kScrollColumn - kScrollColumnGap));
    places.name = RECT{kTextLeft, top + kNameTop, textRight, top + kNameTop + kLineHeight};
    places.status = RECT{kTextLeft, top + kPercentageTop, textRight, top + kPercentageTop + kLineHeight};
    places.bottom = top + kLowestPart;
    return places;
}

RECT OnScreen(RECT inList, int listWidth, bool rightToLeft)
{
    if (!rightToLeft)
        return inList;
    return RECT{listWidth - inList.right, inList.top, listWidth - inList.left, inList.bottom};
}

RECT FitImage(RECT box, int width, int height)
{
    const int boxWidth = box.right - box.left;
    const int boxHeight = box.bottom - box.top;
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return RECT{box.left, box.top, box.left, box.top};
    if (width > boxWidth || height > boxHeight)
    {
        // The side that overflows more decides the scale.
        if (static_cast<long long>(width) * boxHeight >= static_cast<long long>(height) * boxWidth)
        {
            height = std::max(1, static_cast<int>(static_cast<long long>(height) * boxWidth / width));
            width = boxWidth;
        }
        else
        {
            width = std::max(1, static_cast<int>(static_cast<long long>(width) * boxHeight / height));
            height = boxHeight;
        }
    }
    const int left = box.left + (boxWidth - width) / 2;
    const int top = box.top + (boxHeight - height) / 2;
    return RECT{left, top, left + width, top + height};
}
} // namespace ProgressRowLayout
