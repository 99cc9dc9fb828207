// The big square button of the pages and dialogs: seven looks that tell
// keyboard focus apart, an icon on the face, both composed over the
// background of the window it sits on.
#pragma once

#include "controls/SkinButton.h"

class CBigButton : public CSkinButton
{
public:
    enum State
    {
        Disabled = 1,
        Normal = 2,
        Pressed = 3,
        Hovered = 4,
        Focused = 5,
        FocusedPressed = 6,
        FocusedHovered = 7,
        Previous = 8
    };

    CBigButton(CWindow* parent, int controlId);

    void SetIconForState(int state, long imageId);
    // The same icon for every state but the focused hovered and pressed ones,
    // which keep the icon shown before.
    void SetIcon(long imageId);
    void SetParentBackground(CSkinImage* background, bool useOffset);
    // Moves and sizes the button to its face, centred at (x, y).
    void CenterAt(int x, int y);

protected:
    int FocusState() const override { return Focused; }
    int BlurState() const override { return Normal; }
    int HoverState() const override { return m_focused ? FocusedHovered : Hovered; }
    int LeaveState() const override { return m_focused ? Focused : Normal; }
    int PressState() const override { return m_focused ? FocusedPressed : Pressed; }
    int ReleaseKeyState() const override { return m_focused ? Focused : Normal; }
    void BeforeCreate() override;
    void OnCreate() override;
};
