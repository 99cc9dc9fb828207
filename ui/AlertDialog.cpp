#include "ui/AlertDialog.h"

#include "config/Configuration.h"
#include "controls/BigButton.h"
#include "controls/SkinDrawing.h"
#include "controls/StyledButton.h"
#include "resources/Fonts.h"
#include "resources/Resources.h"
#include "resources/SkinImage.h"
#include "ui/AlertButtons.h"

namespace
{
constexpr int kTextLeft = 78;
constexpr int kTextRight = 321;
constexpr int kTextTop = 54;
constexpr int kHeightBelowText = 90;
constexpr int kButtonSize = 50;
constexpr int kButtonBottomGap = 2;
constexpr POINT kWarningIconAt{29, 54};
constexpr long kCloseTooltip = 40502;
constexpr long kWarningIcon = 728;
} // namespace

CAlertDialog::CAlertDialog() { CreateFonts(); }

CAlertDialog::~CAlertDialog()
{
    m_buttons.clear();
    m_closeButton.reset();
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

void CAlertDialog::CreateFonts()
{
    const FontState& fonts = ProcessFonts();
    LOGFONTW title = FontDescription(fonts.useSystemFont, fonts.skinFace, 17);
    LOGFONTW body = FontDescription(fonts.useSystemFont, fonts.skinFace, 15);
    m_titleFont.Reset(::CreateFontIndirectW(&title));
    m_bodyFont.Reset(::CreateFontIndirectW(&body));
}

int CAlertDialog::RunModal(HWND owner, const std::wstring& text, const std::wstring& caption, unsigned kind)
{
    CDialogFrame::RegisterPopupClass(kAlertClassName);
    // The language, and with it the font, may have been chosen after this
    // object was made.
    CreateFonts();
    m_text = text;
    m_caption = caption;
    m_kind = kind;
    m_result = IDCANCEL;

    m_textRect = CDialogFrame::MeasureText(m_bodyFont.Get(), m_text, kTextLeft, kTextRight);
    ::OffsetRect(&m_textRect, 0, kTextTop);
    const int height = m_textRect.bottom + kHeightBelowText;
    const POINT at = CDialogFrame::CentredOver(owner, CDialogFrame::kWidth, height);
    ::CreateWindowExW(0, kAlertClassName, m_caption.c_str(), WS_POPUP | WS_VISIBLE, at.x, at.y, CDialogFrame::kWidth,
                      height, owner, nullptr, Ui::Instance(), this);
    if (!m_hwnd)
        return m_result;

    m_loop.Run(m_hwnd, owner); // destroys the window, and the buttons with it
    m_hwnd = nullptr;
    m_buttons.clear();
    m_closeButton.reset();
    return m_result;
}

void CAlertDialog::OnCreate()
{
    ApplyLayout();
    CResources* resources = Ui::Resources();
    m_frame.LookUpImages();
    m_warningIcon = SkinDrawing::Image(resources, kWarningIcon);

    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    const std::vector<AlertButton> set = AlertButtonSet(m_kind);
    const std::vector<int> lefts = AlertButtonLefts(set.size(), kButtonSize);
    const int top = client.bottom - kButtonBottomGap - kButtonSize;
    for (size_t i = 0; i < set.size(); ++i)
    {
        auto button = std::make_unique<CBigButton>(this, set[i].id);
        const RECT rect{lefts[i], top, lefts[i] + kButtonSize, top + kButtonSize};
        button->Create(this, rect, set[i].id, Ui::Instance(), L"");
        button->SetIcon(set[i].icon);
        // The faces' rounded corners show the plain button band beneath.
        button->SetParentBackground(m_frame.BottomBand(), false);
        std::wstring tooltip;
        if (resources)
            resources->GetText(set[i].tooltipText, tooltip);
        button->SetTooltip(tooltip);
        button->SetState(CBigButton::Normal);
        m_buttons.push_back(std::move(button));
    }

    m_closeButton = std::make_unique<CStyledButton>(this, kCloseButtonId);
    const RECT closeRect{client.right - 52, 0, client.right, 0};
    m_closeButton->Create(this, closeRect, kCloseButtonId, Ui::Instance(), L"");
    m_closeButton->SetStyle(CStyledButton::DialogClose);
    m_closeButton->Move(client.right - 52, 0);
    m_closeButton->SetTooltipTextById(kCloseTooltip);
    // Enter answers the button with the focus, so the default one starts
    // with it.
    const int defaultButton = AlertDefaultButton(m_kind);
    for (const auto& button : m_buttons)
        if (::GetDlgCtrlID(button->Handle()) == defaultButton)
            ::SetFocus(button->Handle());
}

void CAlertDialog::BuildBackground(int width, int height)
{
    m_frame.BuildBackground(m_hwnd, width, height);
    if (m_warningIcon && m_frame.Background())
    {
        m_warningIcon->SetBackground(m_frame.Background());
        m_warningIcon->Compose(kWarningIconAt.x, kWarningIconAt.y);
    }
}

void CAlertDialog::Paint()
{
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(m_hwnd, &paint);
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    m_frame.PaintBackground(dc, client);
    if (m_warningIcon)
        SkinDrawing::Copy(dc, m_warningIcon, kWarningIconAt.x, kWarningIconAt.y);

    CConfiguration* configuration = Ui::Configuration();
    ::SetBkMode(dc, TRANSPARENT);
    {
        CSelectObject font(dc, m_bodyFont.Get());
        ::SetTextColor(dc, configuration ? configuration->GetTextColor() : RGB(0, 0, 0));
        RECT text = m_textRect;
        ::DrawTextW(dc, m_text.c_str(), -1, &text, CDialogFrame::kTextFormat);
    }
    m_frame.PaintCaption(dc, m_titleFont.Get(), m_caption);
    ::EndPaint(m_hwnd, &paint);
}

void CAlertDialog::OnCommand(WPARAM wParam)
{
    const int id = LOWORD(wParam);
    if (id == IDOK)
    {
        // Enter: the answer of the button that has the focus.
        const HWND focus = ::GetFocus();
        if (focus && ::GetParent(focus) == m_hwnd && IsAlertButton(::GetDlgCtrlID(focus)))
            m_result = ::GetDlgCtrlID(focus);
    }
    else
    {
        m_result = id;
    }
    m_loop.End();
}

LRESULT CAlertDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED)
            BuildBackground(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_CLOSE:
        return 1; // only the buttons end an alert
    case WM_NCHITTEST:
        return CDialogFrame::HitTest(m_hwnd, lParam);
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
