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
constexpr int kWidth = 350;
constexpr int kTextLeft = 78;
constexpr int kTextRight = 321;
constexpr int kTextTop = 54;
constexpr int kHeightBelowText = 90;
constexpr int kCaptionBand = 33;
constexpr int kCaptionRight = 293;
constexpr int kButtonSize = 50;
constexpr int kButtonBottomGap = 2;
constexpr POINT kApplicationIconAt{5, 5};
constexpr POINT kWarningIconAt{29, 54};
constexpr int kAccelerators = 109;
constexpr long kCloseTooltip = 40502;

enum Image : long
{
    BackgroundBottom = 750,
    BackgroundMiddle = 751,
    BackgroundTop = 752,
    ApplicationIcon = 701,
    WarningIcon = 728,
};

int ImageWidth(const CSkinImage* image) { return image ? image->GetWidth(CSkinImage::ColourPlane) : 0; }
int ImageHeight(const CSkinImage* image) { return image ? image->GetHeight(CSkinImage::ColourPlane) : 0; }

void RegisterAlertClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CWindow::RoutingProc;
    windowClass.hInstance = Ui::Instance();
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kAlertClassName;
    ::RegisterClassExW(&windowClass); // already registered by an earlier alert: fine
}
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
    RegisterAlertClass();
    // The language, and with it the font, may have been chosen after this
    // object was made.
    CreateFonts();
    m_text = text;
    m_caption = caption;
    m_kind = kind;
    m_result = IDCANCEL;
    m_ended = false;

    m_textRect = RECT{kTextLeft, 0, kTextRight, 0};
    {
        CMemoryDC measure;
        CSelectObject font(measure.Get(), m_bodyFont.Get());
        ::DrawTextW(measure.Get(), m_text.c_str(), -1, &m_textRect, DT_WORDBREAK | DT_CALCRECT);
    }
    ::OffsetRect(&m_textRect, 0, kTextTop);
    const int height = m_textRect.bottom + kHeightBelowText;

    RECT ownerRect{};
    if (owner)
        ::GetWindowRect(owner, &ownerRect);
    const int x = ownerRect.left + (ownerRect.right - ownerRect.left - kWidth) / 2;
    const int y = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
    ::CreateWindowExW(0, kAlertClassName, m_caption.c_str(), WS_POPUP | WS_VISIBLE, x, y, kWidth, height, owner,
                      nullptr, Ui::Instance(), this);
    if (!m_hwnd)
        return m_result;

    const HACCEL accelerators = ::LoadAcceleratorsW(Ui::Instance(), MAKEINTRESOURCEW(kAccelerators));
    if (owner)
        ::EnableWindow(owner, FALSE);

    MSG message;
    int quitCode = 0;
    bool foreignQuit = false;
    for (;;)
    {
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0)
        {
            // A quit this alert did not ask for belongs to the outer loop.
            foreignQuit = !m_ended;
            quitCode = static_cast<int>(message.wParam);
            break;
        }
        if (m_hwnd && ::IsDialogMessageW(m_hwnd, &message))
            continue;
        if (accelerators && ::TranslateAcceleratorW(message.hwnd, accelerators, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    m_ended = true;
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd); // and the buttons with it
    m_hwnd = nullptr;
    m_buttons.clear();
    m_closeButton.reset();
    if (owner)
    {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    if (foreignQuit)
        ::PostQuitMessage(quitCode);
    return m_result;
}

void CAlertDialog::OnCreate()
{
    ApplyLayout();
    CResources* resources = Ui::Resources();
    m_top = SkinDrawing::Image(resources, BackgroundTop);
    m_middle = SkinDrawing::Image(resources, BackgroundMiddle);
    m_bottom = SkinDrawing::Image(resources, BackgroundBottom);
    m_applicationIcon = SkinDrawing::Image(resources, ApplicationIcon);
    m_warningIcon = SkinDrawing::Image(resources, WarningIcon);

    m_textFormat = DT_WORDBREAK;
    {
        CWindowDC dc(m_hwnd);
        if (dc && (::GetLayout(dc.Get()) & LAYOUT_RTL))
            m_textFormat |= DT_RIGHT;
    }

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
        button->SetParentBackground(m_bottom, false);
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
    if (!m_buttons.empty())
        ::SetFocus(m_buttons.front()->Handle());
}

void CAlertDialog::BuildBackground(int width, int height)
{
    {
        CWindowDC screen(m_hwnd);
        m_background.Reset(::CreateCompatibleBitmap(screen.Get(), width, height));
        CMemoryDC dc(screen.Get());
        CSelectObject selected(dc.Get(), m_background.Get());
        const RECT all{0, 0, width, height};
        ::FillRect(dc.Get(), &all, ::GetSysColorBrush(COLOR_WINDOW));

        const int topHeight = ImageHeight(m_top);
        const int bottomHeight = ImageHeight(m_bottom);
        if (m_top)
            SkinDrawing::Copy(dc.Get(), m_top, 0, 0);
        if (m_bottom)
            SkinDrawing::Stretch(dc.Get(), m_bottom, 0, height - bottomHeight, width, bottomHeight);
        if (m_middle && height - bottomHeight > topHeight)
            SkinDrawing::Stretch(dc.Get(), m_middle, 0, topHeight, ImageWidth(m_middle),
                                 height - bottomHeight - topHeight);
    }

    // The icons are composed over what lies beneath them once per size,
    // from the finished bitmap (no longer selected into a context).
    if (m_applicationIcon)
    {
        m_applicationIcon->SetBackground(m_background.Get());
        const int x = Ui::RightToLeft() ? kWidth - 5 - ImageWidth(m_applicationIcon) : kApplicationIconAt.x;
        m_applicationIcon->Compose(x, kApplicationIconAt.y);
    }
    if (m_warningIcon)
    {
        m_warningIcon->SetBackground(m_background.Get());
        m_warningIcon->Compose(kWarningIconAt.x, kWarningIconAt.y);
    }
}

void CAlertDialog::Paint()
{
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(m_hwnd, &paint);
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    if (m_background)
    {
        CMemoryDC source(dc);
        CSelectObject selected(source.Get(), m_background.Get());
        ::BitBlt(dc, 0, 0, client.right, client.bottom, source.Get(), 0, 0, SRCCOPY);
    }
    if (m_applicationIcon)
        SkinDrawing::Copy(dc, m_applicationIcon, kApplicationIconAt.x, kApplicationIconAt.y);
    if (m_warningIcon)
        SkinDrawing::Copy(dc, m_warningIcon, kWarningIconAt.x, kWarningIconAt.y);

    CConfiguration* configuration = Ui::Configuration();
    ::SetBkMode(dc, TRANSPARENT);
    {
        CSelectObject font(dc, m_bodyFont.Get());
        ::SetTextColor(dc, configuration ? configuration->GetTextColor() : RGB(0, 0, 0));
        RECT text = m_textRect;
        ::DrawTextW(dc, m_text.c_str(), -1, &text, m_textFormat);
    }
    {
        CSelectObject font(dc, m_titleFont.Get());
        ::SetTextColor(dc, configuration ? configuration->GetCaptionTextColor() : RGB(245, 245, 245));
        RECT caption{ImageWidth(m_applicationIcon) + 5, 0, kCaptionRight, kCaptionBand};
        ::DrawTextW(dc, m_caption.c_str(), -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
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
    m_ended = true;
    ::PostQuitMessage(0);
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
    {
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ScreenToClient(m_hwnd, &point);
        return point.y < kCaptionBand ? HTCAPTION : HTCLIENT;
    }
    case WM_COMMAND:
        OnCommand(wParam);
        return 0;
    case WM_DESTROY:
        // Destroyed from outside (its owner went away): the loop must not
        // wait for a button that no longer exists.
        if (!m_ended)
        {
            m_ended = true;
            ::PostQuitMessage(0);
        }
        return 0;
    default:
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}
