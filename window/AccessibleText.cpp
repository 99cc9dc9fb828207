/*
 * Turns a control label with "&" mnemonics into the text that is spoken and into its Alt shortcut.
 */
#include "window/AccessibleFacts.h"

#include <cwctype>

namespace AccessibleText
{
std::wstring Spoken(const std::wstring& label)
{
    std::wstring spoken;
    spoken.reserve(label.size());
    for (size_t i = 0; i < label.size(); ++i)
    {
        // "&&" keeps the second "&", "&N" keeps the N and a trailing "&" is dropped, so "Save &&
        // &Next&" becomes "Save & Next".
        if (label[i] == L'&' && i + 1 < label.size())
            ++i;
        else if (label[i] == L'&')
            continue;
        spoken += label[i];
    }
    return spoken;
}

std::wstring Shortcut(const std::wstring& label)
{
    // The first single "&" decides: "A && &b" gives "Alt+B", while "& x" or a label ending in "&"
    // gives nothing.
    for (size_t i = 0; i + 1 < label.size(); ++i)
    {
        if (label[i] != L'&')
            continue;
        if (label[i + 1] == L'&')
        {
            ++i;
            continue;
        }
        if (std::iswspace(label[i + 1]))
            return std::wstring();
        return std::wstring(L"Alt+") + static_cast<wchar_t>(std::towupper(label[i + 1]));
    }
    return std::wstring();
}
} // namespace AccessibleText
