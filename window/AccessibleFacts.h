// What assistive technology is told about one of the setup's windows, or
// about one item inside it (a list row): the name a screen reader speaks,
// the role that tells a button from a radio button, the state (focused,
// checked, unavailable...), a value (a progress bar's percentage, a combo
// box's choice) and the keyboard shortcut. Roles and states are the MSAA
// numbers (ROLE_SYSTEM_*, STATE_SYSTEM_*), which Windows also hands on to
// UI Automation.
#pragma once

#include <string>

struct AccessibleFacts
{
    std::wstring name;
    long role = 0;
    long state = 0;
    std::wstring value;
    std::wstring description;
    std::wstring shortcut;
    std::wstring defaultAction;
};

namespace AccessibleText
{
// A label as it is spoken: the "&" that marks a mnemonic letter dropped and
// "&&" taken as one "&".
std::wstring Spoken(const std::wstring& label);
// The shortcut a "&" mnemonic gives ("Alt+N"), or nothing.
std::wstring Shortcut(const std::wstring& label);
} // namespace AccessibleText
