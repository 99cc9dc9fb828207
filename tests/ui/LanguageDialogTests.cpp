/*
 * Tests CLanguageDialog, the modal picker for the languages listed under LANGUAGES in a
 * configuration's GENERAL section. A skin shared by the suite supplies the images and the language
 * name texts. Each case reads a configuration built by LanguagesKey and runs the dialog with
 * RunModal under one owner window. It acts from a WhenWindowShows callback, because RunModal
 * returns only when the dialog closes. The checks cover the rows and their identifiers, which
 * actions confirm, the selection read back through GetSelection, positions derived from the client
 * size, and right-to-left mirroring.
 */
#include "ui/LanguageDialog.h"

#include "base/AppMessages.h"
#include "controls/ComboBox.h"
#include "controls/ListBox.h"
#include "tests/config/ConfigFixtures.h"
#include "tests/controls/TestSkin.h"
#include "tests/ui/ModalDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// The right-to-left test looks for this colour 15 pixels in from each top corner to find which
// side the icon is on.
constexpr COLORREF kIconColour = RGB(0, 120, 0);
// The dialog's own command ids. The Escape case relies on IDCANCEL not being among them.
constexpr int kOk = AppCommand::LanguageOkButton;
constexpr int kCancel = AppCommand::LanguageCancelButton;
constexpr int kClose = AppCommand::LanguageCloseButton;

std::vector<SolidImage> LanguageSkin()
{
    return {{752, 350, 40, RGB(30, 30, 90)},    {751, 350, 4, RGB(250, 250, 250)},
            {750, 350, 60, RGB(200, 200, 200)}, {701, 24, 24, kIconColour},
            {950, 50, 50, RGB(10, 10, 10)},     {755, 224, 31, RGB(220, 220, 230)},
            {50010, 20, 16, RGB(120, 0, 0)}};
}

// The language names of the loaded language file (Italian, 1040, has none:
// the built-in English name stands in; Hindi, 1081, has no name text at all).
const std::vector<std::pair<long, std::wstring>> kTexts = {
    {20147, L"English (US)"}, {20151, L"German"}, {20149, L"French (France)"}, {20146, L"English (UK)"}};

// Joins the ids with commas in the given order. For example, {1033, 1031} gives
// "[GENERAL]\nLANGUAGES=1033,1031\n", and an empty list leaves the value empty.
std::wstring LanguagesKey(const std::vector<int>& languages)
{
    std::wstring key;
    for (int language : languages)
        key += (key.empty() ? L"" : L",") + std::to_wstring(language);
    return L"[GENERAL]\nLANGUAGES=" + key + L"\n";
}

// Sends a press and a release synchronously, so the click has been handled when the call returns.
void Click(HWND button)
{
    ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ::SendMessageW(button, WM_LBUTTONUP, 0, 0);
}

// Converts the child's screen rectangle to its parent's client coordinates. MapWindowPoints treats
// the RECT as two POINTs, so both corners are mapped.
RECT PlaceInParent(HWND child)
{
    RECT place{};
    ::GetWindowRect(child, &place);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// One skin, with the name texts, and one owner window serve the whole suite. Before each test the
// owner is reset to 600 by 500 at (100, 50), so the centring checks have known numbers.
class LanguageDialogTest : public CSharedSkinSuite<LanguageSkin>
{
protected:
    static void SetUpTestSuite()
    {
        s_skin = std::make_unique<CTestSkin>(LanguageSkin(), kTexts);
        s_window = std::make_unique<CTestOwner>();
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_skin->Ready());
        ::SetWindowPos(s_window->Handle(), nullptr, 100, 50, 600, 500, SWP_NOZORDER);
    }
    HWND Owner() const { return s_window->Handle(); }
};
} // namespace

