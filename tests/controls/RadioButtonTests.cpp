/*
 * Drives a skinned radio button with window messages and checks four things: the state it reports,
 * the face image it picks for that state, the commands it sends its owner and what it paints. The
 * fixture shares one skin and one owner window across the tests. The owner records only
 * WM_COMMAND, and SetUp clears that record before creating the accept button. Each state has its
 * own face colour, so a pixel of a painted face tells which state drew it. Sizing is checked only
 * after a paint, since before one the control keeps the rectangle it was created with.
 */
#include "controls/RadioButton.h"

#include "controls/FocusFrame.h"
#include "tests/controls/MessageRecorder.h"
#include "tests/controls/TestSkin.h"
#include "window/SkinDrawing.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Control ids of the two buttons; the commands they send carry the id in the low word of wParam.
constexpr int kAccept = 666;
constexpr int kDecline = 668;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// One colour per face, state n being RGB(10 * (n + 1), 0, 100).
constexpr long kFaceIds[] = {930, 932, 934, 936, 937, 938, 940, 942, 944, 945};
// State 0 gives RGB(10, 0, 100) and state 9 gives RGB(100, 0, 100), so all ten faces differ.
COLORREF FaceColour(int state) { return RGB(10 * (state + 1), 0, 100); }

// Ten 24 by 20 images, the face of state n having id kFaceIds[n]. The tests index kFaceIds by
// CRadioButton state constants, so those constants serve as indexes 0 to 9.
std::vector<SolidImage> RadioSkin()
{
    std::vector<SolidImage> images;
    for (int state = 0; state < 10; ++state)
        images.push_back({kFaceIds[state], 24, 20, FaceColour(state)});
    return images;
}

// Copies the stock GUI font's description and changes only its height, so the control and the
// test's own text measurement use the same face.
LOGFONTW FontOfHeight(LONG height)
{
    LOGFONTW font{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfHeight = height;
    return font;
}

// The pixels of a colour in a rectangle of a window's client area.
int CountColour(HWND window, const RECT& area, COLORREF colour)
{
    // Reads through the window's DC, so the area is in the window's client coordinates and the
    // pixels are those shown on screen.
    HDC dc = ::GetDC(window);
    int count = 0;
    for (int x = area.left; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y)
            count += ::GetPixel(dc, x, y) == colour;
    ::ReleaseDC(window, dc);
    return count;
}

// The owner: keeps the commands its controls send.
struct CCommandRecorder : CMessageRecorder
{
    // Only WM_COMMAND is kept, so other messages to the owner do not clutter the record.
    CCommandRecorder() : CMessageRecorder({WM_COMMAND}) {}
};

class RadioButtonTest : public CSharedSkinSuite<RadioSkin, CCommandRecorder>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_skin->Ready());
        KeepPointerAway();
        // Only a shown owner lets its controls paint.
        ::SetWindowPos(s_window->Handle(), nullptr, 0, 0, 400, 200,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // Drops what earlier tests left in the shared owner's record.
        s_window->messages.clear();
        // The one-pixel-high rectangle is only a starting size; the control sizes itself at its
        // first paint.
        accept.Create(s_window.get(), RECT{10, 10, 200, 11}, kAccept, Ui::Instance(), L"");
        ASSERT_NE(accept.Handle(), nullptr);
        accept.SetLabel(L"I accept");
    }

    // Sends to the accept button with lParam 0, so mouse messages carry the point (0, 0).
    void Send(UINT message, WPARAM wParam = 0) { ::SendMessageW(accept.Handle(), message, wParam, 0); }
    // Returns the wParam of each recorded WM_COMMAND, checking on the way that each came from the
    // accept button.
    std::vector<WPARAM> Commands() const
    {
        std::vector<WPARAM> commands;
        for (const auto& message : s_window->Of(WM_COMMAND))
        {
            EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(accept.Handle())) << "lParam names the sender";
            commands.push_back(message.wParam);
        }
        return commands;
    }

    // Constructed with no owner; its window is created in SetUp.
    CRadioButton accept{nullptr, kAccept};
};
} // namespace

