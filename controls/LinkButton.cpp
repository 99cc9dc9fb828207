/*
 * Implements the link button, a window that paints its text in the link colour on the window
 * colour and moves between the normal, pressed and focused looks on focus and mouse messages. A
 * click, or a space or Enter key release, sends WM_COMMAND to the parent with the control
 * identifier and notification code 0. When auto-size is on, the first paint (or an explicit
 * SizeToContent) measures the text, resizes the window and rebuilds the tooltip over the new size.
 * MoveTo and GetRect work from the position and size kept in members, which creation and sizing
 * set.
 */
#include "controls/LinkButton.h"

#include "config/Configuration.h"
#include "controls/ControlClass.h"
#include "controls/FocusFrame.h"
#include "controls/TextLimits.h"
#include "window/Placement.h"
#include "window/ScaledPaint.h"
#include "window/SkinColours.h"

#include <commctrl.h>
#include <oleacc.h>

namespace
{
constexpr wchar_t kWindowName[] = L"VLinkButton";
constexpr DWORD kLinkStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// The dialog manager treats the link as a button and passes it arrow keys and characters.
constexpr LRESULT kDialogCode = DLGC_BUTTON | DLGC_WANTCHARS | DLGC_WANTARROWS;
// DT_CALCRECT makes DrawTextW only measure into the rectangle; the drawing format below is the
// same without it.
constexpr UINT kMeasureFormat = DT_NOPREFIX | DT_CALCRECT | DT_SINGLELINE | DT_WORDBREAK;
constexpr UINT kTextFormat = DT_NOPREFIX | DT_SINGLELINE | DT_WORDBREAK;
} // namespace

CLinkButton::~CLinkButton()
{
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

bool CLinkButton::Create(HWND parent, const RECT& rect, int controlId, HINSTANCE instance)
{
    // No class cursor: the hand set on every move would otherwise flicker
    // with the arrow the default handling puts back.
    ControlClass::Register(kLinkButtonClassName, instance, ControlClass::Cursor::None);
    // The control identifier is narrowed to a WORD, the part WM_COMMAND carries back to the
    // parent.
    Placement::Create(0, kLinkButtonClassName, kWindowName, kLinkStyle, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(static_cast<WORD>(controlId))), this);
    if (!m_hwnd || !::IsWindow(m_hwnd))
        return false;
    m_controlId = controlId;
    m_x = rect.left;
    m_y = rect.top;
    m_width = rect.right - rect.left;
    m_height = rect.bottom - rect.top;
    return true;
}

