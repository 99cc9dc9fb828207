// The setup program's own message box: a skinned modal popup with a caption
// band, a warning icon, the message and a row of icon buttons chosen by the
// alert kind (the button sets of the platform's message boxes). It runs a
// nested message loop and answers with the platform's button identifiers.
#pragma once

#include "app/GdiHandles.h"
#include "ui/DialogFrame.h"
#include "ui/ModalLoop.h"
#include "ui/Window.h"

#include <memory>
#include <string>
#include <vector>

class CBigButton;
class CSkinImage;
class CStyledButton;

constexpr wchar_t kAlertClassName[] = L"VAlertDlgClass";

class CAlertDialog : public CWindow
{
public:
    // The control identifier of the close button in the caption band.
    static constexpr int kCloseButtonId = 644;

    CAlertDialog();
    ~CAlertDialog() override;

    // Shows the alert over `owner` (disabled meanwhile) until one of its
    // buttons, Enter or Escape ends it. Answers the button's identifier,
    // 644 for the close button, or IDCANCEL when no window could be made.
    // The low four bits of `kind` choose the buttons, its default-button
    // bits (MB_DEFBUTTON2, MB_DEFBUTTON3) the one that Enter answers at
    // first; without them it is the first.
    int RunModal(HWND owner, const std::wstring& text, const std::wstring& caption, unsigned kind);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateFonts();
    void OnCreate();
    void BuildBackground(int width, int height);
    void Paint();
    void OnCommand(WPARAM wParam);

    unsigned m_kind = 0;
    std::wstring m_text;
    std::wstring m_caption;
    int m_result = IDCANCEL;
    CModalLoop m_loop;
    CDialogFrame m_frame;
    RECT m_textRect{};
    CSkinImage* m_warningIcon = nullptr;
    CFont m_titleFont;
    CFont m_bodyFont;
    std::vector<std::unique_ptr<CBigButton>> m_buttons;
    std::unique_ptr<CStyledButton> m_closeButton;
};
