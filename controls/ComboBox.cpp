#include "controls/ComboBox.h"

#include "base/AppMessages.h"
#include "controls/ControlClass.h"
#include "controls/ListBox.h"
#include "controls/ListColours.h"
#include "resources/SkinImage.h"
#include "window/Canvas.h"
#include "window/SkinDrawing.h"
#include "window/Placement.h"
#include "window/ScaledPaint.h"

#include <oleacc.h>

namespace
{
const wchar_t kClassName[] = L"VComboBoxClass";
constexpr long kDialogBackground = 751;
// Faces by look: normal, active, focused; left to right and mirrored.
constexpr long kFaces[] = {755, 753, 754};
constexpr long kMirroredFaces[] = {807, 805, 806};

// The list hangs below the field, a little narrower, down to this far above
// the parent's bottom; it is placed this far right of and below the field.
constexpr int kListInset = 8;
constexpr int kListBottomMargin = 16;
constexpr POINT kListOffset{9, 1};
// The text keeps clear of the face's left edge and of its arrow.
constexpr int kTextLeft = 12;
constexpr int kTextRight = 32;

// The face for one look: the image composed over the background at the
// offset when it has transparency, else the image itself; a copy either way.
CBitmap MakeFace(CSkinImage* image, const CSkinImage* background, POINT offset)
{
    if (!image)
        return CBitmap();
    const bool composed = image->HasMask() && background &&
                          SkinDrawing::ComposeOver(image, background->GetBitmap(CSkinImage::ColourPlane), offset.x,
                                                   offset.y);
    return SkinDrawing::CopyOfBitmap(
        image->GetBitmap(composed ? CSkinImage::CompositePlane : CSkinImage::ColourPlane));
}
} // namespace

CComboBox::~CComboBox()
{
    m_list.reset();
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

bool CComboBox::Create(HWND parent, const RECT& rect, int controlId, HINSTANCE instance)
{
    ControlClass::Register(kClassName, instance, ControlClass::Cursor::Arrow);
    m_controlId = controlId;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    m_hwnd = Placement::Create(0, kClassName, L"VComboBox", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect.left, rect.top,
                               width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), this);
    if (!m_hwnd)
        return false;
    PrepareImages();

    const RECT parentClient = Placement::ClientRect(parent);
    RECT listRect{rect.left + kListInset, rect.top + height, rect.right - kListInset,
                  parentClient.bottom - kListBottomMargin};
    if (listRect.bottom < listRect.top)
        listRect.bottom = listRect.top; // SetListHeight gives it a height later
    m_list = std::make_unique<CListBox>();
    if (m_list->Create(m_hwnd, listRect, AppCommand::ListRowSelected, instance))
        m_list->ApplyLayout();
    return true;
}

void CComboBox::PrepareImages()
{
    const CSkinImage* background = SkinDrawing::Image(Ui::Resources(), kDialogBackground);
    const long* ids = Ui::RightToLeft() ? kMirroredFaces : kFaces;
    for (int look = LookNormal; look < LookCount; ++look)
        m_faces[look] = MakeFace(SkinDrawing::Image(Ui::Resources(), ids[look]), background, m_offset);
}

int CComboBox::AddItem(const std::wstring& text, DWORD data) { return m_list ? m_list->AddItem(text, data) : -1; }

int CComboBox::GetSelection(std::wstring& text, DWORD& data) const
{
    return m_list ? m_list->GetSelection(text, data) : -1;
}

void CComboBox::SetSelection(int index)
{
    if (!m_list)
        return;
    m_list->SetSelection(index);
    // The field shows the row at once; the list's notification follows.
    TakeListSelection();
}

void CComboBox::SetFont(const LOGFONTW& font)
{
    m_font.Reset(::CreateFontIndirectW(&font));
    if (m_list)
        m_list->SetFont(font);
    Invalidate(false);
}

