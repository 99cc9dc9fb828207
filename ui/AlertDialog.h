// The setup program's own message box: a skinned modal popup with a caption
// band, a warning icon, the message and a row of icon buttons chosen by the
// alert kind (the button sets of the platform's message boxes). It runs a
// nested message loop and answers with the platform's button identifiers.
#pragma once

#include "base/GdiHandles.h"
#include "ui/SkinnedPopup.h"

#include <memory>
#include <string>
#include <vector>

class CBigButton;
class CSkinImage;

constexpr wchar_t kAlertClassName[] = L"VAlertDlgClass";

class CAlertDialog : public CSkinnedPopup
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

    // An alert: its caption is the name, its message the description.
    AccessibleFacts Describe(long item) const override;

private:
    void CreateFonts();
    void OnCreate() override;
    void OnSize(int width, int height) override;
    void PaintContent(HDC dc) override;
    HFONT CaptionFont() const override { return m_titleFont.Get(); }
    void OnClose() override {} // only the buttons end an alert
    void OnCommand(WPARAM wParam) override;
    void DestroyControls() override;

    unsigned m_kind = 0;
    std::wstring m_text;
    int m_result = IDCANCEL;
    RECT m_textRect{};
    CSkinImage* m_warningIcon = nullptr;
    CFont m_titleFont;
    CFont m_bodyFont;
    std::vector<std::unique_ptr<CBigButton>> m_buttons;
};
