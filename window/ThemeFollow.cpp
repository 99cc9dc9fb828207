/*
 * Recognises messages that announce a theme or contrast change. Follow then updates the resources'
 * high-contrast setting, lets every bound window prepare again, and repaints each top-level window
 * of this thread together with its children.
 */
#include "window/ThemeFollow.h"

#include "resources/HighContrastTheme.h"
#include "resources/Resources.h"
#include "window/Window.h"

#include <cwchar>

namespace
{
BOOL CALLBACK Repaint(HWND window, LPARAM)
{
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}
} // namespace

namespace ThemeFollow
{
bool IsThemeMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOLORCHANGE || message == WM_THEMECHANGED)
        return true;
    if (message != WM_SETTINGCHANGE)
        return false;
    if (wParam == SPI_SETHIGHCONTRAST)
        return true;
    const auto* area = reinterpret_cast<const wchar_t*>(lParam);
    // For WM_SETTINGCHANGE, lParam may be null or may name the area that changed; apart from
    // SPI_SETHIGHCONTRAST, only this area counts.
    return area && std::wcscmp(area, L"WindowsThemeElement") == 0;
}

bool Follow()
{
    CResources* resources = Ui::Resources();
    // When SetHighContrast returns false, nothing is redrawn.
    if (!resources || !resources->SetHighContrast(HighContrastTheme::On()))
        return false;
    CWindow::ThemeChangedEverywhere();
    ::EnumThreadWindows(::GetCurrentThreadId(), &Repaint, 0);
    return true;
}
} // namespace ThemeFollow
