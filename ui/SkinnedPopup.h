// What the setup's popups (the alert, the licence and the language dialog)
// have in common: a window of the popups' width centred over its owner, the
// skinned frame with its caption band (which drags the popup), a close
// button in that band, and a nested message loop with the owner disabled.
// Each popup adds its controls and says what it paints under the caption and
// what closing, Enter and its commands do.
#pragma once

#include "base/Platform.h"
#include "window/DialogFrame.h"
#include "window/Placement.h"
#include "window/ModalLoop.h"
#include "window/Window.h"

#include <memory>
#include <string>

class CStyledButton;

class CSkinnedPopup : public CWindow
{
public:
    ~CSkinnedPopup() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) final;
    AccessibleFacts Describe(long item) const override;
    // The frame's background is built again from the redrawn images.
    void OnThemeChanged() override;

protected:
    // Where a popup's message starts, below the caption band.
    static constexpr int kMessageTop = 54;

    CSkinnedPopup();

    // The rectangle a message takes between `left` and `right`, from the
    // message top down.
    static RECT MessageRect(HFONT font, const std::wstring& text, int left, int right, CDisplayScale scale);
    // Draws a message measured by MessageRect, in the skin's text colour.
    static void PaintMessage(HDC dc, HFONT font, const std::wstring& text, const RECT& rect);

    // Makes the popup window (its class registered, the frame's images
    // looked up); false when no window could be made.
    bool CreatePopup(HWND owner, const wchar_t* className, const std::wstring& caption, int height);
    // Runs the nested loop until EndModal or until the window is destroyed
    // from outside; afterwards the window and every control are gone.
    void RunLoop(HWND owner);
    void EndModal() { m_loop.End(); }
    // The close button at the right end of the caption band.
    void CreateCloseButton(int id);

    CDialogFrame& Frame() { return m_frame; }

    // The popup's own controls, made while its window is created.
    virtual void OnCreate() = 0;
    // Builds the frame's background for the new size.
    virtual void OnSize(int width, int height);
    // What lies between the background and the caption.
    virtual void PaintContent(HDC) {}
    virtual HFONT CaptionFont() const = 0;
    // WM_CLOSE (Alt+F4); the window stays until the loop ends.
    virtual void OnClose() = 0;
    virtual void OnCommand(WPARAM wParam) = 0;
    // WM_GETDLGCODE: which keys the popup handles itself.
    virtual LRESULT DialogCode(WPARAM wParam, LPARAM lParam);
    // Lets go of the controls once their windows are gone.
    virtual void DestroyControls() = 0;

private:
    void Paint();

    CModalLoop m_loop;
    CDialogFrame m_frame;
    std::wstring m_caption;
    std::unique_ptr<CStyledButton> m_closeButton;
};
