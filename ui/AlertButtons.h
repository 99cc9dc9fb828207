// The buttons of an alert, chosen by its kind: the button sets of the
// platform's message boxes (the low four bits of a message-box style), so
// that a Windows Installer message's style can be passed straight through.
#pragma once

#include <cstddef>
#include <vector>

struct AlertButton
{
    int id;           // the answer the button gives (IDOK, IDYES, ...)
    long tooltipText; // language text shown as its tooltip
    long icon;        // skin image drawn on it
};

// The buttons from left to right; none for a kind without a button set.
std::vector<AlertButton> AlertButtonSet(unsigned kind);

// The left edges of `count` buttons of `width` pixels on the alert's bottom
// row, right-aligned with 5 pixels between them.
std::vector<int> AlertButtonLefts(std::size_t count, int width);

// The identifier of the button that starts with the focus and answers Enter:
// the one the default-button bits of the style choose (MB_DEFBUTTON2 the
// second, MB_DEFBUTTON3 the third), or the first when the set has no such
// button. 0 for a kind without buttons.
int AlertDefaultButton(unsigned style);

// True for the identifiers of the alert's own buttons.
bool IsAlertButton(int id);
