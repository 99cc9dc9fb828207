// The language question: a skinned modal popup that offers the configured
// languages, each by its name in the loaded language file, in a drop-down
// list with the current language selected, and answers whether the user
// confirmed a language with OK.
#pragma once

#include "base/GdiHandles.h"
#include "ui/SkinnedPopup.h"

#include <memory>
#include <string>

class CBigButton;
class CComboBox;
class CConfiguration;
class CStaticText;

constexpr wchar_t kLanguageDialogClassName[] = L"VLangDlgClass";

class CLanguageDialog : public CSkinnedPopup
{
public:
    static constexpr int kQuestionId = 650;
    static constexpr int kListId = 43962;
    // The answers of RunModal.
    static constexpr int kConfirmed = 1;
    static constexpr int kNotConfirmed = 2;

    // `currentLanguage` is selected in the list at first; `useSystemFont`
    // draws with the system GUI font instead of the skin face.
    CLanguageDialog(const CConfiguration& configuration, LANGID currentLanguage, bool useSystemFont);
    ~CLanguageDialog() override;

    // Shows the dialog over `owner` (disabled meanwhile) until OK, Cancel or
    // the close button ends it: kConfirmed after OK, kNotConfirmed otherwise
    // (also when no window could be made). `text` is the question, `caption`
    // the title in the caption band; `unused` is kept for the callers' sake.
    int RunModal(HWND owner, const std::wstring& text, const std::wstring& caption, unsigned unused = 0);
    // The language the list showed last: its name and identifier, or an
    // empty text and 0 when the list never reported one. Answers 0.
    int GetSelection(std::wstring& text, LANGID& language) const;

    // The list while the dialog is shown (tests look at it).
    CComboBox* List() const { return m_list.get(); }

private:
    void CreateFonts();
    void OnCreate() override;
    void CreateLanguageList(const RECT& client);
    void CreateButtons(const RECT& client);
    void OnSize(int width, int height) override;
    void PaintContent(HDC dc) override;
    HFONT CaptionFont() const override { return m_bodyFont.Get(); }
    void OnClose() override { EndModal(); } // Alt+F4: not confirmed
    void OnCommand(WPARAM wParam) override;
    LRESULT DialogCode(WPARAM wParam, LPARAM lParam) override;
    void TakeListSelection();
    void DestroyControls() override;

    const CConfiguration& m_configuration;
    LANGID m_currentLanguage;
    bool m_useSystemFont;
    std::wstring m_text;
    int m_result = kNotConfirmed;
    std::wstring m_selectedText;
    LANGID m_selectedLanguage = 0;
    RECT m_textRect{};
    CFont m_bodyFont;
    std::unique_ptr<CBigButton> m_okButton;
    std::unique_ptr<CBigButton> m_cancelButton;
    std::unique_ptr<CStaticText> m_question;
    std::unique_ptr<CComboBox> m_list;
};
