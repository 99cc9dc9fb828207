// A skinned radio button: a face image with ten looks (selected or not,
// each normal, pressed, disabled, focused, hovered) followed by a one-line
// label; it sizes itself to face and label. It does not know its group: the
// owner hears its WM_COMMAND and selects it and deselects the others.
#pragma once

#include "base/GdiHandles.h"
#include "window/Window.h"

#include <map>
#include <string>

class CSkinImage;

constexpr wchar_t kRadioButtonClassName[] = L"VRadioButton";

class CRadioButton : public CWindow
{
public:
    enum State
    {
        Unselected = 0,
        UnselectedPressed = 1,
        UnselectedDisabled = 2,
        UnselectedFocused = 3,
        UnselectedHovered = 4,
        Selected = 5,
        SelectedPressed = 6,
        SelectedDisabled = 7,
        SelectedFocused = 8,
        SelectedHovered = 9,
    };
    // High word of the WM_COMMAND sent when the mouse button is released
    // over the radio button; the space bar sends 0.
    static constexpr WORD kMouseClickCode = 0x0202;

    CRadioButton(CWindow* owner, int controlId);
    ~CRadioButton() override;

    // Draws the current look into an owner-drawn item's device context.
    virtual void DrawInto(const DRAWITEMSTRUCT& item);
    virtual void SetState(int state);
    // Sets the faces of the ten looks and creates the window at the
    // rectangle's position (its size changes at the first paint).
    virtual void Create(CWindow* owner, const RECT& rect, int controlId, HINSTANCE instance,
                        const std::wstring& text);

    void SetLabel(const std::wstring& label);
    void SetFont(const LOGFONTW& font);
    using CWindow::SetTooltip;
    // With `recreate` a new tooltip window is made, covering the current
    // client rectangle.
    void SetTooltip(const std::wstring& text, bool recreate);
    // Sizes the window to face plus label now, unless that happened already;
    // the first paint does it otherwise. Owners that place other controls
    // after the label call it before asking for the rectangle.
    void SizeToContent();
    void Select();
    void Deselect();
    // Position and size in the owner's client coordinates.
    RECT GetRect() const;

    int GetState() const { return m_state; }
    bool IsSelected() const { return m_selected; }
    bool IsFocused() const { return m_focused; }
    CSkinImage* Face() const { return m_face; }
    const std::wstring& Label() const { return m_label; }

    AccessibleFacts Describe(long item) const override;
    bool DoDefaultAction(long item) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The look that shows the selection with the focus, or without it.
    int RestingState() const;
    void PaintInto(HDC dc, const RECT& area);
    void RepaintNow();
    void Notify(WORD code);
    void OnKeyUp(WPARAM key);
    HFONT Font() const;

    CWindow* m_owner;
    int m_controlId;
    int m_state = Unselected;
    int m_previousState = Unselected;
    bool m_selected = false;
    bool m_focused = false;
    bool m_mouseTracked = false;
    bool m_sized = false;
    std::map<int, long> m_faces;
    CSkinImage* m_face = nullptr;
    std::wstring m_label;
    CFont m_font;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
};
