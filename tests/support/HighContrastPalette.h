// For the previews: draws as under a high-contrast theme with black
// backgrounds, whatever the system's theme (Wine cannot turn one on). The
// colours are set for the session, as the theme would set them; the
// previews run in a session of their own.
#pragma once

#include "base/Platform.h"
#include "resources/HighContrastTheme.h"

inline void UseHighContrastPalette()
{
    ::SetEnvironmentVariableW(HighContrastTheme::kVariable, L"1");
    const int elements[] = {COLOR_WINDOW,  COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT,
                            COLOR_BTNFACE, COLOR_BTNTEXT,    COLOR_GRAYTEXT,  COLOR_HOTLIGHT};
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(26, 235, 255), RGB(0, 0, 0),
                                RGB(0, 0, 0), RGB(255, 255, 255), RGB(63, 242, 63),  RGB(255, 255, 0)};
    ::SetSysColors(static_cast<int>(std::size(elements)), elements, colours);
}
