// The licence dialog: a skinned modal popup that shows the licence text of
// the chosen language (RTF or UTF-16 plain text) in a read-only rich text
// view, with a close button in its caption band. The licence page makes a new
// one each time its link is used.
#pragma once

#include "base/GdiHandles.h"
#include "ui/SkinnedPopup.h"

#include <memory>
#include <string>

class CRichTextView;

constexpr wchar_t kLicenceDialogClassName[] = L"VLicenceDlgClass";

class CLicenceDialog : public CSkinnedPopup
{
public:
    static constexpr int kCloseButtonId = 642;
    static constexpr int kTextViewId = 108;

    CLicenceDialog();
    ~CLicenceDialog() override;

    // True when a licence file is RTF: its extension is ".rtf" in any case.
    static bool IsRichTextFile(const std::wstring& path);

    void SetFile(const std::wstring& path, bool richText);
    // Creates the popup, centred over `owner`; false when no window exists.
    bool Create(HWND owner, const std::wstring& caption);
    // Runs until the close button or Alt+F4 ends it, with `owner` disabled
    // meanwhile. Answers the result value (2; callers do not use it).
    int RunModal(HWND owner);

    const std::wstring& File() const { return m_file; }
    bool IsRichText() const { return m_richText; }
    // The caption's font.
    HFONT TitleFont() const { return m_titleFont.Get(); }

private:
    void OnCreate() override;
    // The text is loaded again, in the colours of the theme of now.
    void OnThemeChanged() override;
    HFONT CaptionFont() const override { return m_titleFont.Get(); }
    void OnClose() override { EndModal(); } // Alt+F4
    void OnCommand(WPARAM wParam) override;
    LRESULT DialogCode(WPARAM wParam, LPARAM lParam) override;
    void DestroyControls() override;

    std::wstring m_file;
    bool m_richText = false;
    int m_result = IDCANCEL;
    CFont m_titleFont;
    CFont m_bodyFont;
    std::unique_ptr<CRichTextView> m_textView;
};
