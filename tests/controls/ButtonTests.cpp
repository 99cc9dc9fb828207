/*
 * Drives the big and styled skinned buttons through focus, mouse and key messages, checking each
 * resulting state, the skin image it shows and the WM_COMMAND it sends its CTestOwner. Each test
 * builds its own CTestSkin from ButtonSkin. A face is then recognised either by pointer, through
 * ImageOf, or by colour, by painting into a CPaintTarget. Messages go straight to the window
 * procedure through Send, so no real input, activation or focus is involved.
 */
#include "controls/BigButton.h"
#include "controls/StyledButton.h"

#include "tests/controls/TestSkin.h"
#include "window/SkinDrawing.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The colour of image 950, the default face, so painted pixels can tell face from icon.
constexpr COLORREF kNormalFace = RGB(10, 10, 10);
constexpr COLORREF kIcon = RGB(0, 200, 0);

// Each face id gets its own grey level so faces can be told apart. The 10x10 icon and the 18x14
// styled faces give sizes the tests compute with.
CTestSkin ButtonSkin()
{
    return CTestSkin({{950, 50, 50, kNormalFace},
                      {952, 50, 50, RGB(20, 20, 20)},
                      {954, 50, 50, RGB(30, 30, 30)},
                      {956, 50, 50, RGB(40, 40, 40)},
                      {958, 50, 50, RGB(50, 50, 50)},
                      {960, 50, 50, RGB(60, 60, 60)},
                      {962, 50, 50, RGB(70, 70, 70)},
                      {724, 10, 10, kIcon},
                      {745, 18, 14, RGB(200, 0, 0)},
                      {746, 18, 14, RGB(150, 0, 0)},
                      {747, 18, 14, RGB(250, 0, 0)}});
}

// The skin's own image object for an id, compared by pointer with what a button reports.
CSkinImage* ImageOf(CTestSkin& skin, long id) { return SkinDrawing::Image(skin.Resources(), id); }

// Sent synchronously with lParam 0, so the state has changed before the next check runs.
void Send(const CWindow& button, UINT message, WPARAM wParam = 0)
{
    ::SendMessageW(button.Handle(), message, wParam, 0);
}
} // namespace

