/*
 * Builds the skinned popups: CreatePopup registers the class, looks up the frame's images and
 * makes a window centred over its owner, and its WM_CREATE applies the layout and lets the popup
 * make its own controls. RunLoop then arranges the tab order and runs the nested loop until the
 * popup ends it or the window is destroyed from outside, after which the window handle, the close
 * button and the popup's controls are released in that order. WindowProc routes painting, sizing,
 * closing, commands and key handling to the frame or to the popup's own overrides.
 */
#include "ui/SkinnedPopup.h"

#include "config/Configuration.h"
#include "controls/StyledButton.h"
#include "window/Placement.h"
#include "window/ScaledPaint.h"
#include "window/SkinColours.h"
#include "window/TabOrder.h"

#include <oleacc.h>

namespace
{
constexpr int kCloseButtonWidth = 52;
constexpr long kCloseTooltip = 40502;
} // namespace

CSkinnedPopup::CSkinnedPopup() = default;

CSkinnedPopup::~CSkinnedPopup()
{
    m_closeButton.reset();
    // Only a window that still exists is destroyed here; RunLoop clears m_hwnd once the loop has
    // destroyed it.
    if (m_hwnd && ::IsWindow(m_hwnd))
    {
        // The popup's own part of this object is already gone: the messages
        // of the destruction go to the default procedure.
        CWindow::Unbind(m_hwnd);
        ::DestroyWindow(m_hwnd);
    }
}

RECT CSkinnedPopup::MessageRect(HFONT font, const std::wstring& text, int left, int right, CDisplayScale scale)
{
    RECT rect = CDialogFrame::MeasureText(font, text, left, right, scale);
    ::OffsetRect(&rect, 0, kMessageTop);
    return rect;
}

void CSkinnedPopup::PaintMessage(HDC dc, HFONT font, const std::wstring& text, const RECT& rect)
{
    ::SetBkMode(dc, TRANSPARENT);
    CSelectObject selected(dc, font);
    ::SetTextColor(dc, SkinColours::Text());
    // DrawTextW takes a writable rectangle, so the caller's rectangle is copied.
    RECT bounds = rect;
    ::DrawTextW(dc, text.c_str(), -1, &bounds, CDialogFrame::kTextFormat);
}

bool CSkinnedPopup::CreatePopup(HWND owner, const wchar_t* className, const std::wstring& caption, int height)
{
    // These three steps come before the window is made, because its first messages (WM_CREATE,
    // WM_SIZE, WM_PAINT) arrive inside Placement::Create and already use the class, the frame and
    // the caption.
    CDialogFrame::RegisterPopupClass(className);
    m_frame.LookUpImages();
    m_caption = caption;
    const CDisplayScale scale = Placement::ScaleForNew(owner);
    const POINT at = CDialogFrame::CentredOver(owner, scale.Pixels(CDialogFrame::kWidth), scale.Pixels(height));
    Placement::Create(0, className, m_caption.c_str(), WS_POPUP | WS_VISIBLE, at.x, at.y, CDialogFrame::kWidth, height,
                      owner, nullptr, this);
    return m_hwnd && ::IsWindow(m_hwnd);
}

void CSkinnedPopup::RunLoop(HWND owner)
{
    if (!m_hwnd || !::IsWindow(m_hwnd))
        return;
    TabOrder::Arrange(m_hwnd);
    m_loop.Run(m_hwnd, owner); // destroys the window, and the controls' windows with it
    // The window is gone now, so the destructor must not touch the handle again.
    m_hwnd = nullptr;
    m_closeButton.reset();
    DestroyControls();
}

void CSkinnedPopup::CreateCloseButton(int id)
{
    const RECT client = ClientUnits();
    m_closeButton = std::make_unique<CStyledButton>(this, id);
    // The button sits at the right edge of the client area, kCloseButtonWidth units wide.
    m_closeButton->Create(this, RECT{client.right - kCloseButtonWidth, 0, client.right, 0}, id, Ui::Instance(), L"");
    m_closeButton->SetStyle(CStyledButton::DialogClose);
    m_closeButton->Move(client.right - kCloseButtonWidth, 0);
    m_closeButton->SetTooltipTextById(kCloseTooltip);
}

void CSkinnedPopup::OnSize(int width, int height) { m_frame.BuildBackground(m_hwnd, width, height); }

void CSkinnedPopup::OnThemeChanged()
{
    const RECT client = ClientUnits();
    OnSize(client.right - client.left, client.bottom - client.top);
}

LRESULT CSkinnedPopup::DialogCode(WPARAM wParam, LPARAM lParam)
{
    // Default answer; a popup that handles keys itself overrides this.
    return ::DefWindowProcW(m_hwnd, WM_GETDLGCODE, wParam, lParam);
}

void CSkinnedPopup::Paint()
{
    CScaledPaint paint(m_hwnd, Scale());
    const HDC dc = paint.Dc();
    // Background first, then the popup's content, then the caption, so the caption band is drawn
    // over anything beneath it.
    m_frame.PaintBackground(dc, ClientUnits());
    PaintContent(dc);
    m_frame.PaintCaption(dc, CaptionFont(), m_caption);
}

LRESULT CSkinnedPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
        // The layout is applied before OnCreate, so the popup makes its controls against it.
        ApplyLayout();
        OnCreate();
        return 0;
    case WM_SIZE:
        // Minimised and maximised sizes are ignored; only a restored size rebuilds the background.
        if (wParam == SIZE_RESTORED)
        {
            const RECT client = ClientUnits();
            OnSize(client.right, client.bottom);
        }
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_CLOSE:
        OnClose();
        // Not passing WM_CLOSE to the default procedure keeps Alt+F4 from destroying the window;
        // the popup decides in OnClose.
        return 1;
    case WM_NCHITTEST:
        // The frame's hit test is what lets the caption band drag the popup.
        return CDialogFrame::HitTest(m_hwnd, lParam);
    case WM_GETDLGCODE:
        return DialogCode(wParam, lParam);
    case WM_COMMAND:
        OnCommand(wParam);
        return 0;
    case WM_DRAWITEM:
    case WM_MOUSEMOVE:
        return 0; // the controls draw themselves and follow the mouse
    case WM_DESTROY:
        // Destroyed from outside (its owner went away): the loop must not
        // wait for an answer that can no longer come.
        m_loop.End();
        return 0;
    default:
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}

// The whole popup is described as one dialog named by its caption, whichever item is asked about.
AccessibleFacts CSkinnedPopup::Describe(long) const { return Facts(ROLE_SYSTEM_DIALOG, m_caption); }
