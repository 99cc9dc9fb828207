#include "ui/AlertButtons.h"

#include "app/Platform.h"

#include <gtest/gtest.h>

TEST(AlertButtons, EachKindHasItsButtonSet)
{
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
    EXPECT_EQ(AlertButtonLefts(1, 50), (std::vector<int>{280}));
    EXPECT_EQ(AlertButtonLefts(2, 50), (std::vector<int>{225, 280}));
    EXPECT_EQ(AlertButtonLefts(3, 50), (std::vector<int>{170, 225, 280}));
    EXPECT_TRUE(AlertButtonLefts(0, 50).empty());
}
