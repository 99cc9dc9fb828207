/*
 * Wraps window creation, placement and measurement so that callers work in layout units.
 * Conversions use the display scale of the window's top-level ancestor, through CWindow::ScaleOf.
 * The positions of children and every size are converted; the positions of top-level windows pass
 * through as pixels.
 */
#include "window/Placement.h"

#include "window/Window.h"

#include <algorithm>

namespace
{
// Reads the window's current style, and a null window counts as top-level. IsChildStyle checks a
// style that has not been applied yet, for Create.
bool IsChild(HWND window) { return window && (::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0; }
bool IsChildStyle(DWORD style) { return (style & WS_CHILD) != 0; }
} // namespace

namespace Placement
{
CDisplayScale ScaleForNew(HWND parent)
{
    return parent ? CWindow::ScaleOf(parent) : CDisplayScale::ForWindow(nullptr);
}

HWND Create(DWORD exStyle, const wchar_t* className, const wchar_t* name, DWORD style, int x, int y, int width,
            int height, HWND parent, HMENU menu, void* parameter)
{
    // A window that does not exist yet has no scale of its own, so the parent's is used for the
    // conversion.
    const CDisplayScale scale = ScaleForNew(parent);
    const bool child = IsChildStyle(style);
    const HWND window =
        ::CreateWindowExW(exStyle, className, name, style, child ? scale.Pixels(x) : x, child ? scale.Pixels(y) : y,
                          scale.Pixels(width), scale.Pixels(height), parent, menu, Ui::Instance(), parameter);
    // A top-level window's own scale is read back after creation. If it was made at 96 DPI but
    // lands on a 144 DPI monitor, a width of 400 units created as 400 pixels is resized to 600.
    if (window && !child)
    {
        const CDisplayScale own = CWindow::ScaleOf(window);
        if (own.Dpi() != scale.Dpi())
            ::SetWindowPos(window, nullptr, 0, 0, own.Pixels(width), own.Pixels(height),
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return window;
}

void Place(HWND window, HWND after, int x, int y, int width, int height, UINT flags)
{
    if (!window)
        return;
    const CDisplayScale scale = CWindow::ScaleOf(window);
    const bool child = IsChild(window);
    ::SetWindowPos(window, after, child ? scale.Pixels(x) : x, child ? scale.Pixels(y) : y, scale.Pixels(width),
                   scale.Pixels(height), flags);
}

RECT ClientRect(HWND window)
{
    RECT client{};
    // Only right and bottom are converted, because GetClientRect gives 0 for left and top.
    if (window && ::GetClientRect(window, &client))
    {
        const CDisplayScale scale = CWindow::ScaleOf(window);
        client.right = scale.Units(client.right);
        client.bottom = scale.Units(client.bottom);
    }
    return client;
}

SIZE WindowSize(HWND window)
{
    RECT place{};
    if (!window || !::GetWindowRect(window, &place))
        return SIZE{};
    const CDisplayScale scale = CWindow::ScaleOf(window);
    return SIZE{scale.Units(std::abs(place.right - place.left)), scale.Units(place.bottom - place.top)};
}

RECT PlaceInParent(HWND window)
{
    RECT place{};
    const HWND parent = window ? ::GetParent(window) : nullptr;
    // Top-level windows, and windows whose rectangle cannot be read, give an empty rectangle.
    if (!parent || !::GetWindowRect(window, &place))
        return RECT{};
    ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&place), 2);
    const CDisplayScale scale = CWindow::ScaleOf(window);
    // MapWindowPoints into a mirrored parent can leave left greater than right, so min and max
    // restore the order. The right and bottom edges are the converted left and top plus the
    // converted width and height.
    const int left = std::min(place.left, place.right);
    const int right = std::max(place.left, place.right);
    return RECT{scale.Units(left), scale.Units(place.top), scale.Units(left) + scale.Units(right - left),
                scale.Units(place.top) + scale.Units(place.bottom - place.top)};
}

POINT MousePoint(HWND window, LPARAM lParam)
{
    // The coordinates are signed 16-bit values, so points left of or above the client area come
    // out negative rather than near 65535.
    const POINT pixels{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return CWindow::ScaleOf(window).Units(pixels);
}
} // namespace Placement