TEST_F(RadioButtonTest, LooksFollowSelectionFocusMouseAndKeys)
{
    // state is the GetState value expected right after the message is sent.
    struct Step
    {
        UINT message;
        WPARAM wParam;
        int state;
    };
    // A case starts the button selected and/or focused, sends the steps, then checks the selection
    // and the exact list of commands sent.
    struct Case
    {
        const char* what;
        bool selected;
        bool focused;
        std::vector<Step> steps;
        bool selectedAfter;
        std::vector<WPARAM> commands;
    };
    // Both pack kAccept in the low word; the high word is kMouseClickCode for a mouse click and 0
    // for the space bar, so the owner can tell the two apart.
    const WPARAM click = MAKEWPARAM(kAccept, CRadioButton::kMouseClickCode);
    const WPARAM space = MAKEWPARAM(kAccept, 0);
    // Traced: a mouse press on an unselected button already shows SelectedPressed, while Space or
    // Enter shows UnselectedPressed; only Space then selects and sends a command. A held button
    // starts no hover, but a hover already shown survives a move with MK_LBUTTON.
    const Case cases[] = {
        {"click on an unselected button",
         false, false,
         {{WM_LBUTTONDOWN, MK_LBUTTON, CRadioButton::SelectedPressed}, {WM_LBUTTONUP, 0, CRadioButton::Selected}},
         true, {click}},
        {"click on a focused button", false, true,
         {{WM_LBUTTONDOWN, MK_LBUTTON, CRadioButton::SelectedPressed},
          {WM_LBUTTONUP, 0, CRadioButton::SelectedFocused}},
         true, {click}},
        {"hovering", false, false,
         {{WM_MOUSEMOVE, 0, CRadioButton::UnselectedHovered},
          {WM_MOUSEMOVE, MK_LBUTTON, CRadioButton::UnselectedHovered},
          {WM_MOUSELEAVE, 0, CRadioButton::Unselected}},
         false, {}},
        {"hovering a selected, focused button", true, true,
         {{WM_MOUSEMOVE, 0, CRadioButton::SelectedHovered}, {WM_MOUSELEAVE, 0, CRadioButton::SelectedFocused}},
         true, {}},
        {"moving with the button held keeps the look", false, false,
         {{WM_MOUSEMOVE, MK_LBUTTON, CRadioButton::Unselected}}, false, {}},
        {"focus comes and goes", true, false,
         {{WM_SETFOCUS, 0, CRadioButton::SelectedFocused}, {WM_KILLFOCUS, 0, CRadioButton::Selected}}, true, {}},
        {"space bar selects and tells the owner", false, true,
         {{WM_KEYDOWN, VK_SPACE, CRadioButton::UnselectedPressed}, {WM_KEYUP, VK_SPACE, CRadioButton::SelectedFocused}},
         true, {space}},
        {"Enter only changes the look", false, true,
         {{WM_KEYDOWN, VK_RETURN, CRadioButton::UnselectedPressed},
          {WM_KEYUP, VK_RETURN, CRadioButton::UnselectedFocused}},
         false, {}},
        {"Enter on a selected button", true, true,
         {{WM_KEYDOWN, VK_RETURN, CRadioButton::SelectedPressed}, {WM_KEYUP, VK_RETURN, CRadioButton::SelectedFocused}},
         true, {}},
        {"other keys change nothing", false, true,
         {{WM_KEYDOWN, 'A', CRadioButton::UnselectedFocused}, {WM_KEYUP, 'A', CRadioButton::UnselectedFocused}},
         false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh button per case, destroyed at the end of the iteration so no state carries over;
        // it reuses kAccept so the expected wParams match.
        CRadioButton radio(s_window.get(), kAccept);
        radio.Create(s_window.get(), RECT{10, 40, 200, 41}, kAccept, Ui::Instance(), L"");
        ASSERT_NE(radio.Handle(), nullptr);
        if (c.selected)
            radio.Select();
        if (c.focused)
            ::SendMessageW(radio.Handle(), WM_SETFOCUS, 0, 0);
        // Cleared after Select and WM_SETFOCUS so only commands caused by the steps are compared.
        s_window->messages.clear();
        for (const Step& step : c.steps)
        {
            ::SendMessageW(radio.Handle(), step.message, step.wParam, 0);
            EXPECT_EQ(radio.GetState(), step.state) << "after message " << step.message;
            // The face must be the skin image that kFaceIds lists for the reported state.
            EXPECT_EQ(radio.Face(), SkinDrawing::Image(s_skin->Resources(), kFaceIds[step.state]));
        }
        EXPECT_EQ(radio.IsSelected(), c.selectedAfter);
        std::vector<WPARAM> commands;
        for (const auto& message : s_window->Of(WM_COMMAND))
        {
            EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(radio.Handle())) << "lParam names the sender";
            commands.push_back(message.wParam);
        }
        EXPECT_EQ(commands, c.commands);
    }
}

