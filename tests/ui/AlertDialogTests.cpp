/*
 * Runs the skinned alert through its modal loop with a test skin of plain colours. Each test acts
 * on the alert from a callback that WhenWindowShows fires once the alert's window appears: it
 * clicks, presses keys, reads pixels or closes the window. The callback is registered before
 * RunModal, because RunModal does not return until the alert ends, and the callback is the only
 * place to reach the open window. The checks cover the answer returned, the owner being disabled
 * and enabled again, the layout in left-to-right and mirrored windows, the drawing, and how the
 * loop ends when the alert is closed from outside or the application quits.
 */
#include "ui/AlertDialog.h"

#include "resources/Fonts.h"
#include "resources/HighContrastTheme.h"

#include "tests/controls/TestSkin.h"
#include "tests/ui/ModalDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr COLORREF kTop = RGB(30, 30, 90);
constexpr COLORREF kMiddle = RGB(250, 250, 250);
constexpr COLORREF kBottom = RGB(200, 200, 200);
constexpr COLORREF kWarning = RGB(240, 160, 0);

// Each entry gets its own solid colour, so one pixel read tells which part of the skin was drawn
// at that spot.
CTestSkin AlertSkin()
{
    return CTestSkin({{752, 350, 40, kTop},
                      {751, 350, 4, kMiddle},
                      {750, 350, 60, kBottom},
                      {701, 24, 24, RGB(0, 120, 0)},
                      {728, 40, 40, kWarning},
                      {950, 50, 50, RGB(10, 10, 10)},
                      {50010, 20, 16, RGB(120, 0, 0)}});
}

// Both messages are sent, not posted, so the press and the release are handled before Click
// returns, while still inside the callback.
void Click(HWND button)
{
    ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ::SendMessageW(button, WM_LBUTTONUP, 0, 0);
}

// Posted to whichever window has the focus, so the keystroke arrives through the message queue
// that the alert's modal loop reads, as a typed key would.
void Key(WPARAM key) { ::PostMessageW(::GetFocus(), WM_KEYDOWN, key, 0); }

// The alert's own buttons (without the close button), left to right on the
// screen.
std::vector<HWND> AnswerButtons(HWND alert)
{
    std::vector<HWND> buttons;
    for (HWND child = ::GetWindow(alert, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::GetDlgCtrlID(child) != CAlertDialog::kCloseButtonId)
            buttons.push_back(child);
    // Sorting by the screen left edge gives the order a user sees, which is the order the
    // right-to-left test compares.
    std::sort(buttons.begin(), buttons.end(), [](HWND a, HWND b) {
        RECT ra{}, rb{};
        ::GetWindowRect(a, &ra);
        ::GetWindowRect(b, &rb);
        return ra.left < rb.left;
    });
    return buttons;
}
} // namespace