// The cases cover three situations. A current language missing from the list falls back to the
// first row, as 1049 does to 2057. Italian shows the built-in English name. A language with no
// name text shows its number.
TEST_F(LanguageDialogTest, ListsTheConfiguredLanguagesByNameWithTheCurrentOneSelected)
{
    struct Case
    {
        const char* what;
        std::vector<int> languages;
        LANGID current;
        std::vector<std::wstring> rows;
        std::wstring selectedText;
        LANGID selected;
    } cases[] = {
        {"the current language", {1033, 1031, 1036}, 1031, {L"English (US)", L"German", L"French (France)"}, L"German",
         1031},
        {"the first when the current is not offered", {2057, 1036}, 1049, {L"English (UK)", L"French (France)"},
         L"English (UK)", 2057},
        {"a name the file lacks in English", {1040, 1033}, 1040, {L"Italian", L"English (US)"}, L"Italian", 1040},
        {"a language without a name by its number", {1081, 1033}, 1081, {L"1081", L"English (US)"}, L"1081", 1081},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // ReadConfig parses the text into read.config, which the dialog reads its rows from.
        ReadConfig read(LanguagesKey(c.languages));
        CLanguageDialog dialog(read.config, c.current, true);
        std::vector<std::wstring> rows;
        std::wstring shownBeforeOk;
        WhenWindowShows(kLanguageDialogClassName, [&](HWND window) {
            // This is read while the dialog is shown and before OK, to prove the field already
            // shows the selection when it opens.
            shownBeforeOk = dialog.List()->SelectedText();
            Click(::GetDlgItem(window, kOk));
        });
        EXPECT_EQ(dialog.RunModal(Owner(), L"Select the language", L"Orbilink"), CLanguageDialog::kConfirmed);
        EXPECT_EQ(shownBeforeOk, c.selectedText) << "the field shows the selected language";
        std::wstring text;
        LANGID language = 0;
        // After a run, GetSelection fills in the shown text and its language id and returns 0.
        EXPECT_EQ(dialog.GetSelection(text, language), 0);
        EXPECT_EQ(text, c.selectedText);
        EXPECT_EQ(language, c.selected);

        // The rows in configuration order, with the language identifiers.
        WhenWindowShows(kLanguageDialogClassName, [&](HWND window) {
            // List() is the drop-down field; its own List() is the list box holding the rows.
            CListBox* list = dialog.List()->List();
            for (int i = 0; i < list->Count(); ++i)
            {
                std::wstring row;
                DWORD data = 0;
                // Each row is selected in turn to read its text and item data. The item data must
                // be the language id in configuration order.
                list->SetSelection(i);
                list->GetSelection(row, data);
                rows.push_back(row);
                EXPECT_EQ(data, static_cast<DWORD>(c.languages[static_cast<size_t>(i)]));
            }
            Click(::GetDlgItem(window, kCancel));
        });
        // The same dialog object runs a second time once the first run has closed.
        dialog.RunModal(Owner(), L"Select the language", L"Orbilink");
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(LanguageDialogTest, OnlyOkConfirmsAndTheLastShownLanguageIsTheSelection)
{
    ReadConfig read(LanguagesKey({1033, 1031, 1036}));
    enum Action
    {
        PickFrenchThenOk,
        PickFrenchThenCancel,
        CloseButton,
        AltF4,
        EscapeThenOk,
        SpaceOnCancel,
    };
    struct Case
    {
        const char* what;
        Action action;
        int answer;
        LANGID selected;
    } cases[] = {
        {"OK after choosing French", PickFrenchThenOk, CLanguageDialog::kConfirmed, 1036},
        {"Cancel after choosing French", PickFrenchThenCancel, CLanguageDialog::kNotConfirmed, 1036},
        {"the close button", CloseButton, CLanguageDialog::kNotConfirmed, 1033},
        {"Alt+F4", AltF4, CLanguageDialog::kNotConfirmed, 1033},
        // Escape's IDCANCEL is no command of the dialog: the OK behind it ends it.
        {"Escape does nothing", EscapeThenOk, CLanguageDialog::kConfirmed, 1033},
        {"Space on the focused Cancel button", SpaceOnCancel, CLanguageDialog::kNotConfirmed, 1033},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every run starts on 1033, which is the language read back whenever no other row was
        // picked.
        CLanguageDialog dialog(read.config, 1033, false);
        bool ownerDisabled = false;
        WhenWindowShows(kLanguageDialogClassName, [&](HWND window) {
            // Captured inside the modal run, because the owner is enabled again by the time
            // RunModal returns.
            ownerDisabled = !::IsWindowEnabled(Owner());
            switch (c.action)
            {
            case PickFrenchThenOk:
            case PickFrenchThenCancel:
                dialog.List()->SetSelection(2); // as a click on the row does; its notification is posted
                ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(c.action == PickFrenchThenOk ? kOk : kCancel, 0), 0);
                break;
            case CloseButton:
                Click(::GetDlgItem(window, kClose));
                break;
            case AltF4:
                ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            case EscapeThenOk:
                ::SetFocus(::GetDlgItem(window, kOk));
                ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
                ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(kOk, 0), 0);
                break;
            case SpaceOnCancel:
                ::SetFocus(::GetDlgItem(window, kCancel));
                ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_SPACE, 0);
                ::PostMessageW(::GetFocus(), WM_KEYUP, VK_SPACE, 0);
                break;
            }
        });
        EXPECT_EQ(dialog.RunModal(Owner(), L"Select the language", L"Orbilink"), c.answer);
        std::wstring text;
        LANGID language = 0;
        dialog.GetSelection(text, language);
        EXPECT_EQ(language, c.selected);
        EXPECT_TRUE(ownerDisabled) << "the owner is disabled while the dialog runs";
        EXPECT_TRUE(::IsWindowEnabled(Owner()));
        // The window is destroyed, not just hidden, when RunModal returns.
        EXPECT_EQ(::FindWindowW(kLanguageDialogClassName, nullptr), nullptr) << "the window is gone afterwards";
    }
}

