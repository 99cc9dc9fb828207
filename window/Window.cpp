/*
 * Holds the base window layer: the process-wide settings under Ui, and a list that binds window
 * handles to CWindow objects. RoutingProc is the class procedure; it finds the object for a handle
 * and calls its WindowProc. A binding is made at WM_CREATE from the creation parameter and ends at
 * WM_DESTROY or when the object is destroyed. Top-level windows keep a display scale that their
 * children share. RoutingProc handles DPI changes and theme messages before the object sees them.
 */
#include "window/Window.h"

#include "window/AccessibleObject.h"
#include "window/Placement.h"
#include "window/SkinDrawing.h"
#include "window/ThemeFollow.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <list>
#include <vector>

namespace
{
// There is one shared instance, reached through State(). Each field is null or false until its
// setter runs.
struct UiState
{
    CResources* resources = nullptr;
    CConfiguration* configuration = nullptr;
    HINSTANCE instance = nullptr;
    bool rightToLeft = false;
};

UiState& State()
{
    // A function-local static exists from its first use, whatever order other files' statics are
    // initialised in.
    static UiState state;
    return state;
}

// A child window and its place in its parent, in units.
struct PlacedChild
{
    HWND window;
    RECT units;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM list)
{
    // The callback for EnumChildWindows; `list` carries the address of the vector being filled.
    reinterpret_cast<std::vector<PlacedChild>*>(list)->push_back(PlacedChild{child, Placement::PlaceInParent(child)});
    return TRUE;
}

// Every bound window object, in binding order; the list does not own them.
std::list<CWindow*>& Bindings()
{
    static std::list<CWindow*> bindings;
    return bindings;
}
} // namespace

namespace Ui
{
CResources* Resources() { return State().resources; }
void SetResources(CResources* resources) { State().resources = resources; }
CConfiguration* Configuration() { return State().configuration; }
void SetConfiguration(CConfiguration* configuration) { State().configuration = configuration; }
// Falls back to the executable's own module when no instance was set.
HINSTANCE Instance() { return State().instance ? State().instance : ::GetModuleHandleW(nullptr); }
void SetInstance(HINSTANCE instance) { State().instance = instance; }
bool RightToLeft() { return State().rightToLeft; }
void SetRightToLeft(bool rightToLeft) { State().rightToLeft = rightToLeft; }
} // namespace Ui

CWindow::~CWindow()
{
    // An object destroyed before its window must not be reached again.
    Bindings().remove(this);
}