TEST_F(RadioButtonTest, SelectingLeavesTheGroupToTheOwner)
{
    CRadioButton decline(s_window.get(), kDecline);
    decline.Create(s_window.get(), RECT{10, 40, 200, 41}, kDecline, Ui::Instance(), L"");
    // decline starts selected, so both buttons end up selected after the click on accept.
    decline.Select();
    Send(WM_LBUTTONDOWN, MK_LBUTTON);
    Send(WM_LBUTTONUP);
    EXPECT_TRUE(accept.IsSelected());
    EXPECT_TRUE(decline.IsSelected()) << "a click does not deselect the other button by itself";
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(kAccept, CRadioButton::kMouseClickCode)}));

    // Deselect and Select keep the focus look.
    struct Case
    {
        bool focused;
        bool select;
        int state;
    } cases[] = {
        {true, false, CRadioButton::UnselectedFocused},
        {false, false, CRadioButton::Unselected},
        {true, true, CRadioButton::SelectedFocused},
        {false, true, CRadioButton::Selected},
    };
    // Each case first sets or removes the focus; Select or Deselect must then pick the selected or
    // unselected look with the same focus.
    for (const Case& c : cases)
    {
        ::SendMessageW(decline.Handle(), c.focused ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
        if (c.select)
            decline.Select();
        else
            decline.Deselect();
        EXPECT_EQ(decline.GetState(), c.state) << "focused " << c.focused << " select " << c.select;
        EXPECT_EQ(decline.IsSelected(), c.select);
    }

    // The disabled looks disable the window; the others enable it again.
    for (int state : {CRadioButton::UnselectedDisabled, CRadioButton::SelectedDisabled})
    {
        // A disabled state also disables the window, and setting Unselected enables it again.
        decline.SetState(state);
        EXPECT_FALSE(::IsWindowEnabled(decline.Handle())) << state;
        decline.SetState(CRadioButton::Unselected);
        EXPECT_TRUE(::IsWindowEnabled(decline.Handle())) << state;
    }
}

