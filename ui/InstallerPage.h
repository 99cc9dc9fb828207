// The base of every wizard page: a borderless top-level window that draws the
// setup's frame (caption band with icon and name, title band with the page
// title and the step indicator) and carries the navigation buttons. Pages
// turn their commands into the application's navigation operations.
#pragma once

#include "base/GdiHandles.h"
#include "window/Window.h"

#include <memory>
#include <string>

class CAlertDialog;
class CBigButton;
class CSkinImage;
class CStyledButton;

class CInstallerPage : public CWindow
{
public:
    // Commands the pages handle (low word of WM_COMMAND's wParam).
    enum Command
    {
        Next = 100,
        Back = 101,
        Cancel = 102,
        NothingToChoose = 103,
        CloseButton = 638,
        MinimiseButton = 640,
        NextButton = 660,
        CancelButton = 662,
    };

    explicit CInstallerPage(std::wstring name);
    ~CInstallerPage() override;

    // Creates the hidden page window owned by `parent` for a run mode; every
    // page calls this first from its own override.
    virtual HWND CreatePage(HWND parent, int runMode);
    virtual void DisableCancel();
    virtual void EnableCancel();
    virtual int OnLButtonDown(int x, int y);
    // Repaints what is pending now.
    virtual void Update();
    virtual void HidePage();
    // Shows the page (at (x, y) when both are nonzero) with the keyboard
    // focus; an unattended page goes on at once instead.
    virtual void ShowPage(int x, int y);
    virtual bool OnSysKeyUp(WPARAM key, LPARAM lParam);
    virtual void PostNext();
    // Draws the frame; pages draw their body after it.
    virtual void Paint(HDC dc);
    virtual void OnDrawItem(const DRAWITEMSTRUCT& item);
    virtual void OnCreate();
    virtual void OnCommand(WPARAM wParam, LPARAM lParam);
    virtual bool AfterCreateControls();

    // Asks a question in the page's alert; 0 when the page is unattended.
    int Ask(const std::wstring& text, unsigned kind);
    // Asks whether to cancel the running installation; true for yes. "No"
    // is the default, so that a stray Enter does not cancel it.
    bool ConfirmCancel();
    // Closes an open question as if it was cancelled.
    void DismissAlert();
    void SetUnattended(bool unattended = true) { m_unattended = unattended; }
    bool IsUnattended() const { return m_unattended; }

    // Recreates the page's fonts from the face chosen for the language.
    void RefreshFonts();

    const std::wstring& Name() const { return m_name; }
    bool IsVisible() const { return m_visible; }
    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }
    // The page's heading, also its accessible name (said again when it
    // changes while the page shows).
    void SetTitle(std::wstring title);
    void SetShowSteps(bool show) { m_showSteps = show; }
    CBigButton* NextButtonControl() const { return m_next.get(); }
    CBigButton* CancelButtonControl() const { return m_cancel.get(); }
    bool KeyForward() const { return m_keyForward; }

    AccessibleFacts Describe(long item) const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool IsProgressPage() const { return m_name == L"CProgressPage"; }
    bool IsInterruptionPage() const { return m_name == L"CInterruptionPage"; }
    // The page's size and the text of the application's name.
    int Width() const;
    int Height() const;
    static std::wstring ApplicationName();
    // A language text as it is, and with the application's name in place
    // of its first `count` "%s".
    static std::wstring Text(long id);
    static std::wstring NamedText(long id, int count = 1);
    // Draws a word-wrapped text from (x, y) up to `right` and answers the
    // rectangle it took; a nonzero `bottom` clips it there.
    RECT DrawBody(HDC dc, const std::wstring& text, HFONT font, int x, int y, int right, int bottom = 0) const;
    // Draws a skin image composed over the page background at (x, y).
    void DrawComposed(HDC dc, long imageId, int x, int y) const;
    // The operator's logo centred above the button band, when the skin has one.
    void DrawLogo(HDC dc) const;
    const std::wstring& Title() const { return m_title; }

    CSkinImage* m_background = nullptr;
    CSkinImage* m_applicationIcon = nullptr;
    CFont m_titleFont;
    CFont m_largeFont;
    CFont m_normalFont;
    CFont m_smallFont;
    CFont m_linkFont;
    std::unique_ptr<CBigButton> m_next;
    std::unique_ptr<CBigButton> m_cancel;
    std::unique_ptr<CStyledButton> m_close;
    std::unique_ptr<CStyledButton> m_minimise;
    std::unique_ptr<CAlertDialog> m_alert;
    bool m_keyForward = false;

private:
    void CreateNavigationButtons();
    void OnPaintMessage();

    std::wstring m_name;
    std::wstring m_title = L" ";
    bool m_busy = false;
    bool m_visible = false;
    bool m_showSteps = true;
    bool m_unattended = false;
};