TEST(AlertDialog, AnswersWithTheButtonThatEndedIt)
{
    CTestSkin skin = AlertSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;

    enum Action
    {
        ClickFirst,
        ClickSecond,
        ClickThird,
        ClickClose,
        Escape,
        Enter,
        EnterOnSecond,
    };
    // buttons is the number of answer buttons expected in the window, and answer is what RunModal
    // must return.
    struct Case
    {
        unsigned kind;
        Action action;
        size_t buttons;
        int answer;
    } cases[] = {
        {MB_YESNO, ClickFirst, 2, IDYES},
        {MB_YESNO, ClickSecond, 2, IDNO},
        {MB_YESNO, ClickClose, 2, CAlertDialog::kCloseButtonId},
        {MB_YESNO, Escape, 2, IDCANCEL},
        {MB_YESNOCANCEL, EnterOnSecond, 3, IDNO},
        {MB_OK, Enter, 1, IDOK},
        {MB_OKCANCEL, ClickSecond, 2, IDCANCEL},
        {MB_ABORTRETRYIGNORE, ClickThird, 3, IDIGNORE},
        {MB_CANCELTRYCONTINUE, ClickSecond, 3, IDTRYAGAIN},
        {MB_RETRYCANCEL, ClickClose, 0, CAlertDialog::kCloseButtonId}, // no button set of its own
        {MB_RETRYCANCEL, Escape, 0, IDCANCEL},
        {MB_ICONWARNING | MB_YESNO, ClickFirst, 2, IDYES}, // only the low four bits choose
        // Enter answers the default button, which has the focus at first.
        {MB_YESNO, Enter, 2, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, Enter, 2, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, ClickFirst, 2, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, Enter, 3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, Enter, 3, IDRETRY},
        {MB_OK | MB_DEFBUTTON2, Enter, 1, IDOK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " action " << c.action);
        CAlertDialog alert;
        // 99 is never a real count, so if the value is still 99 afterwards, the callback never
        // ran.
        size_t buttons = 99;
        bool ownerDisabled = false;
        // The callback runs while RunModal is still inside its loop, so the owner state read here
        // is its state while the alert is open.
        WhenWindowShows(kAlertClassName, [&](HWND window) {
            ownerDisabled = !::IsWindowEnabled(owner.Handle());
            const std::vector<HWND> answers = AnswerButtons(window);
            buttons = answers.size();
            switch (c.action)
            {
            case ClickFirst:
            case ClickSecond:
            case ClickThird:
                // The three click actions are consecutive enumerators, so subtracting ClickFirst
                // gives index 0, 1 or 2. at() throws instead of reading past the end when a kind
                // has fewer buttons.
                Click(answers.at(static_cast<size_t>(c.action - ClickFirst)));
                break;
            case ClickClose:
                Click(::GetDlgItem(window, CAlertDialog::kCloseButtonId));
                break;
            case Escape:
                Key(VK_ESCAPE);
                break;
            case Enter:
                Key(VK_RETURN);
                break;
            // Moving the focus first makes Enter answer the focused button instead of the default
            // one, which gives IDNO for Yes/No/Cancel.
            case EnterOnSecond:
                ::SetFocus(answers.at(1));
                Key(VK_RETURN);
                break;
            }
        });
        // The close button answers with its own control id, and Escape answers IDCANCEL even for
        // kinds that have no Cancel button.
        EXPECT_EQ(alert.RunModal(owner.Handle(), L"Do you want to go on?", L"Orbilink", c.kind), c.answer);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_TRUE(ownerDisabled) << "the owner is disabled while the alert runs";
        // Afterwards the owner is enabled again, whichever way the alert ended.
        EXPECT_TRUE(::IsWindowEnabled(owner.Handle()));
        EXPECT_EQ(::FindWindowW(kAlertClassName, nullptr), nullptr) << "the window is gone afterwards";
    }
}

TEST(AlertDialog, StaysOpenOnAltF4AndGrowsWithItsText)
{
    CTestSkin skin = AlertSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CAlertDialog alert;

    // measure records the window and button rectangles in screen coordinates and then answers the
    // alert with its first button. With MB_OKCANCEL that button is OK, so each call returns IDOK.
    auto measure = [&](const std::wstring& text, RECT& window, std::vector<RECT>& buttons) {
        WhenWindowShows(kAlertClassName, [&](HWND shown) {
            ::SendMessageW(shown, WM_SYSCOMMAND, SC_CLOSE, 0);
            ::SendMessageW(shown, WM_CLOSE, 0, 0);
            // Neither the system close command nor WM_CLOSE may end the alert: after both are
            // handled, the window must still be visible.
            EXPECT_TRUE(::IsWindowVisible(shown)) << "Alt+F4 leaves the alert open";
            ::GetWindowRect(shown, &window);
            for (HWND button : AnswerButtons(shown))
            {
                RECT rect{};
                ::GetWindowRect(button, &rect);
                buttons.push_back(rect);
            }
            Click(AnswerButtons(shown).front());
        });
        return alert.RunModal(owner.Handle(), text, L"Orbilink", MB_OKCANCEL);
    };

    RECT shortWindow{}, longWindow{};
    std::vector<RECT> shortButtons, longButtons;
    EXPECT_EQ(measure(L"Short.", shortWindow, shortButtons), IDOK);
    std::wstring longText;
    // Thirty copies of the sentence are far wider than one line, so the text wraps onto many lines
    // and the alert has to grow downwards.
    for (int i = 0; i < 30; ++i)
        longText += L"A long message that needs many lines. ";
    EXPECT_EQ(measure(longText, longWindow, longButtons), IDOK);

    // The width stays fixed at 350 whatever the text; only the height grows, here by more than
    // 100.
    EXPECT_EQ(shortWindow.right - shortWindow.left, 350);
    EXPECT_GT(longWindow.bottom - longWindow.top, shortWindow.bottom - shortWindow.top + 100);
    ASSERT_EQ(longButtons.size(), 2u);
    for (const RECT& button : longButtons)
    {
        // Each button sits 2 pixels above the window's bottom edge and is 50 high, however tall
        // the alert becomes.
        EXPECT_EQ(button.bottom, longWindow.bottom - 2) << "the buttons stay on the bottom row";
        EXPECT_EQ(button.bottom - button.top, 50);
    }
    // This is the row layout for buttons 50 wide, relative to the window's left edge. The right
    // button spans 280 to 330, and the left one spans 225 to 275, which is 325 minus 50.
    EXPECT_EQ(longButtons[1].right, longWindow.left + 330);
    EXPECT_EQ(longButtons[0].right, longWindow.left + 325 - 50);

    // Centred over the owner (400 by 200 at the origin).
    EXPECT_EQ(shortWindow.left, (400 - 350) / 2);
    // Worked example: the left edge is (400 - 350) / 2 = 25, and an alert 150 high would get a top
    // of (200 - 150) / 2 = 25 as well.
    EXPECT_EQ(shortWindow.top, (200 - (shortWindow.bottom - shortWindow.top)) / 2);
}

