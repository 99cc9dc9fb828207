/*
 * Picks the list colours in order: the high-contrast system colours, then the loaded
 * configuration's, then those of a default-built GeneralSettings.
 */
#include "controls/ListColours.h"

#include "config/Configuration.h"
#include "window/SkinColours.h"
#include "window/Window.h"

ListColours CurrentListColours()
{
    // In high contrast the hovered row takes the same highlight colour as the selected one.
    if (SkinColours::HighContrast())
        return ListColours{::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_HIGHLIGHTTEXT),
                           ::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_HIGHLIGHT)};
    if (const CConfiguration* configuration = Ui::Configuration())
        return ListColours{configuration->GetListTextColor(), configuration->GetListSelectedTextColor(),
                           configuration->GetListSelectedBackgroundColor(), configuration->GetListFlyBySelectedColor()};
    const GeneralSettings defaults;
    return ListColours{defaults.listTextColor, defaults.listSelectedTextColor, defaults.listSelectedBackgroundColor,
                       defaults.listFlyBySelectedColor};
}