TEST_F(RadioButtonTest, SizesItselfToFaceAndLabelAtTheFirstPaint)
{
    // Heights 9 and 40 put the measured label below and above the face's 20 pixels, so both ways
    // the height is chosen are checked.
    struct Case
    {
        LONG fontHeight;
        bool labelHigherThanFace;
    } cases[] = {{9, false}, {40, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fontHeight);
        CRadioButton radio(s_window.get(), kAccept);
        radio.Create(s_window.get(), RECT{10, 40, 300, 41}, kAccept, Ui::Instance(), L"");
        radio.SetFont(FontOfHeight(c.fontHeight));
        radio.SetLabel(L"I accept the terms");
        radio.SetTooltip(L"Accept", false);
        EXPECT_EQ(radio.GetRect().bottom, 41) << "the given rectangle until painted";

        // The label as the control measures it.
        LOGFONTW description = FontOfHeight(c.fontHeight);
        CFont font(::CreateFontIndirectW(&description));
        SIZE text{};
        {
            // The DC and the font selection live only in this block, so both are released before
            // the control paints.
            CWindowDC dc(radio.Handle());
            CSelectObject selected(dc.Get(), font.Get());
            RECT measured{0, 0, 0, 0};
            ::DrawTextW(dc.Get(), L"I accept the terms", -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            text = SIZE{measured.right, measured.bottom};
        }
        ASSERT_EQ(text.cy > 20, c.labelHigherThanFace) << "the font heights are chosen around the face's 20";

        ::UpdateWindow(radio.Handle());
        // After the first paint the width is the 24-pixel face plus the label, and the height is
        // the larger of label and face, e.g. the label's height for font height 40.
        const RECT rect = radio.GetRect();
        EXPECT_EQ(rect.left, 10);
        EXPECT_EQ(rect.top, 40);
        EXPECT_EQ(rect.right - rect.left, 24 + text.cx);
        EXPECT_EQ(rect.bottom - rect.top, c.labelHigherThanFace ? text.cy : 20);
        RECT client{};
        ::GetClientRect(radio.Handle(), &client);
        // Client and window sizes are equal, so the control has no border.
        EXPECT_EQ(client.right, rect.right - rect.left);
        EXPECT_EQ(client.bottom, rect.bottom - rect.top);

        // The tooltip covers the new size.
        ASSERT_NE(radio.TooltipWindow(), nullptr);
        TOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V1_SIZE;
        tool.hwnd = radio.Handle();
        ASSERT_TRUE(::SendMessageW(radio.TooltipWindow(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
        // The tool rectangle is in the control's client coordinates, so after sizing its right and
        // bottom equal the client size.
        EXPECT_EQ(tool.rect.right, client.right);
        EXPECT_EQ(tool.rect.bottom, client.bottom);

        // Later label changes do not size it again.
        radio.SetLabel(L"x");
        ::InvalidateRect(radio.Handle(), nullptr, FALSE);
        ::UpdateWindow(radio.Handle());
        // An unchanged right edge shows the sizing happened only at the first paint.
        EXPECT_EQ(radio.GetRect().right, rect.right);
    }
}

TEST_F(RadioButtonTest, DrawsFaceLabelAndTheFocusFrame)
{
    accept.SetFont(FontOfHeight(14));
    accept.Select();
    ::UpdateWindow(accept.Handle());
    // Read after UpdateWindow, so the rectangle is the size chosen at the first paint.
    const RECT rect = accept.GetRect();
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // More than 40 pixels leaves room for label pixels right of the 24-pixel face.
    ASSERT_GT(width, 40);

    struct Case
    {
        bool focused;
        int frameState;
    } cases[] = {{false, CRadioButton::Selected}, {true, CRadioButton::SelectedFocused}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.focused ? "focused" : "not focused");
        ::SendMessageW(accept.Handle(), c.focused ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
        ASSERT_EQ(accept.GetState(), c.frameState);
        CPaintTarget target(width, height);
        // DrawInto paints into the DC and rectangle of the item, here an off-screen target the
        // size of the control, so its pixels can be read directly.
        DRAWITEMSTRUCT item{};
        item.hDC = target.Dc();
        item.rcItem = RECT{0, 0, width, height};
        accept.DrawInto(item);
        // (12, 10) is the middle of the 24 by 20 face.
        EXPECT_EQ(target.At(12, 10), FaceColour(c.frameState)) << "the face of the state at the left";
        int label = 0, white = 0, frame = 0;
        // Columns from 25 and rows 1 to height - 2 skip the face and the one-pixel edges where the
        // focus frame runs.
        for (int x = 25; x < width - 1; ++x)
            for (int y = 1; y < height - 1; ++y)
            {
                label += target.At(x, y) == kBlack;
                white += target.At(x, y) == kWhite;
            }
        // Only the top row is scanned for the frame colour.
        for (int x = 0; x < width; ++x)
            frame += target.At(x, 0) == FocusFrame::kColour;
        EXPECT_GT(label, 15) << "the label in the default text colour";
        EXPECT_GT(white, label) << "on the window colour";
        // The frame is dotted, so only part of the row has its colour; more than a third of the
        // width counts as drawn.
        if (c.focused)
            EXPECT_GT(frame, width / 3) << "a dotted frame along the edge";
        else
            EXPECT_EQ(frame, 0);
    }
}

TEST_F(RadioButtonTest, LosingTheFocusRepaintsTheOwnerUnderIt)
{
    ::UpdateWindow(s_window->Handle());
    ::UpdateWindow(accept.Handle());
    ::SendMessageW(accept.Handle(), WM_SETFOCUS, 0, 0);
    ::UpdateWindow(accept.Handle());
    const RECT rect = accept.GetRect();
    // Counted on the control's top client row, where the focus frame runs.
    EXPECT_GT(CountColour(accept.Handle(), RECT{0, 0, rect.right - rect.left, 1}, FocusFrame::kColour), 5);

    ::ValidateRect(s_window->Handle(), nullptr);
    ::SendMessageW(accept.Handle(), WM_KILLFOCUS, 0, 0);
    // The owner was validated just before, so any update area now was added by WM_KILLFOCUS.
    RECT update{};
    ASSERT_TRUE(::GetUpdateRect(s_window->Handle(), &update, FALSE)) << "the owner has the area to repaint";
    // The update area matches the control's rectangle, which shows GetRect is in the owner's
    // client coordinates.
    EXPECT_EQ(update.left, rect.left);
    EXPECT_EQ(update.top, rect.top);
    EXPECT_EQ(update.right, rect.right);
    EXPECT_EQ(update.bottom, rect.bottom);
    ::UpdateWindow(s_window->Handle());
    ::UpdateWindow(accept.Handle());
    // Once owner and control have repainted, no frame pixel is left on the top row.
    EXPECT_EQ(CountColour(accept.Handle(), RECT{0, 0, rect.right - rect.left, 1}, FocusFrame::kColour), 0);
}
