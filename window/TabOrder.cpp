/*
 * Sorts sibling controls into reading order and applies that order as their Z order, which the Tab
 * key follows. ReadingOrder groups rectangles into lines by their tops and sorts each line by its
 * left edges. Arrange reads where each direct child lies in its parent, then restacks the children
 * in that order.
 */
#include "window/TabOrder.h"
#include "window/Placement.h"

#include <algorithm>
#include <numeric>

namespace TabOrder
{
std::vector<size_t> ReadingOrder(const std::vector<RECT>& places)
{
    std::vector<size_t> order(places.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorting by top first lets lines be formed in one pass from the top down. Because the sort is
    // stable, equal tops keep their original order.
    std::stable_sort(order.begin(), order.end(),
                     [&places](size_t a, size_t b) { return places[a].top < places[b].top; });
    std::vector<size_t> lineOf(places.size(), 0);
    size_t line = 0;
    LONG lineTop = 0;
    LONG lineReach = 0;
    for (size_t k = 0; k < order.size(); ++k)
    {
        const RECT& place = places[order[k]];
        // Only a line's first place sets how far the line reaches. A line starting at top 10 with
        // a height of 20 reaches 10 + max(8, 10) = 20, so a place with top 18 joins it and one
        // with top 21 starts the next line.
        if (k == 0 || place.top > lineReach)
        {
            line += k == 0 ? 0 : 1;
            lineTop = place.top;
            lineReach = lineTop + std::max<LONG>(kLineSlack, (place.bottom - place.top) / 2);
        }
        lineOf[order[k]] = line;
    }
    // The second sort orders places by line, then by left edge; ties keep their order from the
    // first sort.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (lineOf[a] != lineOf[b])
            return lineOf[a] < lineOf[b];
        return places[a].left < places[b].left;
    });
    return order;
}

void Arrange(HWND window)
{
    std::vector<HWND> children;
    std::vector<RECT> places;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        children.push_back(child);
        places.push_back(Placement::PlaceInParent(child));
    }
    // Each child is put just below the one before it, starting at the top of the Z order.
    // SWP_NOREDRAW is used because only the order changes.
    HWND after = HWND_TOP;
    for (size_t index : ReadingOrder(places))
    {
        ::SetWindowPos(children[index], after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        after = children[index];
    }
}
} // namespace TabOrder
