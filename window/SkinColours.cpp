/*
 * Supplies the colours for text and backgrounds. Each function asks HighContrast first and then
 * returns a system colour; otherwise it returns the configuration's colour, or a fixed default
 * when no configuration is set.
 */
#include "window/SkinColours.h"

#include "config/Configuration.h"
#include "resources/Resources.h"
#include "window/Window.h"

namespace SkinColours
{
bool HighContrast()
{
    // Returns false until resources are set, so the skin colours are used until then.
    const CResources* resources = Ui::Resources();
    return resources && resources->HighContrast();
}

COLORREF Text()
{
    if (HighContrast())
        return ::GetSysColor(COLOR_WINDOWTEXT);
    const CConfiguration* configuration = Ui::Configuration();
    return configuration ? configuration->GetTextColor() : RGB(0, 0, 0);
}

COLORREF CaptionText()
{
    if (HighContrast())
        return ::GetSysColor(COLOR_WINDOWTEXT);
    const CConfiguration* configuration = Ui::Configuration();
    return configuration ? configuration->GetCaptionTextColor() : RGB(245, 245, 245);
}

COLORREF DimmedText()
{
    if (HighContrast())
        return ::GetSysColor(COLOR_GRAYTEXT);
    const CConfiguration* configuration = Ui::Configuration();
    return configuration ? configuration->GetDimmedTextColor() : RGB(128, 128, 128);
}

// Outside high contrast, links use the normal text colour.
COLORREF LinkText() { return HighContrast() ? ::GetSysColor(COLOR_HOTLIGHT) : Text(); }

COLORREF Background() { return HighContrast() ? ::GetSysColor(COLOR_WINDOW) : RGB(255, 255, 255); }

HBRUSH BackgroundBrush()
{
    return HighContrast() ? ::GetSysColorBrush(COLOR_WINDOW) : static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}
} // namespace SkinColours