void CLinkButton::SetText(const std::wstring& text)
{
    // Only invalidated, so the text shows at the next paint; an auto-size already done is not
    // redone, as m_sized stays set.
    m_text = TextLimits::Bounded(text);
    if (m_hwnd)
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CLinkButton::SetTooltip(const std::wstring& text, bool recreate)
{
    const std::wstring bounded = TextLimits::Bounded(text);
    // The old handle is kept aside because the base class is asked to clear the tooltip before
    // that window is destroyed.
    if (recreate && m_tooltip)
    {
        // The tool keeps the client rectangle it was added with; a new
        // window takes the current one.
        const HWND old = m_tooltip;
        CWindow::SetTooltip(std::wstring());
        ::DestroyWindow(old);
    }
    // A tooltip window is made only when none exists and the text is not empty; only then are the
    // common controls loaded and the new window raised topmost.
    const bool creating = !m_tooltip && !bounded.empty();
    if (creating)
    {
        INITCOMMONCONTROLSEX classes{sizeof classes, 0xFF};
        ::InitCommonControlsEx(&classes);
    }
    CWindow::SetTooltip(bounded);
    if (creating && m_tooltip)
        ::SetWindowPos(m_tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void CLinkButton::SetAutoSize(bool autoSize)
{
    // Clearing m_sized makes the next paint measure again, whether auto-size is turned on or off.
    m_sized = false;
    m_autoSize = autoSize;
}

void CLinkButton::SetFont(const LOGFONTW& font) { m_font.Reset(::CreateFontIndirectW(&font)); }

HFONT CLinkButton::Font() const
{
    return m_font ? m_font.Get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

void CLinkButton::SizeToContent()
{
    // Measures at most once per auto-size setting; without a window there is nothing to measure.
    if (!m_autoSize || m_sized || !m_hwnd)
        return;
    // Starts from an empty rectangle: with DT_CALCRECT and DT_SINGLELINE, DrawTextW widens it to
    // the text's width and one line's height.
    RECT text{0, 0, 0, 0};
    {
        CWindowDC dc(m_hwnd);
        // The measuring DC is mapped with the window's scale, as the paint is.
        CScaledDc mapped(dc.Get(), Scale());
        CSelectObject font(dc.Get(), Font());
        ::DrawTextW(dc.Get(), m_text.c_str(), -1, &text, kMeasureFormat);
    }
    m_width = text.right - text.left;
    m_height = text.bottom - text.top;
    m_sized = true;
    Placement::Place(m_hwnd, nullptr, m_x, m_y, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
    // The tooltip is made again with an explicit copy of its stored text, so its tool covers the
    // resized client area.
    SetTooltip(std::wstring(m_tooltipText), true);
}

void CLinkButton::MoveTo(int x, int y)
{
    m_x = x;
    m_y = y;
    // The stored size is reused, so a move keeps the size from creation or from the last
    // auto-size.
    Placement::Place(m_hwnd, nullptr, m_x, m_y, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT CLinkButton::GetRect() const { return RECT{m_x, m_y, m_x + m_width, m_y + m_height}; }

void CLinkButton::SetLook(int look)
{
    m_look = look;
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CLinkButton::Notify()
{
    ::SendMessageW(::GetParent(m_hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_controlId), 0),
                   reinterpret_cast<LPARAM>(m_hwnd));
}

void CLinkButton::Paint()
{
    // A pending auto-size resizes the window before anything is drawn.
    SizeToContent();
    const RECT client = ClientUnits();
    CScaledPaint paint(m_hwnd, Scale());
    const HDC dc = paint.Dc();
    // The text cell is drawn opaque on the window colour, like the rest of
    // the control, so nothing of an earlier look stays behind.
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
    {
        CSelectObject font(dc, Font());
        ::SetTextColor(dc, SkinColours::LinkText());
        ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
        RECT text = client;
        ::DrawTextW(dc, m_text.c_str(), -1, &text, kTextFormat);
    }
    // The pressed look shows no frame, even while the link has the focus.
    if (m_look == Focused)
        FocusFrame::Draw(dc, client);
}

LRESULT CLinkButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_SETFOCUS:
        SetLook(Focused);
        return 0;
    // Losing the focus returns to normal even while the button is held, so the later release sends
    // nothing.
    case WM_KILLFOCUS:
        SetLook(Normal);
        return 0;
    case WM_GETDLGCODE:
        return kDialogCode;
    // Key presses and commands are swallowed; only the release of space or Enter acts.
    case WM_KEYDOWN:
    case WM_COMMAND:
        return 0;
    case WM_KEYUP:
        // Acting on the release means a held key sends one notification, when it is let go.
        if (wParam == VK_SPACE || wParam == VK_RETURN)
            Notify();
        return 0;
    case WM_MOUSEMOVE:
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        // Leave tracking is asked for once per entry; WM_MOUSELEAVE clears the flag so the next
        // move asks again.
        if (!m_mouseTracked)
        {
            m_mouseTracked = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hwnd, 0};
            ::TrackMouseEvent(&track);
        }
        return 0;
    case WM_LBUTTONDOWN:
        // Pressing does not move the keyboard focus here; it only changes the look.
        if (m_look != Pressed)
            SetLook(Pressed);
        return 0;
    case WM_LBUTTONUP:
        // A release sends nothing when no press came first or the mouse left in between, since
        // leaving resets the look to normal.
        if (m_look == Pressed)
        {
            SetLook(Focused);
            Notify();
        }
        return 0;
    case WM_MOUSELEAVE:
    {
        // Leaving drops a pressed look, so releasing the button outside the link is not a click.
        TRACKMOUSEEVENT cancel{sizeof cancel, TME_CANCEL | TME_LEAVE, m_hwnd, 0};
        ::TrackMouseEvent(&cancel);
        m_mouseTracked = false;
        SetLook(Normal);
        return 0;
    }
    case WM_PAINT:
        Paint();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

// The link has no child items, so the item number is not read.
AccessibleFacts CLinkButton::Describe(long) const
{
    AccessibleFacts facts = Facts(ROLE_SYSTEM_LINK, AccessibleText::Spoken(m_text));
    facts.state |= STATE_SYSTEM_LINKED;
    facts.defaultAction = L"Jump";
    return facts;
}

bool CLinkButton::DoDefaultAction(long item)
{
    // Only the link itself (item 0) has an action, and only while it is shown.
    if (item != 0 || !m_hwnd || !::IsWindowVisible(m_hwnd))
        return false;
    Notify();
    return true;
}
