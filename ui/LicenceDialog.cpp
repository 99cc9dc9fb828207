/*
 * Shows one licence file in a popup sized like an empty alert. The licence page calls SetFile
 * first, then Create and RunModal. OnCreate builds the close button and a rich text view filling
 * the client area, loads the stored path into the view and gives it the focus. A theme change
 * reloads the same path into the existing view. The body font only measures the dialog's height,
 * and the title font is handed to the base for the caption.
 */
#include "ui/LicenceDialog.h"

#include "controls/RichTextView.h"
#include "controls/SkinButton.h"
#include "controls/TextLimits.h"
#include "resources/Fonts.h"
#include "window/Placement.h"

#include <cwctype>

namespace
{
constexpr int kMessageLeft = 29;
constexpr int kMessageRight = 321;
constexpr int kHeightBelowMessage = 160;

// Compares one wide character at a time after towlower, and is true only when both strings end
// together, so ".RTF" matches ".rtf" but ".rt" and ".rtfx" do not.
bool EqualsIgnoringCase(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return i == a.size() && !b[i];
}

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }
} // namespace

CLicenceDialog::CLicenceDialog()
{
    // The face the pages use: the skin's own lacks the letters of some
    // languages, which then use the system font.
    const FontState& fonts = ProcessFonts();
    const LOGFONTW title = FontDescription(fonts.useSystemFont, fonts.skinFace, 17);
    const LOGFONTW body = FontDescription(fonts.useSystemFont, fonts.skinFace, 15);
    m_titleFont.Reset(::CreateFontIndirectW(&title));
    m_bodyFont.Reset(::CreateFontIndirectW(&body));
}

CLicenceDialog::~CLicenceDialog() { DestroyControls(); }

void CLicenceDialog::DestroyControls() { m_textView.reset(); }

bool CLicenceDialog::IsRichTextFile(const std::wstring& path)
{
    // A dot that comes before the last separator belongs to a folder name: in "C:\a.b\licence" the
    // dot is at 4 and the backslash at 6, so the path has no extension and the answer is false.
    const size_t dot = path.find_last_of(L'.');
    const size_t folder = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (folder != std::wstring::npos && dot < folder))
        return false;
    return EqualsIgnoringCase(path.substr(dot), L".rtf");
}

void CLicenceDialog::SetFile(const std::wstring& path, bool richText)
{
    m_file = TextLimits::Bounded(path);
    m_richText = richText;
}

bool CLicenceDialog::Create(HWND owner, const std::wstring& caption)
{
    // The dialog is as high as the alert with an empty message.
    const RECT message = MessageRect(m_bodyFont.Get(), std::wstring(), kMessageLeft, kMessageRight, Placement::ScaleForNew(owner));
    return CreatePopup(owner, kLicenceDialogClassName, caption, message.bottom + kHeightBelowMessage);
}

int CLicenceDialog::RunModal(HWND owner)
{
    // With no live window, because Create failed or the window is gone, no loop runs and the
    // stored result is answered unchanged, IDCANCEL unless something set it.
    if (!m_hwnd || !::IsWindow(m_hwnd))
        return m_result;
    ApplyLayout();
    RunLoop(owner);
    return m_result;
}

void CLicenceDialog::OnCreate()
{
    const RECT client = ClientUnits();
    CreateCloseButton(kCloseButtonId);

    m_textView = std::make_unique<CRichTextView>();
    // The view leaves 2 units on each side and 3 at the bottom, and starts below the caption band
    // so the close button stays uncovered.
    const RECT textRect{2, CDialogFrame::kCaptionBand, client.right - 2, client.bottom - 3};
    // If the view's window cannot be made, nothing is loaded and the focus is not moved, but
    // m_textView still holds the object.
    if (m_textView->Create(this, textRect, kTextViewId, Ui::Instance()))
    {
        m_textView->LoadFile(m_file, m_richText); // a missing file leaves the view empty
        ::SetFocus(m_textView->Handle());
    }
}

void CLicenceDialog::OnThemeChanged()
{
    CSkinnedPopup::OnThemeChanged();
    // Only a view with a window is reloaded, because m_textView can exist without one when its
    // Create failed.
    if (m_textView && m_textView->Handle())
        m_textView->LoadFile(m_file, m_richText);
}

LRESULT CLicenceDialog::DialogCode(WPARAM, LPARAM lParam)
{
    // Enter goes to the dialog's own handling, not to a default button.
    const auto* asked = reinterpret_cast<const MSG*>(lParam);
    // lParam can be null, so it is checked first; only key messages carrying VK_RETURN are
    // claimed, and every other query gets 0.
    if (asked && IsKeyMessage(asked->message) && asked->wParam == VK_RETURN)
        return DLGC_WANTALLKEYS;
    return 0;
}

void CLicenceDialog::OnCommand(WPARAM wParam)
{
    // Only a click on the close button ends the loop; every other command is ignored here.
    if (LOWORD(wParam) == kCloseButtonId && IsButtonClick(wParam))
        EndModal();
}
