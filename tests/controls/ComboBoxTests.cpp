/*
 * Tests the skinned combo box: which face it paints for each look and in right-to-left layout, how
 * Space, Enter and clicks open and close its list, where the list appears, and what it reports to
 * its owner. All tests share one skin, from ComboSkin, and one owner window. SetUp pumps the
 * owner's queue and clears its commands, so notifications posted during an earlier test are not
 * counted. Every face has its own solid colour, so FaceColour identifies the painted image from a
 * single pixel.
 */
#include "controls/ComboBox.h"

#include "controls/ListBox.h"
#include "tests/controls/MessageRecorder.h"
#include "tests/controls/TestSkin.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The owner sees this id in the low word of each WM_COMMAND from the combo.
constexpr int kComboId = 0xABBA;
constexpr COLORREF kNormal = RGB(10, 20, 30);
constexpr COLORREF kActive = RGB(40, 50, 60);
constexpr COLORREF kFocused = RGB(70, 80, 90);
constexpr COLORREF kNormalMirrored = RGB(110, 120, 130);
constexpr COLORREF kActiveMirrored = RGB(140, 150, 160);
constexpr COLORREF kFocusedMirrored = RGB(170, 180, 190);

// Image 751 is a 350x200 white image. The six 224x31 faces, normal and mirrored, match the field's
// size, and each has a distinct colour.
std::vector<SolidImage> ComboSkin()
{
    return {{751, 350, 200, RGB(255, 255, 255)},
            {755, 224, 31, kNormal},
            {753, 224, 31, kActive},
            {754, 224, 31, kFocused},
            {807, 224, 31, kNormalMirrored},
            {805, 224, 31, kActiveMirrored},
            {806, 224, 31, kFocusedMirrored}};
}

class ComboBoxTest : public CSharedSkinSuite<ComboSkin>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_skin->Ready());
        KeepPointerAway();
        PumpMessages(); // what earlier tests posted to the shared owner
        owner.commands.clear();
    }
    // Right-to-left is a process-wide Ui setting. Resetting it here keeps one test's mirrored
    // layout from reaching the next test in the shared suite.
    void TearDown() override { Ui::SetRightToLeft(false); }

    // A 224x31 field with five rows whose item data runs from 1030 to 1034. The list height is
    // five 15-pixel rows plus 3 and 2, which is 80 pixels.
    void Create()
    {
        ASSERT_TRUE(combo.Create(owner.Handle(), RECT{20, 20, 244, 51}, kComboId, Ui::Instance()));
        for (int i = 0; i < 5; ++i)
            combo.AddItem(L"Language " + std::to_wstring(i), 1030 + i);
        combo.SetListHeight(5 * 15 + 3 + 2);
    }
    void Send(UINT message, WPARAM wParam = 0) { ::SendMessageW(combo.Handle(), message, wParam, 0); }
    // The list window's visibility is what tells whether the list is open.
    bool ListShown() const { return ::IsWindowVisible(combo.List()->Handle()) != FALSE; }
    // Paints the whole field into a fresh bitmap and samples (200, 3), a pixel away from the text,
    // so only the face colour shows there.
    COLORREF FaceColour()
    {
        CPaintTarget target(224, 31);
        combo.Paint(target.Dc());
        return target.At(200, 3);
    }

    // The shared window, reached by reference, so commands recorded there persist between tests
    // until SetUp clears them.
    CTestOwner& owner = *s_window;
    CComboBox combo;
};
} // namespace