HFONT CComboBox::Font() const
{
    return m_font ? m_font.Get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

void CComboBox::SetListHeight(int height)
{
    if (!m_list || !m_list->Handle())
        return;
    Placement::Place(m_list->Handle(), nullptr, 0, 0, Placement::WindowSize(m_list->Handle()).cx, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CComboBox::SetCompositionOffset(int x, int y)
{
    m_offset = POINT{x, y};
    if (!m_faces[LookNormal])
        return;
    PrepareImages();
    Invalidate(false);
}

void CComboBox::OpenList()
{
    if (!m_list || !m_list->Handle())
        return;
    // The list is a window of its own on the screen: pixels.
    RECT field{};
    ::GetClientRect(m_hwnd, &field);
    ::MapWindowPoints(m_hwnd, nullptr, reinterpret_cast<POINT*>(&field), 2);
    const CDisplayScale scale = Scale();
    ::SetWindowPos(m_list->Handle(), HWND_TOPMOST, field.left + scale.Pixels(kListOffset.x),
                   field.bottom + scale.Pixels(kListOffset.y), 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ::SetFocus(m_list->Handle());
}

void CComboBox::Paint(HDC dc) const
{
    const RECT client = ClientUnits();
    ::FillRect(dc, &client, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    const HBITMAP face = m_faces[m_look] ? m_faces[m_look].Get() : m_faces[LookNormal].Get();
    // The right-to-left faces are drawn mirrored already: the mirrored
    // window must not turn them round again.
    if (::GetLayout(dc) & LAYOUT_RTL)
        SkinDrawing::StretchWhole(dc, face, -1, 0, client.right, client.bottom, SRCCOPY | NOMIRRORBITMAP);
    else
        SkinDrawing::StretchWhole(dc, face, 0, 0, client.right, client.bottom);
    if (m_text.empty())
        return;
    ::SetBkMode(dc, TRANSPARENT);
    CSelectObject selectFont(dc, Font());
    ::SetTextColor(dc, CurrentListColours().text);
    RECT text{client.left + kTextLeft, client.top, client.right - kTextRight, client.bottom};
    ::DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void CComboBox::SetLook(int look)
{
    m_look = look;
    Invalidate(false);
}

void CComboBox::Notify(WORD code)
{
    ::SendMessageW(::GetParent(m_hwnd), WM_COMMAND, MAKEWPARAM(m_controlId, code), reinterpret_cast<LPARAM>(m_hwnd));
}

void CComboBox::TakeListSelection()
{
    std::wstring text;
    DWORD data = 0;
    if (m_list->GetSelection(text, data) < 0)
        return;
    m_text = text;
    Invalidate(false);
}

void CComboBox::OnMouseMove()
{
    if (!m_mouseTracked)
    {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hwnd, 0};
        m_mouseTracked = ::TrackMouseEvent(&track) != FALSE;
    }
    if (m_look == LookNormal)
        SetLook(LookActive);
}

void CComboBox::OnLButtonUp()
{
    if (m_look != LookActive)
        return;
    SetLook(LookNormal);
    // A click on the field while the list was open has already closed the
    // list (it lost the focus); the click must not open it again.
    if (m_listOpen)
    {
        m_listOpen = false;
        Notify(kClickedWhileOpen);
        return;
    }
    OpenList();
    m_listOpen = true;
}

LRESULT CComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_SETFOCUS:
        m_listOpen = false;
        SetLook(LookFocused);
        return 0;
    case WM_KILLFOCUS:
        SetLook(LookNormal);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_BUTTON | DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_SPACE)
            OpenList();
        return 0;
    case WM_KEYUP:
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove();
        return 0;
    case WM_LBUTTONDOWN:
        if (m_look != LookActive)
            SetLook(LookActive);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp();
        return 0;
    case WM_MOUSELEAVE:
        m_mouseTracked = false;
        SetLook(LookNormal);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == AppCommand::ListRowSelected && HIWORD(wParam) == AppCommand::SelectionNotifyCode &&
            m_list)
        {
            TakeListSelection();
            Notify(kSelectionChanged);
            return 0;
        }
        break;
    case AppMessage::ListFocusLost:
        if (m_look != LookActive)
            m_listOpen = false;
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT:
    {
        PaintBuffered(m_hwnd, Scale(), ClientUnits(), [this](HDC dc) { Paint(dc); });
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

AccessibleFacts CComboBox::Describe(long) const
{
    AccessibleFacts facts = Facts(ROLE_SYSTEM_COMBOBOX);
    facts.value = m_text;
    facts.state |= STATE_SYSTEM_HASPOPUP;
    return facts;
}
