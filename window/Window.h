// The base of every window object: one routing procedure for all the setup's
// window classes finds the object that owns a window and hands it the
// message. Objects are bound at WM_CREATE (the creation parameter) and
// unbound after WM_DESTROY. Also the process-wide state windows read.
#pragma once

#include "base/Platform.h"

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
    void Invalidate(bool erase);
    // True when the window was visible before.
    bool Hide();
    int ClientWidth() const;
    void SetTooltip(const std::wstring& text);
    HWND TooltipWindow() const { return m_tooltip; }

    // The window procedure of every class the setup registers.
    static LRESULT CALLBACK RoutingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static CWindow* Lookup(HWND window);
    static void Unbind(HWND window);
    // The class of the wizard's pages.
    static bool RegisterPageClass();

protected:
    HWND m_hwnd = nullptr;
    std::wstring m_tooltipText;
    HWND m_tooltip = nullptr;
};

constexpr wchar_t kPageClassName[] = L"InstallerPage";
