/*
 * Tests the link button placed on a shared owner that records the WM_COMMAND messages it receives.
 * It checks which mouse and key sequences send the command, how Enter arrives through dialog
 * navigation, how auto-size fits the link to its text, how it paints with the configured colour
 * and a focus frame, and how its tooltip is rebuilt. SetUp shows the owner, points Ui at a
 * configuration holding TEXTCOLOR, and creates a fresh link with text "here". TearDown unhooks
 * that configuration before the fixture that owns it goes away.
 */
#include "controls/LinkButton.h"

#include "controls/FocusFrame.h"
#include "tests/config/ConfigFixtures.h"
#include "tests/controls/MessageRecorder.h"
#include "tests/controls/TestSkin.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Every command the link sends carries this id in the low word of wParam.
constexpr int kLink = 664;
// The colour that TEXTCOLOR=0,90,180 in the fixture's configuration gives, searched for among
// painted pixels.
constexpr COLORREF kTextColour = RGB(0, 90, 180);

// This suite's skin holds no images.
std::vector<SolidImage> NoImages() { return {}; }

// Starts from the stock GUI font's description and changes only height and underline. SetUp and
// the measurement in SizesToItsTextAndMoves both call it, so both use the same font.
LOGFONTW FontOfHeight(LONG height)
{
    LOGFONTW font{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfHeight = height;
    font.lfUnderline = TRUE;
    return font;
}

// The owner: keeps the commands its controls send.
struct CCommandRecorder : CMessageRecorder
{
    // Records WM_COMMAND only, so Of(WM_COMMAND) returns just the link's commands.
    CCommandRecorder() : CMessageRecorder({WM_COMMAND}) {}
};

class LinkButtonTest : public CSharedSkinSuite<NoImages, CCommandRecorder>
{
protected:
    void SetUp() override
    {
        KeepPointerAway();
        // Only a shown owner lets its controls paint.
        ::SetWindowPos(s_window->Handle(), nullptr, 0, 0, 400, 200,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        s_window->messages.clear();
        Ui::SetConfiguration(&read.config);
        // A 100x1 rectangle at 20,30, which stays until auto-size replaces its size.
        ASSERT_TRUE(link.Create(s_window->Handle(), RECT{20, 30, 120, 31}, kLink, Ui::Instance()));
        link.SetText(L"here");
        link.SetFont(FontOfHeight(16));
    }
    void TearDown() override { Ui::SetConfiguration(nullptr); }

    // Returns the wParam of each recorded command, failing the test if any lParam is not the
    // link's handle.
    std::vector<WPARAM> Commands() const
    {
        std::vector<WPARAM> commands;
        for (const auto& message : s_window->Of(WM_COMMAND))
        {
            EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(link.Handle())) << "lParam names the sender";
            commands.push_back(message.wParam);
        }
        return commands;
    }

    // Ui holds a pointer into this member from SetUp to TearDown, so it must live as long as the
    // fixture.
    ReadConfig read{L"[GENERAL]\nTEXTCOLOR=0,90,180\n"};
    CLinkButton link;
};
} // namespace

