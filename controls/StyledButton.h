// The small buttons with preset looks: the title-bar close and minimise
// buttons and plain buttons without caption. Five states, faces copied as
// they are.
#pragma once

#include "controls/SkinButton.h"

class CStyledButton : public CSkinButton
{
public:
    enum State
    {
        Disabled = 0,
        Normal = 1,
        Hot = 2,
        Pressed = 3,
        Rollover = 4,
        Previous = 5
    };
    enum Style
    {
        BigPlain = 0,
        PageClose = 2,
        OwnerFaces = 4,
        PageMinimise = 5,
        DialogClose = 6,
        Plain = 7
    };

    CStyledButton(CWindow* parent, int controlId);

    // Fills the faces of the style and sizes the button to its face.
    void SetStyle(int style);
    void SetTooltipTextById(long textId);

protected:
    int FocusState() const override { return Hot; }
    int BlurState() const override { return m_previousState; }
    int HoverState() const override { return Hot; }
    int LeaveState() const override { return Normal; }
    int PressState() const override { return Pressed; }
    int ReleaseKeyState() const override { return Normal; }

private:
    int m_style = Plain;
};
