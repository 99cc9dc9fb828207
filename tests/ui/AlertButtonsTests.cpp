/*
 * Checks the pure helpers behind the alert's buttons: which button ids each message-box kind
 * yields, where a row of buttons of a given width is placed, and which id Enter answers for each
 * default-button style. Each test walks a table of inputs and expected results, so covering a new
 * kind or style means adding one more row.
 */
#include "ui/AlertButtons.h"

#include "base/Platform.h"

#include <gtest/gtest.h>

TEST(AlertButtons, EachKindHasItsButtonSet)
{
    // Each row pairs a style with the button ids expected from left to right. Kinds without a set
    // of their own, such as MB_RETRYCANCEL or 15, expect an empty list.
    const struct
    {
        unsigned kind;
        std::vector<int> ids;
    } cases[] = {
        {MB_OK, {IDOK}},
        {MB_OKCANCEL, {IDOK, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
        {MB_YESNO, {IDYES, IDNO}},
        {MB_RETRYCANCEL, {}},
        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
        {MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, {IDYES, IDNO}}, // only the low four bits count
        {15, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<int> ids;
        for (const AlertButton& button : AlertButtonSet(c.kind))
        {
            ids.push_back(button.id);
            // Every id the set hands out must also be recognised by IsAlertButton, so the two
            // helpers agree.
            EXPECT_TRUE(IsAlertButton(button.id));
        }
        EXPECT_EQ(ids, c.ids) << "kind " << c.kind;
    }
    EXPECT_EQ(AlertButtonSet(MB_YESNO)[0].tooltipText, 40512) << "the pages' question reads OK";
    EXPECT_EQ(AlertButtonSet(MB_YESNOCANCEL)[0].tooltipText, 40518);
    EXPECT_FALSE(IsAlertButton(644)) << "the close button is not one of the set";
}

TEST(AlertButtons, TheRowIsRightAligned)
{
    // With buttons 50 wide, each one steps 55 to the left of the next, and the last one starts at
    // 280. So the last button ends at 330 in each case, and three buttons start at 170, 225 and
    // 280.
    EXPECT_EQ(AlertButtonLefts(1, 50), (std::vector<int>{280}));
    EXPECT_EQ(AlertButtonLefts(2, 50), (std::vector<int>{225, 280}));
    EXPECT_EQ(AlertButtonLefts(3, 50), (std::vector<int>{170, 225, 280}));
    EXPECT_TRUE(AlertButtonLefts(0, 50).empty());
}

TEST(AlertButtons, TheDefaultButtonBitsChooseWhatEnterAnswers)
{
    const struct
    {
        unsigned style;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
        // Beyond the set, and the fourth of a message box: the first.
        {MB_YESNO | MB_DEFBUTTON3, IDYES},
        {MB_OK | MB_DEFBUTTON2, IDOK},
        {MB_YESNOCANCEL | MB_DEFBUTTON4, IDYES},
        {MB_YESNO | 0x0F00, IDYES},
        // No buttons, nothing to answer.
        {MB_RETRYCANCEL | MB_DEFBUTTON2, 0},
        {15, 0},
    };
    // MB_DEFBUTTON2 picks the second id of the set and MB_DEFBUTTON3 the third. An index past the
    // set, such as the third of Yes/No's two buttons, answers the first id, and a kind with no
    // buttons answers 0.
    for (const auto& c : cases)
        EXPECT_EQ(AlertDefaultButton(c.style), c.answer) << "style 0x" << std::hex << c.style;
}
