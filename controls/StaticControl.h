// What the static bitmap and the static text share: a window class of their
// own routed to the object, a fixed place in the owner's client area, and the
// focus they can take (shown by a dotted frame, which the owner's area under
// the control repaints away when the focus leaves).
#pragma once

#include "window/Window.h"

#include <string>

class CStaticControl : public CWindow
{
public:
    ~CStaticControl() override;

    // Creates the window in `parent` at `rect` (owner client coordinates).
    // False when no window exists afterwards.
    bool Create(HWND parent, const RECT& rect, int controlId, HINSTANCE instance);

    // The control's place in its owner: (x, y, x + width, y + height).
    RECT GetRect() const;
    bool IsFocused() const { return m_focused; }
    int ControlId() const { return m_controlId; }
    const std::wstring& Text() const { return m_text; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    enum class Background
    {
        None,        // the control paints every pixel itself
        WindowColour // erased to the window colour before painting
    };

    CStaticControl(const wchar_t* className, Background background, const std::wstring& text);

    virtual void Paint(HDC dc) = 0;
    virtual void OnFocusGained();
    virtual void OnFocusLost();

    // Moves and sizes the window to the stored position and size.
    void ApplyPlace();
    void DrawFocusFrameIfFocused(HDC dc) const;

    std::wstring m_text;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_autoSize = false;
    bool m_sized = false;
    bool m_focused = false;

private:
    void OnPaintMessage();

    const wchar_t* m_className;
    Background m_background;
    int m_controlId = 0;
};
