/*
 * Drawing shared by the skinned popups. LookUpImages has to run before BuildBackground, which
 * composes the band images, a high-contrast frame if one is needed, and the icon into one bitmap
 * for a client size. PaintBackground stretches that bitmap over the client area, and PaintCaption
 * writes the caption in the band. HitTest turns the band into a caption for dragging, and
 * MeasureText sizes a message with the same format and scale used to draw it.
 */
#include "window/DialogFrame.h"

#include "config/Configuration.h"
#include "resources/SkinImage.h"
#include "window/Canvas.h"
#include "window/SkinColours.h"
#include "window/SkinDrawing.h"
#include "window/Window.h"

namespace
{
// The icon's top-left corner and the caption's right end, in layout units.
constexpr POINT kApplicationIconAt{5, 5};
constexpr int kCaptionRight = 293;

// Identifiers of the skin images the frame looks up.
enum Image : long
{
    BackgroundBottom = 750,
    BackgroundMiddle = 751,
    BackgroundTop = 752,
    ApplicationIcon = 701,
};

int ImageWidth(const CSkinImage* image) { return SkinDrawing::UnitWidth(image); }
int ImageHeight(const CSkinImage* image) { return SkinDrawing::UnitHeight(image); }
} // namespace

void CDialogFrame::RegisterPopupClass(const wchar_t* className)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // The whole window is redrawn when its size changes; the class brush is the system window
    // colour, given as the colour index plus one.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CWindow::RoutingProc;
    windowClass.hInstance = Ui::Instance();
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = className;
    ::RegisterClassExW(&windowClass); // already registered by an earlier popup: fine
}

POINT CDialogFrame::CentredOver(HWND owner, int width, int height)
{
    RECT ownerRect{};
    if (owner)
        ::GetWindowRect(owner, &ownerRect);
    // The owner's centre less half the popup: an owner 800 pixels wide at left 100 and a popup 350
    // wide give 100 + 225 = 325.
    return POINT{ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2,
                 ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2};
}

RECT CDialogFrame::MeasureText(HFONT font, const std::wstring& text, int left, int right, CDisplayScale scale)
{
    // DT_CALCRECT only measures, setting right and bottom; the scratch context is mapped at the
    // scale so the height matches what the popup draws.
    RECT measured{left, 0, right, 0};
    CMemoryDC measure;
    CScaledDc mapped(measure.Get(), scale);
    CSelectObject selected(measure.Get(), font);
    ::DrawTextW(measure.Get(), text.c_str(), -1, &measured, kTextFormat | DT_CALCRECT);
    return measured;
}

LRESULT CDialogFrame::HitTest(HWND popup, LPARAM lParam)
{
    // Screen coordinates are signed shorts, negative on monitors left of or above the primary one.
    // The client point is compared in units: at 144 DPI, 45 pixels down is 30 units, inside the
    // 33-unit band, so the popup drags.
    POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ScreenToClient(popup, &point);
    return CWindow::ScaleOf(popup).Units(point).y < kCaptionBand ? HTCAPTION : HTCLIENT;
}

void CDialogFrame::LookUpImages()
{
    CResources* resources = Ui::Resources();
    m_top = SkinDrawing::Image(resources, BackgroundTop);
    m_middle = SkinDrawing::Image(resources, BackgroundMiddle);
    m_bottom = SkinDrawing::Image(resources, BackgroundBottom);
    m_applicationIcon = SkinDrawing::Image(resources, ApplicationIcon);
}

void CDialogFrame::BuildBackground(HWND popup, int width, int height)
{
    {
        // The canvas lives only in this block, so its context is gone before the icon is composed
        // onto the finished bitmap.
        CWindowDC screen(popup);
        CCanvas canvas(screen.Get(), width, height, SkinDrawing::ImageScale());
        const HDC dc = canvas.Dc();
        const RECT all{0, 0, width, height};
        ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_WINDOW));

        // The top band keeps its own size, and the bottom band is stretched across the full width.
        // The middle is stretched only in height to fill the gap, and only if there is one: a
        // height of 200 with bands of 60 and 40 gives a middle 100 high starting at 60.
        const int topHeight = ImageHeight(m_top);
        const int bottomHeight = ImageHeight(m_bottom);
        if (m_top)
            SkinDrawing::Copy(dc, m_top, 0, 0);
        if (m_bottom)
            SkinDrawing::Stretch(dc, m_bottom, 0, height - bottomHeight, width, bottomHeight);
        if (m_middle && height - bottomHeight > topHeight)
            SkinDrawing::Stretch(dc, m_middle, 0, topHeight, ImageWidth(m_middle), height - bottomHeight - topHeight);
        // A plain popup over a plain page needs an edge to be told apart.
        if (SkinColours::HighContrast())
            ::FrameRect(dc, &all, ::GetSysColorBrush(COLOR_WINDOWTEXT));
        m_background = canvas.TakeBitmap();
    }

    // The icon is composed over what lies beneath it once per size, from
    // the finished bitmap (no longer selected into a context).
    if (m_applicationIcon)
    {
        // A right-to-left layout mirrors the 5-unit margin at the right edge: an icon 32 wide goes
        // at 350 - 5 - 32 = 313.
        const int x = Ui::RightToLeft() ? kWidth - 5 - ImageWidth(m_applicationIcon) : kApplicationIconAt.x;
        SkinDrawing::ComposeOver(m_applicationIcon, m_background.Get(), x, kApplicationIconAt.y);
    }
}

void CDialogFrame::PaintBackground(HDC dc, const RECT& client) const
{
    // The background was made for the client area (in units) at the
    // images' scale: the whole of it covers the client area.
    if (m_background)
        SkinDrawing::StretchWhole(dc, m_background.Get(), 0, 0, client.right, client.bottom);
    if (m_applicationIcon)
        SkinDrawing::Copy(dc, m_applicationIcon, kApplicationIconAt.x, kApplicationIconAt.y);
}

void CDialogFrame::PaintCaption(HDC dc, HFONT font, const std::wstring& caption) const
{
    ::SetBkMode(dc, TRANSPARENT);
    CSelectObject selected(dc, font);
    ::SetTextColor(dc, SkinColours::CaptionText());
    // The band starts 5 units after the icon's width and ends at the caption's right limit; the
    // text is cut with an ellipsis rather than wrapped.
    RECT band{ImageWidth(m_applicationIcon) + 5, 0, kCaptionRight, kCaptionBand};
    ::DrawTextW(dc, caption.c_str(), -1, &band, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}
