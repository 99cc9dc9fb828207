/*
 * Decides high contrast from the environment variable first, then from the system's
 * SPI_GETHIGHCONTRAST flags. Any variable value other than "1" or "0" leaves the decision to the
 * system.
 */
#include "resources/HighContrastTheme.h"

namespace HighContrastTheme
{
bool Decide(const Signals& signals)
{
    if (signals.asked == L"1")
        return true;
    if (signals.asked == L"0")
        return false;
    return signals.answered && (signals.flags & HCF_HIGHCONTRASTON) != 0;
}

bool On()
{
    HIGHCONTRASTW theme{};
    theme.cbSize = sizeof theme;
    Signals signals{};
    signals.answered = ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof theme, &theme, 0) != FALSE;
    signals.flags = signals.answered ? theme.dwFlags : 0;
    wchar_t asked[8] = {};
    const DWORD length = ::GetEnvironmentVariableW(kVariable, asked, 8);
    // Zero means unset; a value of eight or more characters returns a larger length and is
    // ignored.
    if (length > 0 && length < 8)
        signals.asked = asked;
    return Decide(signals);
}
} // namespace HighContrastTheme
