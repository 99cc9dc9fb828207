// The base of every window object: one routing procedure for all the setup's
// window classes finds the object that owns a window and hands it the
// message. Objects are bound at WM_CREATE (the creation parameter) and
// unbound after WM_DESTROY. Also the process-wide state windows read.
#pragma once

#include "base/Platform.h"
#include "window/AccessibleFacts.h"
#include "window/DisplayScale.h"

#include <string>

class CResources;
class CConfiguration;

// Process-wide objects and flags every window reaches. The application sets
// them while it constructs itself.
namespace Ui
{
CResources* Resources();
void SetResources(CResources* resources);
CConfiguration* Configuration();
void SetConfiguration(CConfiguration* configuration);
HINSTANCE Instance();
void SetInstance(HINSTANCE instance);
// Arabic and Hebrew lay windows out right to left.
bool RightToLeft();
void SetRightToLeft(bool rightToLeft);
} // namespace Ui

class CWindow
{
public:
    CWindow() = default;
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Moves the window, keeping its size and Z order.
    virtual void Move(int x, int y);
    // Mirrors the window when the process is right to left, and back.
    virtual void ApplyLayout();

    HWND Handle() const { return m_hwnd; }
    // The scale the window is drawn at: its top-level window's, which
    // follows the monitor it is on. Layout is in 96-DPI units.
    CDisplayScale Scale() const { return ScaleOf(m_hwnd); }
    static CDisplayScale ScaleOf(HWND window);
    // The client area in layout units.
    RECT ClientUnits() const;
    // Called on every window of a top-level window whose scale changed,
    // after the windows were placed anew: drop what was made at the old
    // scale. The base does nothing.
    virtual void OnScaleChanged() {}
    void Invalidate(bool erase);
    // True when the window was visible before.
    bool Hide();
    int ClientWidth() const;
    void SetTooltip(const std::wstring& text);
    HWND TooltipWindow() const { return m_tooltip; }

    // What assistive technology is told about the window (item 0) or one of
    // its items (1 to AccessibleItemCount()).
    virtual AccessibleFacts Describe(long item) const;
    virtual long AccessibleItemCount() const { return 0; }
    // An item's place in client coordinates; empty: the whole window's.
    virtual RECT AccessibleItemRect(long) const { return RECT{}; }
    // Does what a click on the window or item does; false when nothing.
    virtual bool DoDefaultAction(long) { return false; }
    // The name of a window whose text does not say what it is for (the
    // label beside a list, a bar's purpose).
    void SetAccessibleName(std::wstring name) { m_accessibleName = std::move(name); }
    // Tells assistive technology of a change (EVENT_OBJECT_*).
    void Announce(DWORD event, long item = 0) const;
    // The skin's images were redrawn for another theme: what the window
    // made from them (composed faces, assembled backgrounds) is made again.
    virtual void OnThemeChanged() {}
    // Calls OnThemeChanged of every window object.
    static void ThemeChangedEverywhere();

    // The window procedure of every class the setup registers.
    static LRESULT CALLBACK RoutingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static CWindow* Lookup(HWND window);
    static void Unbind(HWND window);
    // The class of the wizard's pages.
    static bool RegisterPageClass();

protected:
    // What every window says of itself: `role`, the name set for it (else
    // `text`, else its tooltip) and the state of its window (focusable,
    // focused, unavailable, invisible).
    AccessibleFacts Facts(long role, const std::wstring& text = std::wstring()) const;


    HWND m_hwnd = nullptr;
    // A top-level window's scale (children ask theirs).
    CDisplayScale m_scale;
    std::wstring m_accessibleName;
    std::wstring m_tooltipText;
    HWND m_tooltip = nullptr;

private:
    // WM_DPICHANGED: takes the suggested place and lays every child out
    // again at the new scale.
    void ChangeScale(CDisplayScale scale, const RECT& suggested);
};

constexpr wchar_t kPageClassName[] = L"InstallerPage";
