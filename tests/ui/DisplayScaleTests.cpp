// The display scale: layout units to pixels and back, and text drawn in
// layout units under a scaled device context coming out as sharp as text
// drawn at the larger size directly.
#include "window/DisplayScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A white 32-bit bitmap to draw into; its pixels read back.
class CBitmapTarget
{
public:
    CBitmapTarget(int width, int height) : m_width(width), m_height(height)
    {
        m_dc = ::CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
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
