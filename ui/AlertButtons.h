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

// True for the identifiers of the alert's own buttons.
bool IsAlertButton(int id);
