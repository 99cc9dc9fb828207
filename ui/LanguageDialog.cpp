#include "ui/LanguageDialog.h"

#include "base/AppMessages.h"
#include "config/Configuration.h"
#include "controls/BigButton.h"
#include "controls/ComboBox.h"
#include "controls/ListBox.h" // the list the combo box owns
#include "controls/StaticText.h"
#include "resources/Fonts.h"
#include "resources/Resources.h"
#include "window/Placement.h"

#include <algorithm>

namespace
{
constexpr int kTextLeft = 29;
constexpr int kTextRight = 321;
constexpr int kHeightBelowText = 160;
constexpr LONG kBodyFontHeight = 15;

// The list field, its place counted from the bottom of the client area.
constexpr int kListLeft = 63;
constexpr int kListAboveBottom = 136;
constexpr int kListWidth = 224;
constexpr int kListHeight = 31;
// Where the field lies in the dialog background its faces are composed over.
constexpr int kListBackgroundAboveBottom = 134;
// The drop-down shows a row of 15 pixels per language and a frame, but keeps
// this far clear of the dialog's bottom edge.
constexpr int kListRowHeight = 15;
constexpr int kListFrame = 3;
constexpr int kListBottomClearance = 38;

// OK and Cancel on the bottom row, right-aligned.
constexpr int kButtonSize = 50;
constexpr int kButtonBottomGap = 2;
constexpr int kOkRightGap = 72;
constexpr int kCancelRightGap = 20;

constexpr long kOkIcon = 722;
constexpr long kCancelIcon = 713;
constexpr long kOkTooltip = 40512;
constexpr long kCancelTooltip = 40504;
} // namespace

CLanguageDialog::CLanguageDialog(const CConfiguration& configuration, LANGID currentLanguage, bool useSystemFont)
    : m_configuration(configuration), m_currentLanguage(currentLanguage), m_useSystemFont(useSystemFont)
{
    CreateFonts();
}

CLanguageDialog::~CLanguageDialog() { DestroyControls(); }

void CLanguageDialog::DestroyControls()
{
    m_list.reset();
    m_question.reset();
    m_okButton.reset();
    m_cancelButton.reset();
}

void CLanguageDialog::CreateFonts()
{
    const LOGFONTW body = FontDescription(m_useSystemFont, ProcessFonts().skinFace, kBodyFontHeight);
    m_bodyFont.Reset(::CreateFontIndirectW(&body));
}

int CLanguageDialog::RunModal(HWND owner, const std::wstring& text, const std::wstring& caption, unsigned)
{
    m_text = text;
    m_result = kNotConfirmed;

    m_textRect = MessageRect(m_bodyFont.Get(), m_text, kTextLeft, kTextRight, Placement::ScaleForNew(owner));
    if (!CreatePopup(owner, kLanguageDialogClassName, caption, m_textRect.bottom + kHeightBelowText))
        return m_result;
    ApplyLayout();
    if (m_list)
        m_list->ApplyLayout();
    RunLoop(owner);
    return m_result;
}

int CLanguageDialog::GetSelection(std::wstring& text, LANGID& language) const
{
    text = m_selectedText;
    language = m_selectedLanguage;
    return 0;
}

void CLanguageDialog::OnCreate()
{
    const RECT client = ClientUnits();
    CreateCloseButton(AppCommand::LanguageCloseButton);

    // The question as a control of its own, in the font it was measured with
    // so that it fits the rectangle.
    m_question = std::make_unique<CStaticText>(m_text);
    m_question->Create(m_hwnd, m_textRect, kQuestionId, Ui::Instance());
    m_question->SetFont(FontDescription(m_useSystemFont, ProcessFonts().skinFace, kBodyFontHeight));

    CreateLanguageList(client);
    CreateButtons(client);
}

