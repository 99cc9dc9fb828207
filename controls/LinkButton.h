// A one-line text that acts as a button: the hand cursor over it, a dotted
// frame while it has the focus, a tooltip of its own; it can size itself to
// its text. Clicks, the space bar and Enter send WM_COMMAND to the parent.
#pragma once

#include "base/GdiHandles.h"
#include "window/Window.h"

#include <string>

constexpr wchar_t kLinkButtonClassName[] = L"VLinkButtonClass";

class CLinkButton : public CWindow
{
public:
    enum Look
    {
        Normal = 0,
        Pressed = 1,
        Focused = 2, // also the look just after a click
    };

    CLinkButton() = default;
    ~CLinkButton() override;

    // Creates the window; false when it does not exist afterwards.
    bool Create(HWND parent, const RECT& rect, int controlId, HINSTANCE instance);
    void SetText(const std::wstring& text);
    using CWindow::SetTooltip;
    // With `recreate` a new tooltip window is made, covering the current
    // client rectangle. Link tooltips stay on top of the page.
    void SetTooltip(const std::wstring& text, bool recreate);
    // Sizing to the text happens at the next paint (or SizeToContent).
    void SetAutoSize(bool autoSize);
    void SetFont(const LOGFONTW& font);
    // Sizes the window to its text now when auto-size is on and that has
    // not happened yet; the first paint does it otherwise.
    void SizeToContent();
    // Moves to (x, y) of the parent's client area, keeping size and Z order.
    void MoveTo(int x, int y);
    // Position and size in the parent's client coordinates.
    RECT GetRect() const;

    int GetLook() const { return m_look; }
    const std::wstring& Text() const { return m_text; }

    AccessibleFacts Describe(long item) const override;
    bool DoDefaultAction(long item) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HFONT Font() const;
    void SetLook(int look);
    void Notify();
    void Paint();

    int m_look = Normal;
    bool m_mouseTracked = false;
    bool m_autoSize = false;
    bool m_sized = false;
    std::wstring m_text;
    CFont m_font; // null: the stock GUI font
    int m_controlId = 0;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
};