TEST(AlertDialog, DrawsItsBackgroundIconAndText)
{
    CTestSkin skin = AlertSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CAlertDialog alert;
    std::vector<COLORREF> seen;
    int textPixels = 0;
    WhenWindowShows(kAlertClassName, [&](HWND shown) {
        ::UpdateWindow(shown);
        HDC dc = ::GetDC(shown);
        RECT client{};
        ::GetClientRect(shown, &client);
        // The order of these four reads must match the seen[0] to seen[3] checks below.
        seen = {::GetPixel(dc, 200, 5), ::GetPixel(dc, 40, 70), ::GetPixel(dc, 200, 85),
                ::GetPixel(dc, 5, client.bottom - 5)};
        // The text area runs across x from 78 up to 321, and the first line across y from 54 up to
        // 70. Only pixels that are exactly black count as ink.
        for (int x = 78; x < 321; ++x)
            for (int y = 54; y < 70; ++y)
                textPixels += ::GetPixel(dc, x, y) == RGB(0, 0, 0);
        ::ReleaseDC(shown, dc);
        Click(AnswerButtons(shown).front());
    });
    alert.RunModal(owner.Handle(), L"Installation failed.", L"Orbilink", MB_OK);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], kTop) << "caption band";
    EXPECT_EQ(seen[1], kWarning) << "warning icon at (29, 54)";
    EXPECT_EQ(seen[2], kMiddle) << "middle, stretched between top and bottom";
    EXPECT_EQ(seen[3], kBottom) << "bottom band";
    EXPECT_GT(textPixels, 20) << "the message is drawn in the text colour";
}

TEST(AlertDialog, RightToLeftMirrorsTheButtonRow)
{
    CTestSkin skin = AlertSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    // The right-to-left setting is process-wide, so it is switched back as soon as RunModal
    // returns. That way the tests that follow run left to right.
    Ui::SetRightToLeft(true);
    CAlertDialog alert;
    std::vector<int> order;
    WhenWindowShows(kAlertClassName, [&](HWND shown) {
        for (HWND button : AnswerButtons(shown))
            order.push_back(::GetDlgCtrlID(button));
        Key(VK_ESCAPE);
    });
    const int answer = alert.RunModal(owner.Handle(), L"Go on?", L"Orbilink", MB_YESNOCANCEL);
    Ui::SetRightToLeft(false);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(order, (std::vector<int>{IDCANCEL, IDNO, IDYES})) << "Yes is the right-most button";
}

TEST(AlertDialog, EndsWhenClosedFromOutsideAndPassesOnAForeignQuit)
{
    CTestSkin skin = AlertSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CAlertDialog alert;

    // A worker dismissing the question posts IDCANCEL to the alert.
    WhenWindowShows(kAlertClassName, [](HWND shown) { ::PostMessageW(shown, WM_COMMAND, IDCANCEL, 0); });
    // The posted WM_COMMAND with IDCANCEL ends the alert with IDCANCEL, even though MB_YESNO has
    // no Cancel button.
    EXPECT_EQ(alert.RunModal(owner.Handle(), L"Cancel?", L"Orbilink", MB_YESNO), IDCANCEL);

    // Destroyed with its window: the loop ends instead of waiting forever.
    WhenWindowShows(kAlertClassName, [](HWND shown) { ::DestroyWindow(shown); });
    // A window destroyed from outside also yields IDCANCEL.
    EXPECT_EQ(alert.RunModal(owner.Handle(), L"Gone?", L"Orbilink", MB_YESNO), IDCANCEL);

    // The application quitting while the alert is open: the quit reaches
    // the outer loop afterwards.
    WhenWindowShows(kAlertClassName, [](HWND) { ::PostQuitMessage(7); });
    // The alert answers IDCANCEL and leaves a WM_QUIT with the same exit code, 7 here, in the
    // queue for the drain below to find.
    EXPECT_EQ(alert.RunModal(owner.Handle(), L"Quit?", L"Orbilink", MB_YESNO), IDCANCEL);
    MSG message{};
    bool quit = false;
    // Draining the whole queue both finds the quit and removes it, so it cannot end a later modal
    // loop.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message == WM_QUIT)
        {
            quit = true;
            EXPECT_EQ(message.wParam, 7u);
        }
    EXPECT_TRUE(quit);

    // Without an owner window there is nothing to centre on or disable.
    WhenWindowShows(kAlertClassName, [](HWND shown) { Click(AnswerButtons(shown).front()); });
    // With a null owner, the alert still runs and returns the clicked button's id.
    EXPECT_EQ(alert.RunModal(nullptr, L"No owner", L"Orbilink", MB_OK), IDOK);
}