LRESULT CALLBACK CWindow::RoutingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that come before WM_CREATE, such as WM_NCCREATE, find no binding and go to
    // DefWindowProcW.
    if (message == WM_CREATE)
    {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (create && create->lpCreateParams)
        {
            auto* object = static_cast<CWindow*>(create->lpCreateParams);
            object->m_hwnd = window;
            // Only top-level windows take a scale of their own and move the skin images to it.
            // Children are measured with their root's scale through ScaleOf.
            if (!(create->style & WS_CHILD))
            {
                object->m_scale = CDisplayScale::ForWindow(window);
                SkinDrawing::FollowScale(object->m_scale);
            }
            Bindings().push_back(object);
        }
    }
    CWindow* object = Lookup(window);
    // A window created without an object as its parameter is never bound and gets default
    // handling.
    if (!object)
        return ::DefWindowProcW(window, message, wParam, lParam);
    // Only a non-zero answer is returned; otherwise WM_GETOBJECT goes on to WindowProc.
    if (message == WM_GETOBJECT)
        if (const LRESULT answer = Accessible::Answer(window, wParam, lParam))
            return answer;
    // A top-level window's DPI change is handled here and never reaches WindowProc. The low word
    // of wParam is the new DPI, and lParam is the suggested rectangle in pixels.
    if (message == WM_DPICHANGED && !(::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
    {
        object->ChangeScale(CDisplayScale(LOWORD(wParam)), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    }
    // Child windows skip this, so a change is followed once for each top-level window rather than
    // for each control. WindowProc still gets the message.
    if (ThemeFollow::IsThemeMessage(message, wParam, lParam) && !(::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
        ThemeFollow::Follow();
    const LRESULT result = object->WindowProc(message, wParam, lParam);
    // The binding is removed after WindowProc has handled WM_DESTROY, so later messages such as
    // WM_NCDESTROY go to DefWindowProcW.
    if (message == WM_DESTROY)
        Unbind(window);
    return result;
}

CWindow* CWindow::Lookup(HWND window)
{
    // A linear search in binding order; it returns null when nothing matches.
    for (CWindow* object : Bindings())
        if (object->m_hwnd == window)
            return object;
    return nullptr;
}

CDisplayScale CWindow::ScaleOf(HWND window)
{
    // The scale is always the root's. A bound root gives its stored scale, an unbound root is
    // asked directly, and a null window gives a default scale.
    if (!window)
        return CDisplayScale();
    const HWND root = ::GetAncestor(window, GA_ROOT);
    if (const CWindow* object = Lookup(root ? root : window))
        return object->m_scale;
    return CDisplayScale::ForWindow(root ? root : window);
}

RECT CWindow::ClientUnits() const { return Placement::ClientRect(m_hwnd); }

void CWindow::ChangeScale(CDisplayScale scale, const RECT& suggested)
{
    // Each child's place in units, read at the old scale, children of
    // children included, before anything moves.
    std::vector<PlacedChild> children;
    ::EnumChildWindows(m_hwnd, &CollectChild, reinterpret_cast<LPARAM>(&children));

    // The new scale is set only after the children were read, so their units are those of the old
    // scale. Place then turns those units into pixels of the new scale.
    m_scale = scale;
    SkinDrawing::FollowScale(m_scale);
    ::SetWindowPos(m_hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    for (const PlacedChild& child : children)
        Placement::Place(child.window, nullptr, child.units.left, child.units.top,
                         child.units.right - child.units.left, child.units.bottom - child.units.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    // The window is told first and then each bound descendant, after every one of them has moved.
    OnScaleChanged();
    for (const PlacedChild& child : children)
        if (CWindow* object = Lookup(child.window))
            object->OnScaleChanged();
    ::RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CWindow::Unbind(HWND window)
{
    // A window without an object is left alone.
    CWindow* owner = Lookup(window);
    if (owner)
        Bindings().remove(owner);
}

bool CWindow::RegisterPageClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // CS_OWNDC gives each page window a device context of its own, so a layout or mapping set on
    // it lasts from one paint to the next.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = &CWindow::RoutingProc;
    windowClass.hInstance = Ui::Instance();
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kPageClassName;
    ::RegisterClassExW(&windowClass);
    return true;
}

void CWindow::Move(int x, int y)
{
    Placement::Place(m_hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindow::ApplyLayout()
{
    if (!m_hwnd)
        return;
    const LONG_PTR style = ::GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE);
    HDC dc = ::GetDC(m_hwnd);
    if (!dc)
        return;
    // The direction of the context is taken as the window's current direction. The extended
    // style's RTL bit is toggled only when that direction disagrees with Ui::RightToLeft, so a
    // window that already matches is left unchanged.
    const bool contextRightToLeft = (::GetLayout(dc) & LAYOUT_RTL) != 0;
    if (Ui::RightToLeft() && !contextRightToLeft)
    {
        ::SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, style ^ WS_EX_LAYOUTRTL);
        ::SetLayout(dc, LAYOUT_RTL);
    }
    else if (!Ui::RightToLeft() && contextRightToLeft)
    {
        ::SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, style ^ WS_EX_LAYOUTRTL);
        ::SetLayout(dc, 0);
    }
    ::ReleaseDC(m_hwnd, dc);
}

void CWindow::Invalidate(bool erase)
{
    if (m_hwnd)
        ::InvalidateRect(m_hwnd, nullptr, erase ? TRUE : FALSE);
}

bool CWindow::Hide()
{
    return m_hwnd && ::ShowWindow(m_hwnd, SW_HIDE) != FALSE;
}

int CWindow::ClientWidth() const
{
    const RECT client = ClientUnits();
    return std::abs(client.right - client.left);
}

void CWindow::SetTooltip(const std::wstring& text)
{
    m_tooltipText = text;
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    // TTF_SUBCLASS lets the tooltip watch the window's mouse messages. With uId 0, the tool is the
    // client rectangle of m_hwnd.
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = m_hwnd;
    tool.uId = 0;
    if (m_hwnd)
        ::GetClientRect(m_hwnd, &tool.rect);
    tool.hinst = Ui::Instance();
    tool.lpszText = &m_tooltipText[0];
    // An empty text removes the tool and forgets the tooltip window. Any other text creates the
    // tooltip on first use and afterwards only updates its text.
    if (text.empty())
    {
        if (m_tooltip)
            ::SendMessageW(m_tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        m_tooltip = nullptr; // the window itself goes with its owner
        return;
    }
    if (!m_tooltip)
    {
        m_tooltip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr,
                                      Ui::Instance(), nullptr);
        if (m_tooltip)
            ::SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    else
        ::SendMessageW(m_tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

AccessibleFacts CWindow::Describe(long) const { return Facts(ROLE_SYSTEM_CLIENT); }

AccessibleFacts CWindow::Facts(long role, const std::wstring& text) const
{
    AccessibleFacts facts;
    facts.role = role;
    // The name is the accessible name if set, else `text`, else the tooltip text. Without a
    // window, only the role and the name are filled in.
    facts.name = !m_accessibleName.empty() ? m_accessibleName : !text.empty() ? text : m_tooltipText;
    if (!m_hwnd)
        return facts;
    const bool enabled = ::IsWindowEnabled(m_hwnd) != FALSE;
    if (!enabled)
        facts.state |= STATE_SYSTEM_UNAVAILABLE;
    if (!::IsWindowVisible(m_hwnd))
        facts.state |= STATE_SYSTEM_INVISIBLE;
    // The window is focusable when it is enabled and a tab stop, or whenever it has the focus.
    if (enabled && (::GetWindowLongPtrW(m_hwnd, GWL_STYLE) & WS_TABSTOP))
        facts.state |= STATE_SYSTEM_FOCUSABLE;
    if (::GetFocus() == m_hwnd)
        facts.state |= STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE;
    return facts;
}

void CWindow::ThemeChangedEverywhere()
{
    // A window may create or destroy others while it prepares again.
    const std::list<CWindow*> objects = Bindings();
    // This walks a copy of the list and checks each object is still bound, so an object removed by
    // an earlier OnThemeChanged is skipped.
    for (CWindow* object : objects)
        if (std::find(Bindings().begin(), Bindings().end(), object) != Bindings().end())
            object->OnThemeChanged();
}

void CWindow::Announce(DWORD event, long item) const { Accessible::Announce(m_hwnd, event, item); }
