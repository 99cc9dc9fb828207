/*
 * Registers a window class per control kind, creates the window routed to the object, and handles
 * focus and paint for the derived static controls. Create stores the place in owner units only
 * once the window exists, and ApplyPlace later moves the window back to that stored place. Focus
 * messages flip m_focused and repaint. The subclass's Paint draws the content and then the frame
 * through DrawFocusFrameIfFocused.
 */
#include "controls/StaticControl.h"

#include "controls/FocusFrame.h"
#include "controls/TextLimits.h"
#include "window/Placement.h"
#include "window/ScaledPaint.h"

namespace
{
void RegisterStaticClass(const wchar_t* className, HINSTANCE instance, bool windowColourBackground)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // Both redraw flags make a resize repaint the whole client area, not only the newly exposed
    // part.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CWindow::RoutingProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // By the Win32 convention, a system colour index plus one stands for that colour's brush; a
    // null brush leaves erasing to the control.
    windowClass.hbrBackground =
        windowColourBackground ? reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)) : nullptr;
    windowClass.lpszClassName = className;
    ::RegisterClassExW(&windowClass); // fails harmlessly when the class exists
}
} // namespace

CStaticControl::CStaticControl(const wchar_t* className, Background background, const std::wstring& text)
    : m_text(TextLimits::Bounded(text)), m_className(className), m_background(background)
{
}

CStaticControl::~CStaticControl()
{
    // The window may already be gone with its parent, so it is destroyed only while the handle is
    // still a window.
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

bool CStaticControl::Create(HWND parent, const RECT& rect, int controlId, HINSTANCE instance)
{
    RegisterStaticClass(m_className, instance, m_background == Background::WindowColour);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    (void)instance; // the setup's own, as every window's
    const HWND window = Placement::Create(0, m_className, m_text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                          rect.left, rect.top, width, height, parent,
                                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), this);
    // On failure the stored place, size and identifier keep their previous values.
    if (!window || !::IsWindow(window))
        return false;
    m_x = rect.left;
    m_y = rect.top;
    m_width = width;
    m_height = height;
    m_controlId = controlId;
    return true;
}

RECT CStaticControl::GetRect() const { return RECT{m_x, m_y, m_x + m_width, m_y + m_height}; }

void CStaticControl::ApplyPlace()
{
    Placement::Place(m_hwnd, nullptr, m_x, m_y, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CStaticControl::DrawFocusFrameIfFocused(HDC dc) const
{
    if (!m_focused)
        return;
    const RECT client = ClientUnits();
    FocusFrame::Draw(dc, client);
}

void CStaticControl::OnFocusGained()
{
    m_focused = true;
    Invalidate(false);
}

void CStaticControl::OnFocusLost()
{
    m_focused = false;
    Invalidate(false);
    // The frame is drawn inside the control, but an owner that draws under
    // the control (or a control that does not erase) must paint its area anew.
    const HWND parent = ::GetParent(m_hwnd);
    if (parent)
    {
        // GetRect is in units, so it is scaled to pixels before invalidating the owner. The owner
        // erases that area only when this control's class erases its own background too.
        const RECT place = Scale().Pixels(GetRect());
        ::InvalidateRect(parent, &place, m_background == Background::WindowColour ? TRUE : FALSE);
    }
}

void CStaticControl::OnPaintMessage()
{
    CScaledPaint paint(m_hwnd, Scale());
    if (paint.Dc())
        Paint(paint.Dc());
}

LRESULT CStaticControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Focus and paint messages are handled here and report 0; every other message goes to default
    // handling.
    switch (message)
    {
    case WM_SETFOCUS:
        OnFocusGained();
        return 0;
    case WM_KILLFOCUS:
        OnFocusLost();
        return 0;
    case WM_PAINT:
        OnPaintMessage();
        return 0;
    default:
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}