namespace
{
// The columns of a popup (no frame: its window is its client area), from
// `left` up to `right` on the screen, that show text in the text colour
// between the two heights.
std::vector<int> InkColumns(HWND popup, int left, int right, int top, int bottom)
{
    RECT frame{};
    ::GetWindowRect(popup, &frame);
    std::vector<int> columns;
    HDC screen = ::GetDC(nullptr);
    // Each column is recorded at its first black pixel between the two heights, and the scan of
    // that column then stops. So each x appears at most once, and the list is in ascending order.
    for (int x = left; x < right; ++x)
        for (int y = top; y < bottom; ++y)
            if (::GetPixel(screen, frame.left + x, frame.top + y) == RGB(0, 0, 0))
            {
                columns.push_back(x);
                break;
            }
    ::ReleaseDC(nullptr, screen);
    return columns;
}

int TextWidth(const std::wstring& text)
{
    // Built the same way as the font the tests pass to MeasureText, so the two widths can be
    // compared directly.
    const FontState& fonts = ProcessFonts();
    const LOGFONTW description = FontDescription(fonts.useSystemFont, fonts.skinFace, 15);
    CFont font(::CreateFontIndirectW(&description));
    CMemoryDC dc;
    CSelectObject selected(dc.Get(), font.Get());
    SIZE size{};
    ::GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}
} // namespace

TEST(AlertDialog, RightToLeftTextLiesAgainstTheRightEdgeAsOnThePages)
{
    CTestSkin skin = AlertSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    // "Do you want to go on?" in Arabic, four times: several lines.
    std::wstring question;
    for (int i = 0; i < 4; ++i)
        question += L"\u0647\u0644 \u062A\u0631\u064A\u062F "
                    L"\u0627\u0644\u0645\u062A\u0627\u0628\u0639\u0629\u061F ";
    const FontState& fonts = ProcessFonts();
    const LOGFONTW description = FontDescription(fonts.useSystemFont, fonts.skinFace, 15);
    CFont font(::CreateFontIndirectW(&description));
    // MeasureText gets the same edges, 78 and 321, that the text occupies in the alert, and the
    // test takes the resulting line count as the alert's.
    const RECT measured = CDialogFrame::MeasureText(font.Get(), question, 78, 321, CDisplayScale());
    CMemoryDC dc;
    CSelectObject selected(dc.Get(), font.Get());
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc.Get(), &metrics);
    // Example: a measure 64 high with a tmHeight of 16 gives 4 lines. At least two lines are
    // needed for the per-line check to mean anything.
    const int lines = (measured.bottom - measured.top) / metrics.tmHeight;
    ASSERT_GE(lines, 2);

    for (bool rightToLeft : {false, true})
    {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        Ui::SetRightToLeft(rightToLeft);
        CAlertDialog alert;
        std::vector<std::vector<int>> ink;
        WhenWindowShows(kAlertClassName, [&](HWND shown) {
            ::UpdateWindow(shown);
            for (int line = 0; line < lines; ++line)
            {
                // Line n is read from 54 + n × tmHeight down to one line below that, across the
                // whole 350-pixel width.
                const int top = 54 + line * metrics.tmHeight;
                ink.push_back(InkColumns(shown, 0, 350, top, top + metrics.tmHeight));
            }
            Key(VK_ESCAPE);
        });
        alert.RunModal(owner.Handle(), question, L"Orbilink", MB_OK);
        Ui::SetRightToLeft(false);
        // Every line starts at the leading edge of the text area, 78 from
        // the left, or from the right in a mirrored window (where the space
        // or question mark ending the line may take its place).
        for (size_t line = 0; line < ink.size(); ++line)
        {
            SCOPED_TRACE(testing::Message() << "line " << line);
            ASSERT_FALSE(ink[line].empty()) << "the message is drawn";
            // In a mirrored window the leading edge is 350 - 78 = 272. No ink may lie right of it,
            // and the last ink may stop up to 15 pixels short.
            if (rightToLeft)
            {
                EXPECT_NEAR(ink[line].back(), 350 - 78, 15);
                EXPECT_LE(ink[line].back(), 350 - 78);
            }
            else
            {
                EXPECT_NEAR(ink[line].front(), 78, 3);
            }
        }
    }
}