// Each case starts from a leave and an empty record, then sends its events, and checks the final
// look and how many MAKEWPARAM(kLink, 0) commands arrived. The table gives the rules. A release
// sends only after a press that was not cancelled by a leave. A second release sends nothing more.
// Enter or Space sends on key-up after its own key-down, and other keys never send.
TEST_F(LinkButtonTest, ClicksAndKeysSendTheCommand)
{
    enum Event
    {
        Press,
        Release,
        Leave,
        Focus,
        Blur,
        KeyDown,
        KeyUp,
    };
    struct Step
    {
        Event event;
        WPARAM key;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        int look;
        size_t commands;
    };
    const Case cases[] = {
        {"a click", {{Press, 0}, {Release, 0}}, CLinkButton::Focused, 1},
        {"a press that leaves and comes back", {{Press, 0}, {Leave, 0}, {Release, 0}}, CLinkButton::Normal, 0},
        {"a release without a press", {{Release, 0}}, CLinkButton::Normal, 0},
        {"two presses, one release", {{Press, 0}, {Press, 0}, {Release, 0}, {Release, 0}}, CLinkButton::Focused, 1},
        {"Enter", {{Focus, 0}, {KeyDown, VK_RETURN}, {KeyUp, VK_RETURN}}, CLinkButton::Focused, 1},
        {"the space bar", {{Focus, 0}, {KeyDown, VK_SPACE}, {KeyUp, VK_SPACE}}, CLinkButton::Focused, 1},
        {"another key", {{Focus, 0}, {KeyDown, 'A'}, {KeyUp, 'A'}}, CLinkButton::Focused, 0},
        {"a key pressed alone", {{KeyDown, VK_RETURN}}, CLinkButton::Normal, 0},
        {"focus and blur", {{Focus, 0}, {Blur, 0}}, CLinkButton::Normal, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::SendMessageW(link.Handle(), WM_MOUSELEAVE, 0, 0);
        s_window->messages.clear();
        for (const Step& step : c.steps)
        {
            static const UINT messages[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSELEAVE, WM_SETFOCUS,
                                            WM_KILLFOCUS,   WM_KEYDOWN,   WM_KEYUP};
            ::SendMessageW(link.Handle(), messages[step.event], step.event == Press ? MK_LBUTTON : step.key, 0);
        }
        EXPECT_EQ(link.GetLook(), c.look);
        EXPECT_EQ(Commands(), std::vector<WPARAM>(c.commands, MAKEWPARAM(kLink, 0)));
    }
    EXPECT_EQ(::SendMessageW(link.Handle(), WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_WANTCHARS | DLGC_WANTARROWS);
}

TEST_F(LinkButtonTest, EnterReachesItThroughDialogNavigation)
{
    // As in the page's message loop: navigation handles Enter's key-down
    // itself and hands the key-up on to the link.
    ::SetWindowLongPtrW(s_window->Handle(), GWL_EXSTYLE, WS_EX_CONTROLPARENT);
    ::SetFocus(link.Handle());
    ASSERT_EQ(::GetFocus(), link.Handle());
    for (UINT message : {WM_KEYDOWN, WM_KEYUP})
    {
        // Repeat count 1. The key-up also sets bits 30 and 31 (previously down, now released), as
        // a real key-up does.
        MSG key{link.Handle(), message, VK_RETURN, static_cast<LPARAM>(message == WM_KEYUP ? 0xC0000001u : 1u), 0, {}};
        // Whatever navigation does not consume is translated and dispatched, as the page's loop
        // would do.
        if (!::IsDialogMessageW(s_window->Handle(), &key))
        {
            ::TranslateMessage(&key);
            ::DispatchMessageW(&key);
        }
    }
    const auto commands = s_window->Of(WM_COMMAND);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().wParam, MAKEWPARAM(kLink, 0));
    EXPECT_EQ(commands.back().lParam, reinterpret_cast<LPARAM>(link.Handle()));
}

TEST_F(LinkButtonTest, SizesToItsTextAndMoves)
{
    RECT before{};
    ::GetClientRect(link.Handle(), &before);
    ::UpdateWindow(link.Handle());
    // Without auto-size the given rectangle stays: 20 + 100 = 120.
    EXPECT_EQ(link.GetRect().right, 120) << "no auto-size: the given rectangle stays";

    link.SetAutoSize(true);
    ::InvalidateRect(link.Handle(), nullptr, FALSE);
    ::UpdateWindow(link.Handle());
    // Measures "here" in the same font with DT_CALCRECT, giving the size auto-size is expected to
    // produce.
    SIZE text{};
    {
        LOGFONTW description = FontOfHeight(16);
        CFont font(::CreateFontIndirectW(&description));
        CWindowDC dc(link.Handle());
        CSelectObject selected(dc.Get(), font.Get());
        RECT measured{0, 0, 0, 0};
        ::DrawTextW(dc.Get(), L"here", -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        text = SIZE{measured.right, measured.bottom};
    }
    RECT rect = link.GetRect();
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 30);
    EXPECT_EQ(rect.right - rect.left, text.cx);
    EXPECT_EQ(rect.bottom - rect.top, text.cy);

    // MoveTo changes only the top left, in the owner's client coordinates. Width and height stay
    // those measured for "here".
    link.MoveTo(150, 60);
    rect = link.GetRect();
    RECT window{};
    ::GetWindowRect(link.Handle(), &window);
    POINT topLeft{window.left, window.top};
    ::ScreenToClient(s_window->Handle(), &topLeft);
    EXPECT_EQ(topLeft.x, 150);
    EXPECT_EQ(topLeft.y, 60);
    EXPECT_EQ(window.right - window.left, text.cx) << "moving keeps the size";
    EXPECT_EQ(rect.right, 150 + text.cx);

    // A new text is sized again only after SetAutoSize.
    link.SetText(L"the terms and conditions");
    ::UpdateWindow(link.Handle());
    EXPECT_EQ(link.GetRect().right, 150 + text.cx);
    link.SetAutoSize(true);
    ::InvalidateRect(link.Handle(), nullptr, FALSE);
    ::UpdateWindow(link.Handle());
    // Once sized again, the longer text makes the link more than three widths of "here" wide.
    EXPECT_GT(link.GetRect().right, 150 + 3 * text.cx);
}

TEST_F(LinkButtonTest, DrawsInTheTextColourWithAFrameWhenFocused)
{
    link.SetAutoSize(true);
    ::UpdateWindow(link.Handle());
    const RECT rect = link.GetRect();
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    for (bool focused : {false, true})
    {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        ::SendMessageW(link.Handle(), focused ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
        ::UpdateWindow(link.Handle());
        // Reads the link's shown pixels, which works only because SetUp showed the owner. Rows 1
        // to height - 2 are searched for text colour, and row 0 for the frame.
        HDC dc = ::GetDC(link.Handle());
        int text = 0, frame = 0;
        for (int x = 0; x < width; ++x)
        {
            for (int y = 1; y < height - 1; ++y)
                text += ::GetPixel(dc, x, y) == kTextColour;
            frame += ::GetPixel(dc, x, 0) == FocusFrame::kColour;
        }
        ::ReleaseDC(link.Handle(), dc);
        EXPECT_GT(text, 10) << "the configured TEXTCOLOR";
        if (focused)
            EXPECT_GT(frame, width / 3);
        else
            EXPECT_EQ(frame, 0);
    }
}

// SetTooltip with false keeps the existing tooltip window. A resize from auto-size replaces it
// with a new topmost window and destroys the old one. The tool's rectangle then spans the link's
// new width.
TEST_F(LinkButtonTest, TooltipIsTopmostAndRecreatedForANewSize)
{
    link.SetTooltip(L"Read the terms", false);
    const HWND first = link.TooltipWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(::GetWindowLongPtrW(first, GWL_EXSTYLE) & WS_EX_TOPMOST);

    link.SetTooltip(L"Read the terms again", false);
    EXPECT_EQ(link.TooltipWindow(), first) << "without recreate the window stays";

    link.SetAutoSize(true);
    ::UpdateWindow(link.Handle()); // sizing recreates the tooltip
    const HWND second = link.TooltipWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(::IsWindow(first)) << "the old tooltip window does not linger";
    EXPECT_TRUE(::GetWindowLongPtrW(second, GWL_EXSTYLE) & WS_EX_TOPMOST);
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    tool.hwnd = link.Handle();
    ASSERT_TRUE(::SendMessageW(second, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
    // The tool rectangle is in the link's client coordinates, so its right edge equals the link's
    // resized width.
    EXPECT_EQ(tool.rect.right, link.GetRect().right - link.GetRect().left);
}
