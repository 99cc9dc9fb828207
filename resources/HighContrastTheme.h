// Whether the setup draws as a high-contrast theme wants it. The system's
// answer decides, unless the environment variable INSTALLER_HIGH_CONTRAST
// says otherwise: "1" draws in the theme's colours whatever the system
// says (a tester's way to see them where the system cannot turn a theme
// on, as under Wine), "0" keeps the skin's.
#pragma once

#include "base/Platform.h"

#include <string>

namespace HighContrastTheme
{
constexpr wchar_t kVariable[] = L"INSTALLER_HIGH_CONTRAST";

// What the decision is made from.
struct Signals
{
    bool answered;      // SPI_GETHIGHCONTRAST succeeded
    DWORD flags;        // its HCF_ flags
    std::wstring asked; // the variable's value, "" when it is not set
};

bool Decide(const Signals& signals);

// Reads the signals now and decides.
bool On();
} // namespace HighContrastTheme
