/*
 * Turns a message-box style into the alert's buttons, their positions and the one that starts as
 * the default. AlertButtonSet is the one table the others read: AlertDefaultButton indexes it with
 * the style's default-button bits, and AlertButtonLefts places however many buttons it returned.
 */
#include "ui/AlertButtons.h"

#include "base/Platform.h"

namespace
{
constexpr long kTextOk = 40512;
constexpr long kTextCancel = 40504;
constexpr long kTextAbort = 40524;
constexpr long kTextRetry = 40520;
constexpr long kTextContinue = 40516;
constexpr long kTextYes = 40518;
constexpr long kTextNo = 40514;
constexpr long kIconAccept = 722;
constexpr long kIconDecline = 713;
constexpr long kIconRetry = 726;
constexpr long kIconContinue = 724;
constexpr int kRowRight = 330;
constexpr int kGap = 5;
} // namespace

std::vector<AlertButton> AlertButtonSet(unsigned kind)
{
    // Only the low four bits choose the set, so default-button, icon and modality bits in the same
    // style make no difference here.
    switch (kind & 0x0F)
    {
    case MB_OK:
        return {{IDOK, kTextOk, kIconAccept}};
    case MB_OKCANCEL:
        return {{IDOK, kTextOk, kIconAccept}, {IDCANCEL, kTextCancel, kIconDecline}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, kTextAbort, kIconDecline}, {IDRETRY, kTextRetry, kIconRetry},
                {IDIGNORE, kTextContinue, kIconContinue}};
    case MB_YESNOCANCEL:
        return {{IDYES, kTextYes, kIconAccept}, {IDNO, kTextNo, kIconDecline}, {IDCANCEL, kTextCancel, kIconDecline}};
    case MB_YESNO:
        // The pages' questions: the first button reads "OK".
        return {{IDYES, kTextOk, kIconAccept}, {IDNO, kTextNo, kIconDecline}};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, kTextCancel, kIconDecline}, {IDTRYAGAIN, kTextRetry, kIconRetry},
                {IDCONTINUE, kTextContinue, kIconContinue}};
    default:
        return {};
    }
}

std::vector<int> AlertButtonLefts(std::size_t count, int width)
{
    std::vector<int> lefts;
    for (std::size_t i = 0; i < count; ++i)
    {
        const int fromRight = static_cast<int>(count - i);
        // Buttons are laid out leftwards from kRowRight. For count 3 and width 50 the lefts are
        // 170, 225 and 280, so the last button ends at 330.
        lefts.push_back(kRowRight - fromRight * width - (fromRight - 1) * kGap);
    }
    return lefts;
}

int AlertDefaultButton(unsigned style)
{
    const std::vector<AlertButton> set = AlertButtonSet(style);
    if (set.empty())
        return 0;
    // MB_DEFBUTTON2 (0x100) gives position 1, which is IDNO in the yes-no-cancel set.
    // MB_DEFBUTTON4 on a three-button set gives 3, which is past the end, so the first button is
    // used.
    const std::size_t position = (style & MB_DEFMASK) >> 8;
    return position < set.size() ? set[position].id : set.front().id;
}

bool IsAlertButton(int id)
{
    switch (id)
    {
    case IDOK:
    case IDYES:
    case IDCANCEL:
    case IDNO:
    case IDTRYAGAIN:
    case IDCONTINUE:
    case IDABORT:
    case IDRETRY:
    case IDIGNORE:
        return true;
    default:
        return false;
    }
}
