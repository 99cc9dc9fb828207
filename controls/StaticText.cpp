/*
 * Shows bounded, word-wrapped text in the skin colours, using a font the control owns or else the
 * stock GUI font. Setting the text, font or auto-size invalidates with erase. With auto-size on,
 * the next Paint measures the text once and resizes the window to it.
 */
#include "controls/StaticText.h"

#include "config/Configuration.h"
#include "controls/TextLimits.h"
#include "resources/Fonts.h"
#include "window/SkinColours.h"

#include <cwchar>
#include <oleacc.h>

namespace
{
const wchar_t kClassName[] = L"VStaticText";
// A positive LOGFONT height asks for that cell height in logical units.
constexpr LONG kDefaultFontHeight = 15;
constexpr UINT kTextFormat = DT_NOPREFIX | DT_WORDBREAK;
} // namespace

CStaticText::CStaticText(const std::wstring& text) : CStaticControl(kClassName, Background::WindowColour, text) {}

void CStaticText::SetText(const std::wstring& text)
{
    m_text = TextLimits::Bounded(text);
    if (m_hwnd)
        ::SetWindowTextW(m_hwnd, m_text.c_str());
    Invalidate(true);
}

HFONT CStaticText::Font() const
{
    return m_font ? m_font.Get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

void CStaticText::SetFont(const LOGFONTW& font)
{
    m_font.Reset(::CreateFontIndirectW(&font));
    Invalidate(true);
}

void CStaticText::SetDefaultFont()
{
    const FontState& fonts = ProcessFonts();
    LOGFONTW font{};
    font.lfHeight = kDefaultFontHeight;
    if (fonts.useSystemFont)
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font); // with its own height
    else
        std::wcsncpy(font.lfFaceName, fonts.skinFace.c_str(), LF_FACESIZE - 1);
    SetFont(font);
}

void CStaticText::SetAutoSize(bool autoSize)
{
    m_sized = false;
    m_autoSize = autoSize;
    Invalidate(true);
}

void CStaticText::MoveTo(int x, int y)
{
    m_x = x;
    m_y = y;
    Move(x, y);
}

void CStaticText::Paint(HDC dc)
{
    CSelectObject font(dc, Font());
    ::SetTextColor(dc, SkinColours::Text());
    ::SetBkColor(dc, SkinColours::Background());

    RECT client = ClientUnits();
    if (m_autoSize && !m_sized)
    {
        // Measuring starts from the current client rectangle, so word breaks follow the present
        // width, and DT_CALCRECT returns the height the text needs at that width.
        RECT measured = client;
        ::DrawTextW(dc, m_text.c_str(), -1, &measured, kTextFormat | DT_CALCRECT);
        m_width = measured.right - measured.left;
        m_height = measured.bottom - measured.top;
        ApplyPlace();
        m_sized = true;
        // The client rectangle is read again after ApplyPlace so the text is drawn into the new
        // size.
        client = ClientUnits();
    }
    ::DrawTextW(dc, m_text.c_str(), -1, &client, kTextFormat);
    DrawFocusFrameIfFocused(dc);
}

AccessibleFacts CStaticText::Describe(long) const
{
    AccessibleFacts facts = Facts(ROLE_SYSTEM_STATICTEXT, m_text);
    facts.state |= STATE_SYSTEM_READONLY;
    return facts;
}