void CLanguageDialog::CreateLanguageList(const RECT& client)
{
    const int top = client.bottom - kListAboveBottom;
    m_list = std::make_unique<CComboBox>();
    if (!m_list->Create(m_hwnd, RECT{kListLeft, top, kListLeft + kListWidth, top + kListHeight}, kListId,
                        Ui::Instance()))
        return;
    m_list->SetFont(FontDescription(m_useSystemFont, ProcessFonts().skinFace, kBodyFontHeight));
    m_list->SetAccessibleName(AccessibleText::Spoken(m_text));

    const std::vector<long>& languages = m_configuration.General().languages;
    CResources* resources = Ui::Resources();
    int selected = 0;
    for (size_t i = 0; i < languages.size(); ++i)
    {
        const LANGID language = static_cast<LANGID>(languages[i]);
        std::wstring name;
        if (resources)
            resources->GetLanguageName(language, name);
        if (name.empty()) // no name text in the loaded language file
            name = std::to_wstring(language);
        m_list->AddItem(name, language);
        if (language == m_currentLanguage)
            selected = static_cast<int>(i);
    }
    // The list reports this selection like one of the user's, so the
    // selected language is always the one the field shows.
    m_list->SetSelection(selected);
    const int rowsHeight = static_cast<int>(languages.size()) * kListRowHeight + kListFrame;
    m_list->SetListHeight(std::min<int>(rowsHeight, client.bottom - top - kListBottomClearance));
}

void CLanguageDialog::CreateButtons(const RECT& client)
{
    CResources* resources = Ui::Resources();
    const int top = client.bottom - kButtonBottomGap - kButtonSize;
    struct ButtonSpec
    {
        std::unique_ptr<CBigButton>& button;
        int id;
        int rightGap;
        long icon;
        long tooltip;
    } specs[] = {
        {m_okButton, AppCommand::LanguageOkButton, kOkRightGap, kOkIcon, kOkTooltip},
        {m_cancelButton, AppCommand::LanguageCancelButton, kCancelRightGap, kCancelIcon, kCancelTooltip},
    };
    for (ButtonSpec& spec : specs)
    {
        spec.button = std::make_unique<CBigButton>(this, spec.id);
        const int left = client.right - spec.rightGap - kButtonSize;
        spec.button->Create(this, RECT{left, top, left + kButtonSize, top + kButtonSize}, spec.id, Ui::Instance(), L"");
        spec.button->SetIcon(spec.icon);
        // The faces' rounded corners show the plain button band beneath.
        spec.button->SetParentBackground(Frame().BottomBand(), false);
        std::wstring tooltip;
        if (resources)
            resources->GetText(spec.tooltip, tooltip);
        spec.button->SetTooltip(tooltip);
        spec.button->SetState(CBigButton::Normal);
    }
}

void CLanguageDialog::OnSize(int width, int height)
{
    CSkinnedPopup::OnSize(width, height);
    if (m_list)
        m_list->SetCompositionOffset(kListLeft, height - kListBackgroundAboveBottom);
}

void CLanguageDialog::PaintContent(HDC dc) { PaintMessage(dc, m_bodyFont.Get(), m_text, m_textRect); }

void CLanguageDialog::TakeListSelection()
{
    std::wstring text;
    DWORD data = 0;
    if (!m_list || m_list->GetSelection(text, data) < 0)
        return;
    m_selectedText = text;
    m_selectedLanguage = static_cast<LANGID>(data);
}

void CLanguageDialog::OnCommand(WPARAM wParam)
{
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == kListId && code == CComboBox::kSelectionChanged)
    {
        TakeListSelection();
        return;
    }
    // Buttons report keys with 0 and clicks with the mouse-click code; any
    // other command (Escape's IDCANCEL, Enter's IDOK) leaves the dialog open.
    if (code != 0 && code != AppCommand::MouseClickCode)
        return;
    switch (id)
    {
    case AppCommand::LanguageOkButton:
        m_result = kConfirmed;
        EndModal();
        break;
    case AppCommand::LanguageCloseButton:
    case AppCommand::LanguageCancelButton:
        EndModal();
        break;
    default:
        break;
    }
}

LRESULT CLanguageDialog::DialogCode(WPARAM wParam, LPARAM)
{
    // Enter goes to the dialog's own handling, not to a default button.
    return wParam == VK_RETURN ? DLGC_WANTALLKEYS : 0;
}