TEST(AlertDialog, ShowsAndMeasuresAnAmpersandAsItIs)
{
    CTestSkin skin = AlertSkin();
    ASSERT_TRUE(skin.Ready());
    const FontState& fonts = ProcessFonts();
    const LOGFONTW description = FontDescription(fonts.useSystemFont, fonts.skinFace, 15);
    CFont font(::CreateFontIndirectW(&description));
    for (const wchar_t* text : {L"R&D", L"&&&&&&&&", L"Tom & Jerry", L"&"})
    {
        // The measured width must equal the plain text extent, so an ampersand counts as an
        // ordinary character and never as a prefix marker.
        const RECT measured = CDialogFrame::MeasureText(font.Get(), text, 10, 300, CDisplayScale());
        EXPECT_EQ(measured.right - measured.left, TextWidth(text)) << testing::PrintToString(std::wstring(text));
    }

    // Drawn: eight ampersands take the width of eight, not of the four that
    // prefix processing would leave.
    CTestOwner owner;
    CAlertDialog alert;
    std::vector<int> ink;
    WhenWindowShows(kAlertClassName, [&](HWND shown) {
        ::UpdateWindow(shown);
        ink = InkColumns(shown, 78, 321, 54, 70);
        Key(VK_ESCAPE);
    });
    alert.RunModal(owner.Handle(), L"&&&&&&&&", L"Orbilink", MB_OK);
    ASSERT_FALSE(ink.empty());
    // The last ink column, taken as an offset from 78, must come within 4 pixels of the full width
    // of eight ampersands. The four ampersands left by prefix processing would fall far short of
    // that.
    EXPECT_GE(ink.back() - 78, TextWidth(L"&&&&&&&&") - 4);
}

// A theme change while the alert is open: its background is built again in
// the theme's colours, framed, the warning sign kept; and back.
TEST(AlertDialog, FollowsAThemeChangeWhileOpen)
{
    CTestSkin skin = AlertSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CAlertDialog alert;
    // Field order matters: the brace initialisation below fills band, edge, middle and warning
    // from the four reads in that order.
    struct Look
    {
        COLORREF band, edge, middle, warning;
    };
    std::vector<Look> looks;
    WhenWindowShows(kAlertClassName, [&](HWND shown) {
        const auto look = [shown] {
            ::UpdateWindow(shown);
            HDC dc = ::GetDC(shown);
            // (0, 60) is the leftmost column, where a frame would show; (200, 85) lies in the
            // middle and (40, 70) in the warning icon.
            const Look seen{::GetPixel(dc, 200, 5), ::GetPixel(dc, 0, 60), ::GetPixel(dc, 200, 85),
                            ::GetPixel(dc, 40, 70)};
            ::ReleaseDC(shown, dc);
            return seen;
        };
        // For each value, the variable is set and WM_SYSCOLORCHANGE is sent synchronously, so the
        // background is rebuilt before the pixels are read. "1" asks for the high-contrast look,
        // and "0" for the skin again.
        for (const wchar_t* asked : {L"1", L"0"})
        {
            ::SetEnvironmentVariableW(HighContrastTheme::kVariable, asked);
            ::SendMessageW(shown, WM_SYSCOLORCHANGE, 0, 0);
            looks.push_back(look());
        }
        ::SetEnvironmentVariableW(HighContrastTheme::kVariable, nullptr);
        Click(AnswerButtons(shown).front());
    });
    alert.RunModal(owner.Handle(), L"Installation failed.", L"Orbilink", MB_OK);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0].band, ::GetSysColor(COLOR_WINDOW)) << "the caption band is plain";
    EXPECT_EQ(looks[0].middle, ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(looks[0].edge, ::GetSysColor(COLOR_WINDOWTEXT)) << "framed in the text colour";
    EXPECT_EQ(looks[0].warning, kWarning) << "the warning sign carries meaning";
    EXPECT_EQ(looks[1].band, kTop) << "the skin's band again";
    EXPECT_EQ(looks[1].middle, kMiddle);
    EXPECT_EQ(looks[1].edge, kMiddle) << "no frame";
    EXPECT_EQ(looks[1].warning, kWarning);
}