TEST(BigButton, FollowsFocusMouseAndKeyboard)
{
    CTestSkin skin = ButtonSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CBigButton button(&owner, 1012);
    button.Create(&owner, RECT{10, 10, 60, 60}, 1012, Ui::Instance(), L"");
    ASSERT_NE(button.Handle(), nullptr);
    button.SetIcon(724);
    EXPECT_EQ(button.GetState(), CBigButton::Normal);
    EXPECT_EQ(button.Face(), ImageOf(skin, 950)) << "the default faces";

    Send(button, WM_SETFOCUS);
    EXPECT_EQ(button.GetState(), CBigButton::Focused);
    // A move with no mouse button held adds hover on top of focus.
    Send(button, WM_MOUSEMOVE);
    EXPECT_EQ(button.GetState(), CBigButton::FocusedHovered);
    EXPECT_EQ(button.Face(), ImageOf(skin, 960));
    EXPECT_EQ(button.Icon(), ImageOf(skin, 724)) << "hovering a focused button keeps its icon";
    Send(button, WM_MOUSELEAVE);
    EXPECT_EQ(button.GetState(), CBigButton::Focused);
    Send(button, WM_MOUSEMOVE, MK_LBUTTON);
    EXPECT_EQ(button.GetState(), CBigButton::Focused) << "moving with the button held changes nothing";

    Send(button, WM_LBUTTONDOWN);
    EXPECT_EQ(button.GetState(), CBigButton::FocusedPressed);
    Send(button, WM_LBUTTONUP);
    EXPECT_EQ(button.GetState(), CBigButton::Focused);
    ASSERT_EQ(owner.commands.size(), 1u);
    // A mouse click reports WM_LBUTTONUP in the high word of wParam, while Space reports 0 there,
    // so the owner can tell the two apart. Enter only changes the look and sends nothing.
    EXPECT_EQ(owner.commands[0], MAKEWPARAM(1012, WM_LBUTTONUP));

    Send(button, WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(button.GetState(), CBigButton::FocusedPressed);
    Send(button, WM_KEYUP, VK_RETURN);
    EXPECT_EQ(button.GetState(), CBigButton::Focused);
    EXPECT_EQ(owner.commands.size(), 1u) << "Enter only changes the look";
    Send(button, WM_KEYDOWN, VK_SPACE);
    Send(button, WM_KEYUP, VK_SPACE);
    ASSERT_EQ(owner.commands.size(), 2u);
    EXPECT_EQ(owner.commands[1], MAKEWPARAM(1012, 0)) << "the keyboard form";

    // Losing focus drops every focused state back to Normal.
    Send(button, WM_KILLFOCUS);
    EXPECT_EQ(button.GetState(), CBigButton::Normal);
}

// Previous goes back to the state before the last change, and counts as a change itself. From
// Hovered then Pressed, the first Previous gives Hovered and the second gives Pressed again.
TEST(BigButton, GoingBackAndDisabling)
{
    CTestSkin skin = ButtonSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CBigButton button(&owner, 7);
    button.Create(&owner, RECT{0, 0, 50, 50}, 7, Ui::Instance(), L"");
    button.SetState(CBigButton::Hovered);
    button.SetState(CBigButton::Pressed);
    button.SetState(CBigButton::Previous);
    EXPECT_EQ(button.GetState(), CBigButton::Hovered) << "back to the state before the press";
    button.SetState(CBigButton::Previous);
    EXPECT_EQ(button.GetState(), CBigButton::Pressed) << "twice: where it started";

    // Disabled also disables the window, and Normal enables it again.
    button.SetState(CBigButton::Disabled);
    EXPECT_FALSE(::IsWindowEnabled(button.Handle()));
    EXPECT_EQ(button.Face(), ImageOf(skin, 956));
    button.SetState(CBigButton::Normal);
    EXPECT_TRUE(::IsWindowEnabled(button.Handle()));

    // CenterAt places the button's centre. The 50x50 button at 100,100 gets its top left at 100 -
    // 25 = 75, in the owner's client coordinates.
    button.CenterAt(100, 100);
    RECT rect{};
    ::GetWindowRect(button.Handle(), &rect);
    POINT topLeft{rect.left, rect.top};
    ::ScreenToClient(owner.Handle(), &topLeft);
    EXPECT_EQ(topLeft.x, 75);
    EXPECT_EQ(topLeft.y, 75);
}

// DrawInto fills the item rectangle with the face and centres the 10x10 icon: (50 - 10) / 2 = 20,
// so pixels 20 to 29 are icon and 31 is face again.
TEST(BigButton, DrawsTheFaceWithTheIconInTheMiddle)
{
    CTestSkin skin = ButtonSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CBigButton button(&owner, 7);
    button.Create(&owner, RECT{0, 0, 50, 50}, 7, Ui::Instance(), L"");
    button.SetIcon(724);
    CPaintTarget target(50, 50);
    DRAWITEMSTRUCT item{};
    item.hDC = target.Dc();
    item.rcItem = RECT{0, 0, 50, 50};
    button.DrawInto(item);
    EXPECT_EQ(target.At(2, 2), kNormalFace);
    EXPECT_EQ(target.At(20, 20), kIcon);
    EXPECT_EQ(target.At(29, 29), kIcon);
    EXPECT_EQ(target.At(31, 31), kNormalFace);
}

// SetStyle resizes the window to its style's face: PageClose takes the 18x14 size of image 745,
// whatever rectangle Create was given. Focus makes it Hot, showing image 747. A click sends its
// command with WM_LBUTTONUP in the high word, like the big button.
TEST(StyledButton, StyleSizesItAndFocusMakesItHot)
{
    CTestSkin skin = ButtonSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CStyledButton button(&owner, 644);
    button.Create(&owner, RECT{100, 4, 110, 10}, 644, Ui::Instance(), L"");
    button.SetStyle(CStyledButton::PageClose);
    RECT rect{};
    ::GetClientRect(button.Handle(), &rect);
    EXPECT_EQ(rect.right, 18) << "sized to face 745";
    EXPECT_EQ(rect.bottom, 14);
    EXPECT_EQ(button.GetState(), CStyledButton::Normal);

    Send(button, WM_SETFOCUS);
    EXPECT_EQ(button.GetState(), CStyledButton::Hot);
    EXPECT_EQ(button.Face(), ImageOf(skin, 747));
    Send(button, WM_KILLFOCUS);
    EXPECT_EQ(button.GetState(), CStyledButton::Normal);
    Send(button, WM_LBUTTONDOWN);
    EXPECT_EQ(button.GetState(), CStyledButton::Pressed);
    Send(button, WM_LBUTTONUP);
    EXPECT_EQ(button.GetState(), CStyledButton::Normal);
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0], MAKEWPARAM(644, WM_LBUTTONUP));

    button.SetState(CStyledButton::Disabled);
    EXPECT_FALSE(::IsWindowEnabled(button.Handle()));
    EXPECT_EQ(button.Face(), ImageOf(skin, 745)) << "no disabled face: the last one stays";
}
