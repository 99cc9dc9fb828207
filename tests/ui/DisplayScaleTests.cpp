// The display scale: layout units to pixels and back, and text drawn in
// layout units under a scaled device context coming out as sharp as text
// drawn at the larger size directly.
#include "window/Canvas.h"
#include "window/DisplayScale.h"
#include "window/Placement.h"
#include "window/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A white 32-bit bitmap to draw into; its pixels read back.
class CBitmapTarget
{
public:
    // Pixels come back as 32-bit values from a DIB section. It is filled white first, so any pixel
    // that is not white is ink.
    CBitmapTarget(int width, int height) : m_width(width), m_height(height)
    {
        m_dc = ::CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, so row 0 is the top and pixel (x, y) is at
        // index y × width + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        // The previous bitmap is kept so that the destructor can select it back before deleting
        // this one, because a bitmap still selected into a DC cannot be deleted.
        m_previous = ::SelectObject(m_dc, m_bitmap);
        const RECT all{0, 0, width, height};
        ::FillRect(m_dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    ~CBitmapTarget()
    {
        ::SelectObject(m_dc, m_previous);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    HDC Dc() const { return m_dc; }
    std::vector<DWORD> Pixels() const
    {
        ::GdiFlush();
        return std::vector<DWORD>(m_bits, m_bits + m_width * m_height);
    }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    DWORD* m_bits = nullptr;
};

void DrawWelcome(HDC dc, LONG fontHeight, RECT area)
{
    LOGFONTW description{};
    // A negative height asks for that character height, not the cell height, in the DC's logical
    // units, which a scaled DC then maps to device pixels.
    description.lfHeight = -fontHeight;
    description.lfQuality = ANTIALIASED_QUALITY;
    lstrcpyW(description.lfFaceName, L"Tahoma");
    const HFONT font = ::CreateFontIndirectW(&description);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, L"Welcome to the installation", -1, &area, DT_NOPREFIX);
    ::SelectObject(dc, previous);
    ::DeleteObject(font);
}
} // namespace

TEST(DisplayScale, UnitsBecomePixelsAndBack)
{
    struct Case
    {
        int dpi;
        int units;
        int pixels;
    };
    // Conversions round to the nearest value. 611 units at 144 DPI is 916.5 pixels, giving 917; 15
    // units at 120 DPI is 18.75, giving 19, and 19 pixels back is 15.2 units, giving 15. An
    // unknown DPI of 0 leaves values unchanged.
    const Case cases[] = {{96, 611, 611}, {144, 611, 917}, {192, 611, 1222}, {120, 15, 19}, {0, 50, 50}};
    for (const Case& c : cases)
    {
        const CDisplayScale scale(c.dpi);
        EXPECT_EQ(scale.Pixels(c.units), c.pixels) << c.dpi << " DPI";
        EXPECT_EQ(scale.Units(c.pixels), c.units) << c.dpi << " DPI";
    }
    EXPECT_TRUE(CDisplayScale(0).IsBase()) << "an unknown DPI is taken as the base";
}

TEST(DisplayScale, TextInUnitsIsDrawnAtTheDevicesSize)
{
    CBitmapTarget direct(400, 80);
    DrawWelcome(direct.Dc(), 30, RECT{10, 10, 390, 70});
    CBitmapTarget scaled(400, 80);
    {
        // 192 DPI doubles units, so the height 15 and the rectangle from 5,5 to 195,35 map to the
        // direct drawing's 30 and 10,10 to 390,70. The scaled mapping lasts only for this block.
        const CScaledDc mapped(scaled.Dc(), CDisplayScale(192));
        DrawWelcome(scaled.Dc(), 15, RECT{5, 5, 195, 35});
    }
    const std::vector<DWORD> expected = direct.Pixels();
    size_t ink = 0;
    for (DWORD pixel : expected)
        ink += (pixel & 0xFFFFFF) != 0xFFFFFF;
    ASSERT_GT(ink, 500u) << "the text was drawn";
    EXPECT_EQ(scaled.Pixels(), expected) << "the same glyphs, not an enlarged bitmap of small ones";

    POINT origin{10, 10};
    ::LPtoDP(scaled.Dc(), &origin, 1);
    EXPECT_EQ(origin.x, 10) << "the mapping is gone with the scaled context";
}

namespace
{
// A top-level window or a child of one that counts the scale changes it hears of.
class CScaledWindow : public CWindow
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
    // Counting scale changes lets the test check that each window in the tree hears of one DPI
    // change exactly once.
    void OnScaleChanged() override { ++changes; }
    HWND Make(HWND parent, DWORD style, RECT units)
    {
        CWindow::RegisterPageClass();
        // The rectangle is given in layout units, as left, top, width and height.
        return Placement::Create(0, kPageClassName, L"", style, units.left, units.top, units.right - units.left,
                                 units.bottom - units.top, parent, nullptr, this);
    }
    int changes = 0;
};

// Converts the child's screen rectangle into its parent's client coordinates, giving the pixels
// the child was placed at.
RECT PixelPlace(HWND child)
{
    RECT place{};
    ::GetWindowRect(child, &place);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Sends WM_DPICHANGED with the same DPI for x and y, and the suggested window rectangle in pixels
// passed through lParam.
void ChangeDpi(HWND window, int dpi, RECT suggested)
{
    ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}
} // namespace

TEST(DisplayScale, AMoveToAnotherScaleLaysEveryChildOutAgain)
{
    CScaledWindow page;
    const HWND top = page.Make(nullptr, WS_POPUP, RECT{0, 0, 611, 550});
    ASSERT_TRUE(top);
    ASSERT_TRUE(page.Scale().IsBase()) << "this prefix runs at 96 DPI";
    CScaledWindow panel;
    const HWND middle = panel.Make(top, WS_CHILD | WS_VISIBLE, RECT{38, 100, 538, 400});
    CScaledWindow button;
    const HWND inner = button.Make(middle, WS_CHILD | WS_VISIBLE, RECT{450, 250, 500, 300});
    ASSERT_TRUE(middle && inner);
    const RECT panelAt96 = PixelPlace(middle);
    const RECT buttonAt96 = PixelPlace(inner);

    // At 192 DPI units double. The panel's left 38 becomes 76 and its bottom 400 becomes 800,
    // while the button's left 450 inside the panel becomes 900 and its width 50 becomes 100.
    ChangeDpi(top, 192, RECT{200, 100, 200 + 1222, 100 + 1100});
    EXPECT_EQ(CWindow::ScaleOf(inner).Dpi(), 192) << "children take their top-level window's scale";
    RECT window{};
    ::GetWindowRect(top, &window);
    EXPECT_EQ(window.left, 200) << "the suggested place is taken";
    EXPECT_EQ(window.right - window.left, 1222);
    const RECT panelAt192 = PixelPlace(middle);
    EXPECT_EQ(panelAt192.left, 76);
    EXPECT_EQ(panelAt192.bottom, 800);
    const RECT buttonAt192 = PixelPlace(inner);
    EXPECT_EQ(buttonAt192.left, 900) << "a child of a child is placed in its parent's units too";
    EXPECT_EQ(buttonAt192.right - buttonAt192.left, 100);
    const RECT client = page.ClientUnits();
    EXPECT_EQ(client.right, 611) << "the layout keeps its units";
    EXPECT_EQ(client.bottom, 550);
    EXPECT_EQ(page.changes, 1);
    EXPECT_EQ(panel.changes, 1);
    EXPECT_EQ(button.changes, 1);

    // Going back to 96 DPI must give exactly the original pixel rectangles, so rounding across the
    // two changes loses nothing.
    ChangeDpi(top, 96, RECT{200, 100, 200 + 611, 100 + 550});
    const RECT panelBack = PixelPlace(middle);
    const RECT buttonBack = PixelPlace(inner);
    EXPECT_TRUE(::EqualRect(&panelBack, &panelAt96)) << "back at 96 DPI every child is where it started";
    EXPECT_TRUE(::EqualRect(&buttonBack, &buttonAt96));
    ::DestroyWindow(top);
}

TEST(DisplayScale, CanvasesHaveTheScalesPixelsAndCopyPixelForPixel)
{
    const CDisplayScale scale(144);
    CCanvas canvas(nullptr, 40, 20, scale);
    ASSERT_TRUE(canvas);
    const RECT all{0, 0, 40, 20};
    ::FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const RECT left{0, 0, 20, 20};
    ::FillRect(canvas.Dc(), &left, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));

    CBitmapTarget target(80, 40);
    const RECT everything{0, 0, 80, 40};
    ::FillRect(target.Dc(), &everything, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
    {
        const CScaledDc mapped(target.Dc(), scale);
        canvas.CopyTo(target.Dc(), 0, 0);
    }
    const std::vector<DWORD> pixels = target.Pixels();
    // The mask drops the top byte of each 32-bit pixel, leaving only the colour to compare.
    const auto at = [&pixels](int x, int y) { return pixels[static_cast<size_t>(y) * 80 + x] & 0xFFFFFF; };
    // 20 units are 30 pixels at 144 DPI: black up to pixel 29, white to 59.
    EXPECT_EQ(at(29, 29), 0u);
    EXPECT_EQ(at(30, 0), 0xFFFFFFu);
    EXPECT_EQ(at(59, 29), 0xFFFFFFu);
    EXPECT_NE(at(60, 0), 0xFFFFFFu) << "the canvas is 60 pixels wide";
    EXPECT_NE(at(0, 30), 0u) << "and 30 high";
}
