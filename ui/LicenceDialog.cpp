#include "ui/LicenceDialog.h"

#include "controls/RichTextView.h"
#include "controls/StyledButton.h"
#include "controls/TextLimits.h"
#include "resources/Fonts.h"

#include <cwctype>

namespace
{
constexpr int kMessageLeft = 29;
constexpr int kMessageRight = 321;
constexpr int kMessageTop = 54;
constexpr int kHeightBelowMessage = 160;
constexpr int kCloseButtonWidth = 52;
constexpr long kCloseTooltip = 40502;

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

CLicenceDialog::~CLicenceDialog()
{
    m_closeButton.reset();
    m_textView.reset();
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

bool CLicenceDialog::IsRichTextFile(const std::wstring& path)
{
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
    CDialogFrame::RegisterPopupClass(kLicenceDialogClassName);
    m_frame.LookUpImages();
    m_caption = caption;

    // The dialog is as high as the alert with an empty message.
    RECT message = CDialogFrame::MeasureText(m_bodyFont.Get(), std::wstring(), kMessageLeft, kMessageRight);
    ::OffsetRect(&message, 0, kMessageTop);
    const int height = message.bottom + kHeightBelowMessage;
    const POINT at = CDialogFrame::CentredOver(owner, CDialogFrame::kWidth, height);
    ::CreateWindowExW(0, kLicenceDialogClassName, m_caption.c_str(), WS_POPUP | WS_VISIBLE, at.x, at.y,
                      CDialogFrame::kWidth, height, owner, nullptr, Ui::Instance(), this);
    return m_hwnd && ::IsWindow(m_hwnd);
}

int CLicenceDialog::RunModal(HWND owner)
{
    if (!m_hwnd || !::IsWindow(m_hwnd))
        return m_result;
    ApplyLayout();
    m_loop.Run(m_hwnd, owner); // destroys the window, and the controls with it
    m_hwnd = nullptr;
    m_closeButton.reset();
    m_textView.reset();
    return m_result;
}

void CLicenceDialog::OnCreate()
{
    ApplyLayout();
    RECT client{};
    ::GetClientRect(m_hwnd, &client);

    m_closeButton = std::make_unique<CStyledButton>(this, kCloseButtonId);
    m_closeButton->Create(this, RECT{client.right - kCloseButtonWidth, 0, client.right, 0}, kCloseButtonId,
                          Ui::Instance(), L"");
    m_closeButton->SetStyle(CStyledButton::DialogClose);
    m_closeButton->Move(client.right - kCloseButtonWidth, 0);
    m_closeButton->SetTooltipTextById(kCloseTooltip);

    m_textView = std::make_unique<CRichTextView>();
    const RECT textRect{2, CDialogFrame::kCaptionBand, client.right - 2, client.bottom - 3};
    if (m_textView->Create(this, textRect, kTextViewId, Ui::Instance()))
    {
        m_textView->LoadFile(m_file, m_richText); // a missing file leaves the view empty
        ::SetFocus(m_textView->Handle());
    }
}

void CLicenceDialog::Paint()
{
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(m_hwnd, &paint);
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    m_frame.PaintBackground(dc, client);
    m_frame.PaintCaption(dc, m_titleFont.Get(), m_caption);
    ::EndPaint(m_hwnd, &paint);
}

LRESULT CLicenceDialog::DialogCode(const MSG* asked) const
{
    // Enter goes to the dialog's own handling, not to a default button.
    if (asked && IsKeyMessage(asked->message) && asked->wParam == VK_RETURN)
        return DLGC_WANTALLKEYS;
    return 0;
}

LRESULT CLicenceDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED)
            m_frame.BuildBackground(m_hwnd, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_CLOSE:
        m_loop.End(); // Alt+F4
        return 1;
    case WM_DRAWITEM:
        return 0;
    case WM_NCHITTEST:
        return CDialogFrame::HitTest(m_hwnd, lParam);
    case WM_GETDLGCODE:
        return DialogCode(reinterpret_cast<const MSG*>(lParam));
    case WM_COMMAND:
        if (LOWORD(wParam) == kCloseButtonId && IsButtonClick(wParam))
            m_loop.End();
        return 0;
    case WM_DESTROY:
        // Destroyed from outside (its owner went away): the loop must not
        // wait for a close that can no longer come.
        m_loop.End();
        return 0;
    default:
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}
