#include "ui/LanguageDialog.h"

#include "app/AppMessages.h"
#include "config/Configuration.h"
#include "controls/BigButton.h"
#include "controls/ComboBox.h"
#include "controls/ListBox.h" // the list the combo box owns
#include "controls/StaticText.h"
#include "controls/StyledButton.h"
#include "resources/Fonts.h"
#include "resources/Resources.h"

#include <algorithm>

namespace
{
constexpr int kTextLeft = 29;
constexpr int kTextRight = 321;
constexpr int kTextTop = 54;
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
constexpr int kCloseButtonWidth = 52;

constexpr long kOkIcon = 722;
constexpr long kCancelIcon = 713;
constexpr long kOkTooltip = 40512;
constexpr long kCancelTooltip = 40504;
constexpr long kCloseTooltip = 40502;
} // namespace

CLanguageDialog::CLanguageDialog(const CConfiguration& configuration, LANGID currentLanguage, bool useSystemFont)
    : m_configuration(configuration), m_currentLanguage(currentLanguage), m_useSystemFont(useSystemFont)
{
    CreateFonts();
}

CLanguageDialog::~CLanguageDialog()
{
    DestroyControls();
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

void CLanguageDialog::DestroyControls()
{
    m_list.reset();
    m_question.reset();
    m_okButton.reset();
    m_cancelButton.reset();
    m_closeButton.reset();
}

void CLanguageDialog::CreateFonts()
{
    const LOGFONTW body = FontDescription(m_useSystemFont, ProcessFonts().skinFace, kBodyFontHeight);
    m_bodyFont.Reset(::CreateFontIndirectW(&body));
}

int CLanguageDialog::RunModal(HWND owner, const std::wstring& text, const std::wstring& caption, unsigned)
{
    CDialogFrame::RegisterPopupClass(kLanguageDialogClassName);
    m_text = text;
    m_caption = caption;
    m_result = kNotConfirmed;
    m_frame.LookUpImages();

    m_textRect = CDialogFrame::MeasureText(m_bodyFont.Get(), m_text, kTextLeft, kTextRight);
    ::OffsetRect(&m_textRect, 0, kTextTop);
    const int height = m_textRect.bottom + kHeightBelowText;
    const POINT at = CDialogFrame::CentredOver(owner, CDialogFrame::kWidth, height);
    ::CreateWindowExW(0, kLanguageDialogClassName, m_caption.c_str(), WS_POPUP | WS_VISIBLE, at.x, at.y,
                      CDialogFrame::kWidth, height, owner, nullptr, Ui::Instance(), this);
    if (!m_hwnd)
        return m_result;
    ApplyLayout();
    if (m_list)
        m_list->ApplyLayout();

    m_loop.Run(m_hwnd, owner); // destroys the window, and the controls' windows with it
    m_hwnd = nullptr;
    DestroyControls();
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
    ApplyLayout();
    RECT client{};
    ::GetClientRect(m_hwnd, &client);

    m_closeButton = std::make_unique<CStyledButton>(this, AppCommand::LanguageCloseButton);
    const RECT closeRect{client.right - kCloseButtonWidth, 0, client.right, 0};
    m_closeButton->Create(this, closeRect, AppCommand::LanguageCloseButton, Ui::Instance(), L"");
    m_closeButton->SetStyle(CStyledButton::DialogClose);
    m_closeButton->Move(client.right - kCloseButtonWidth, 0);
    m_closeButton->SetTooltipTextById(kCloseTooltip);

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
        spec.button->SetParentBackground(m_frame.BottomBand(), false);
        std::wstring tooltip;
        if (resources)
            resources->GetText(spec.tooltip, tooltip);
        spec.button->SetTooltip(tooltip);
        spec.button->SetState(CBigButton::Normal);
    }
}

void CLanguageDialog::OnSize(int width, int height)
{
    m_frame.BuildBackground(m_hwnd, width, height);
    if (m_list)
        m_list->SetCompositionOffset(kListLeft, height - kListBackgroundAboveBottom);
}

void CLanguageDialog::Paint()
{
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(m_hwnd, &paint);
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    m_frame.PaintBackground(dc, client);

    const CConfiguration* configuration = Ui::Configuration();
    ::SetBkMode(dc, TRANSPARENT);
    {
        CSelectObject font(dc, m_bodyFont.Get());
        ::SetTextColor(dc, configuration ? configuration->GetTextColor() : RGB(0, 0, 0));
        RECT text = m_textRect;
        ::DrawTextW(dc, m_text.c_str(), -1, &text, CDialogFrame::kTextFormat);
    }
    m_frame.PaintCaption(dc, m_bodyFont.Get(), m_caption);
    ::EndPaint(m_hwnd, &paint);
}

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
        m_loop.End();
        break;
    case AppCommand::LanguageCloseButton:
    case AppCommand::LanguageCancelButton:
        m_loop.End();
        break;
    default:
        break;
    }
}

LRESULT CLanguageDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED)
            OnSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_CLOSE:
        m_loop.End(); // Alt+F4: not confirmed
        return 1;
    case WM_NCHITTEST:
        return CDialogFrame::HitTest(m_hwnd, lParam);
    case WM_GETDLGCODE:
        return wParam == VK_RETURN ? DLGC_WANTALLKEYS : 0;
    case WM_MOUSEMOVE:
        return 0;
    case WM_COMMAND:
        OnCommand(wParam);
        return 0;
    case WM_DESTROY:
        // Destroyed from outside (its owner went away): the loop must not
        // wait for a button that no longer exists.
        m_loop.End();
        return 0;
    default:
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}
