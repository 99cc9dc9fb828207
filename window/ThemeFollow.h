// Following a theme change while the setup runs. Windows tells every
// top-level window of a change of high contrast (WM_SETTINGCHANGE with
// SPI_SETHIGHCONTRAST, or "WindowsThemeElement" when the contrast theme is
// chosen) and of new system colours (WM_SYSCOLORCHANGE); the first of the
// setup's windows to hear it redraws the skin's images for the theme of
// now, lets every window prepare again what it made from them and repaints
// them all. The others then find nothing changed.
#pragma once

#include "base/Platform.h"

namespace ThemeFollow
{
// Whether the message tells of a change that may concern the theme.
bool IsThemeMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Reads the theme again; when it or its colours changed, redraws and
// repaints. True when they changed.
bool Follow();
} // namespace ThemeFollow