// Focus gives the focused look, and a mouse move or a press gives the active look. Losing focus or
// the mouse leaving returns to the normal look.
TEST_F(ComboBoxTest, TheFaceFollowsFocusAndMouse)
{
    Create();
    EXPECT_EQ(FaceColour(), kNormal);
    struct Step
    {
        const char* what;
        UINT message;
        int look;
        COLORREF face;
    } steps[] = {
        {"focused", WM_SETFOCUS, CComboBox::LookFocused, kFocused},
        {"focus gone", WM_KILLFOCUS, CComboBox::LookNormal, kNormal},
        {"the mouse over it", WM_MOUSEMOVE, CComboBox::LookActive, kActive},
        {"the mouse gone", WM_MOUSELEAVE, CComboBox::LookNormal, kNormal},
        {"pressed", WM_LBUTTONDOWN, CComboBox::LookActive, kActive},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        Send(step.message);
        EXPECT_EQ(combo.CurrentLook(), step.look);
        EXPECT_EQ(FaceColour(), step.face);
    }
    // Besides the button code, the combo asks for characters and arrow keys, so dialog navigation
    // passes typed and arrow keys on to it.
    EXPECT_EQ(::SendMessageW(combo.Handle(), WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_WANTCHARS | DLGC_WANTARROWS);
}

// Under right-to-left each look paints its mirrored face (807, 805, 806) in place of 755, 753,
// 754.
TEST_F(ComboBoxTest, RightToLeftUsesTheMirroredFaces)
{
    Ui::SetRightToLeft(true);
    Create();
    EXPECT_EQ(FaceColour(), kNormalMirrored);
    Send(WM_MOUSEMOVE);
    EXPECT_EQ(FaceColour(), kActiveMirrored);
    Send(WM_SETFOCUS);
    EXPECT_EQ(FaceColour(), kFocusedMirrored);
}

TEST_F(ComboBoxTest, SpaceOpensTheListBelowTheFieldAndEnterChooses)
{
    Create();
    ::SetForegroundWindow(owner.Handle());
    ::SetFocus(combo.Handle());
    ASSERT_EQ(::GetFocus(), combo.Handle());
    EXPECT_EQ(combo.CurrentLook(), CComboBox::LookFocused);

    Send(WM_KEYDOWN, VK_SPACE);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(::GetFocus(), combo.List()->Handle());
    RECT field{};
    ::GetClientRect(combo.Handle(), &field);
    ::MapWindowPoints(combo.Handle(), nullptr, reinterpret_cast<POINT*>(&field), 2);
    RECT list{};
    ::GetWindowRect(combo.List()->Handle(), &list);
    // The list opens 1 pixel below the field and 224 - 16 = 208 pixels wide.
    EXPECT_EQ(list.left, field.left + 9);
    EXPECT_EQ(list.top, field.bottom + 1);
    EXPECT_EQ(list.right - list.left, 224 - 16) << "8 pixels narrower on each side";
    EXPECT_EQ(list.bottom - list.top, 5 * 15 + 3 + 2) << "the height SetListHeight gave";

    ::SendMessageW(combo.List()->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageW(combo.List()->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    // Earlier notifications are flushed and cleared here, so only what Enter causes is checked
    // below.
    PumpMessages();
    owner.commands.clear();
    ::SendMessageW(combo.List()->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(::GetFocus(), combo.Handle()) << "the focus comes back to the field";
    PumpMessages();
    ASSERT_FALSE(owner.commands.empty());
    // The choice ends on row 1, whose item data is 1030 + 1 = 1031. Its kSelectionChanged
    // notification is only seen after PumpMessages.
    EXPECT_EQ(owner.commands.back(), MAKEWPARAM(kComboId, CComboBox::kSelectionChanged));
    EXPECT_EQ(combo.SelectedText(), L"Language 1");
    std::wstring text;
    DWORD data = 0;
    EXPECT_EQ(combo.GetSelection(text, data), 1);
    EXPECT_EQ(data, 1031u);
    EXPECT_FALSE(combo.IsListMarkedOpen());
}

TEST_F(ComboBoxTest, AClickWhileTheListIsOpenClosesItWithoutReopening)
{
    Create();
    ::SetForegroundWindow(owner.Handle());
    // No mouse moves here: the real pointer is elsewhere, and the leave that
    // tracking would report would undo the press.
    Send(WM_LBUTTONDOWN);
    Send(WM_LBUTTONUP);
    ASSERT_TRUE(ListShown());
    EXPECT_TRUE(combo.IsListMarkedOpen());
    EXPECT_TRUE(owner.commands.empty()) << "opening is not reported";

    // The press on the field takes the focus from the list, which hides and
    // reports it; the field is still pressed then and keeps its mark.
    Send(WM_LBUTTONDOWN);
    ::SetFocus(owner.Handle());
    EXPECT_FALSE(ListShown());
    PumpMessages();
    EXPECT_TRUE(combo.IsListMarkedOpen());
    Send(WM_LBUTTONUP);
    EXPECT_FALSE(ListShown()) << "the release does not open it again";
    EXPECT_FALSE(combo.IsListMarkedOpen());
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0], MAKEWPARAM(kComboId, CComboBox::kClickedWhileOpen));

    // A focus loss while the field is not pressed clears the mark.
    Send(WM_LBUTTONDOWN);
    Send(WM_LBUTTONUP);
    ASSERT_TRUE(ListShown());
    ::SetFocus(owner.Handle());
    PumpMessages();
    EXPECT_FALSE(combo.IsListMarkedOpen());
}

// Index 9 is outside the five rows, so it leaves no selection: GetSelection returns -1 and the
// text stays empty. A valid index shows its text at once and notifies kSelectionChanged once.
TEST_F(ComboBoxTest, SetSelectionShowsTheRowAndIgnoresOthers)
{
    Create();
    combo.SetSelection(9);
    std::wstring text;
    DWORD data = 0;
    EXPECT_EQ(combo.GetSelection(text, data), -1);
    EXPECT_TRUE(combo.SelectedText().empty());

    combo.SetSelection(3);
    EXPECT_EQ(combo.SelectedText(), L"Language 3") << "shown at once";
    PumpMessages();
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0], MAKEWPARAM(kComboId, CComboBox::kSelectionChanged));

    // The text is drawn between 12 pixels from the left and 32 from the right.
    CPaintTarget target(224, 31);
    combo.Paint(target.Dc());
    // Counts every pixel that is not the face colour, inside and outside the band from x 12 to x
    // 191. A single pixel outside that band fails the test.
    int textPixels = 0;
    int outside = 0;
    for (int x = 0; x < 224; ++x)
        for (int y = 0; y < 31; ++y)
            if (target.At(x, y) != kNormal)
                (x >= 12 && x < 224 - 32 ? textPixels : outside)++;
    EXPECT_GT(textPixels, 20);
    EXPECT_EQ(outside, 0);
}