// Without a run, GetSelection still overwrites its outputs with an empty text and language 0, as
// the stale starting values show.
TEST_F(LanguageDialogTest, WithoutAnyReportedSelectionTheSelectionIsEmpty)
{
    ReadConfig read(LanguagesKey({1033, 1031}));
    CLanguageDialog dialog(read.config, 1031, false);
    std::wstring text = L"stale";
    LANGID language = 7;
    EXPECT_EQ(dialog.GetSelection(text, language), 0);
    EXPECT_EQ(text, L"");
    EXPECT_EQ(language, 0);
}

// The dialog grows with its question; the list and the buttons keep their
// places above its bottom edge, the drop-down keeps clear of that edge.
TEST_F(LanguageDialogTest, LaysOutItsControlsFromTheQuestionDown)
{
    std::vector<int> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(1025 + i);
    struct Case
    {
        const char* what;
        std::vector<int> languages;
        std::wstring question;
        int listHeight;
    } cases[] = {
        {"three languages", {1033, 1031, 1036}, L"Select the language", 3 * 15 + 3},
        {"twenty languages: limited by the space below", twenty, L"Select the language", 98},
        {"a long question", {1033, 1031}, L"Choose the language in which this setup speaks to you from the list below, then press OK to go on.", 2 * 15 + 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReadConfig read(LanguagesKey(c.languages));
        CLanguageDialog dialog(read.config, 1033, false);
        RECT window{}, client{}, owner{}, list{}, ok{}, cancel{}, close{}, question{};
        int dropDownHeight = 0;
        WhenWindowShows(kLanguageDialogClassName, [&](HWND shown) {
            ::GetWindowRect(shown, &window);
            ::GetClientRect(shown, &client);
            ::GetWindowRect(Owner(), &owner);
            list = PlaceInParent(::GetDlgItem(shown, CLanguageDialog::kListId));
            ok = PlaceInParent(::GetDlgItem(shown, kOk));
            cancel = PlaceInParent(::GetDlgItem(shown, kCancel));
            close = PlaceInParent(::GetDlgItem(shown, kClose));
            question = PlaceInParent(::GetDlgItem(shown, CLanguageDialog::kQuestionId));
            RECT dropDown{};
            ::GetWindowRect(dialog.List()->List()->Handle(), &dropDown);
            dropDownHeight = dropDown.bottom - dropDown.top;
            Click(::GetDlgItem(shown, kCancel));
        });
        dialog.RunModal(Owner(), c.question, L"Orbilink");

        // A client rectangle starts at (0, 0), so its right and bottom edges are the width and
        // height.
        const int width = client.right, height = client.bottom;
        EXPECT_EQ(width, 350);
        // The question starts at y 54, so a one-line question of height h gives a dialog 214 + h
        // high.
        EXPECT_EQ(height, question.bottom + 160) << "160 pixels below the question";
        EXPECT_EQ(question.left, 29);
        EXPECT_EQ(question.top, 54);
        // The owner is 600 wide at x 100, so a 350-wide dialog starts at 100 + (600 - 350) / 2 =
        // 225.
        EXPECT_EQ(window.left, owner.left + (owner.right - owner.left - 350) / 2) << "centred over the owner";
        EXPECT_EQ(window.top, owner.top + (owner.bottom - owner.top - height) / 2);
        EXPECT_EQ(list.left, 63);
        // The list is 31 high with its top 136 above the bottom, so it ends at height - 105. The
        // 50-high buttons end at height - 2, so their tops at height - 52 stay below it.
        EXPECT_EQ(list.top, height - 136);
        EXPECT_EQ(list.right - list.left, 224);
        EXPECT_EQ(list.bottom - list.top, 31);
        EXPECT_EQ(dropDownHeight, c.listHeight);
        // For the 350 width, OK starts at 228, Cancel at 280 and the close button at 298.
        EXPECT_EQ(ok.left, width - 122);
        EXPECT_EQ(cancel.left, width - 70);
        for (const RECT& button : {ok, cancel})
        {
            EXPECT_EQ(button.bottom, height - 2) << "on the bottom row";
            EXPECT_EQ(button.bottom - button.top, 50);
            EXPECT_GE(button.top, list.bottom) << "clear of the list";
        }
        EXPECT_EQ(close.left, width - 52);
        EXPECT_EQ(close.top, 0);
    }
}

TEST_F(LanguageDialogTest, RightToLeftPutsTheIconAtTheRightEdge)
{
    ReadConfig read(LanguagesKey({1033, 1025}));
    for (bool rightToLeft : {false, true})
    {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        // Right-to-left is process-wide state, so it is reset right after the run, before any
        // check can stop the loop.
        Ui::SetRightToLeft(rightToLeft);
        CLanguageDialog dialog(read.config, 1033, true);
        COLORREF left = 0, right = 0;
        bool mirrored = false;
        WhenWindowShows(kLanguageDialogClassName, [&](HWND shown) {
            // WS_EX_LAYOUTRTL marks a mirrored window, whose drawing and child positions run from
            // the right.
            mirrored = (::GetWindowLongPtrW(shown, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
            ::UpdateWindow(shown);
            RECT window{};
            ::GetWindowRect(shown, &window);
            // The pixels are read from the screen DC, which is never mirrored, so left and right
            // mean the physical edges of the window.
            HDC screen = ::GetDC(nullptr);
            left = ::GetPixel(screen, window.left + 15, window.top + 15);
            right = ::GetPixel(screen, window.right - 15, window.top + 15);
            ::ReleaseDC(nullptr, screen);
            Click(::GetDlgItem(shown, kCancel));
        });
        dialog.RunModal(Owner(), L"Select the language", L"Orbilink");
        Ui::SetRightToLeft(false);
        EXPECT_EQ(mirrored, rightToLeft);
        // The icon colour must appear at exactly one corner: the left one in left-to-right and the
        // right one in right-to-left.
        EXPECT_EQ(left == kIconColour, !rightToLeft);
        EXPECT_EQ(right == kIconColour, rightToLeft);
    }
}
