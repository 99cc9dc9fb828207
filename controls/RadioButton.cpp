/*
 * An owner-drawn radio button whose look is one of ten states, each mapped to a skin face. Input
 * messages, focus changes and selection move it between states through SetState, which swaps the
 * face, enables or disables the window and invalidates it; RestingState picks the look to return
 * to. The window sizes itself to face plus label once, before its first paint, and paints the
 * face, label and focus frame in scaled units. Selection reaches the parent as WM_COMMAND, with a
 * different code for the mouse than for the keyboard.
 */
#include "controls/RadioButton.h"

#include "controls/ControlClass.h"
#include "controls/FocusFrame.h"
#include "controls/TextLimits.h"
#include "resources/SkinImage.h"
#include "window/SkinDrawing.h"
#include "window/Placement.h"
#include "window/ScaledPaint.h"

#include <algorithm>
#include <oleacc.h>

namespace
{
constexpr DWORD kRadioStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
constexpr UINT kSelectKey = VK_SELECT;
// Measured without vertical centring: centring a measurement in an empty
// rectangle moves its top above 0 and cuts a tall label's height.
constexpr UINT kMeasureFormat = DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK | DT_SINGLELINE;
constexpr UINT kLabelFormat = DT_NOPREFIX | DT_SINGLELINE | DT_WORDBREAK | DT_VCENTER;

// The face of each look, by state number.
constexpr long kFaces[] = {930, 932, 934, 936, 937, 938, 940, 942, 944, 945};

// Return, space and the Select key press the button down; only space selects it on release.
bool IsPressKey(WPARAM key) { return key == VK_RETURN || key == VK_SPACE || key == kSelectKey; }

int Width(const CSkinImage* image) { return SkinDrawing::UnitWidth(image); }
int Height(const CSkinImage* image) { return SkinDrawing::UnitHeight(image); }
} // namespace

CRadioButton::CRadioButton(CWindow* owner, int controlId) : m_owner(owner), m_controlId(controlId) {}

CRadioButton::~CRadioButton()
{
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

void CRadioButton::Create(CWindow* owner, const RECT& rect, int controlId, HINSTANCE instance,
                          const std::wstring& text)
{
    // Fills the state-to-face map for states 0 to 9, one id per state.
    for (int state = Unselected; state <= SelectedHovered; ++state)
        m_faces[state] = kFaces[state];
    ControlClass::Register(kRadioButtonClassName, instance, ControlClass::Cursor::Arrow);
    m_owner = owner;
    m_controlId = controlId;
    m_x = rect.left;
    m_y = rect.top;
    m_width = rect.right - rect.left;
    m_height = rect.bottom - rect.top;
    // The id is cut to a WORD, the same width Notify sends it in.
    Placement::Create(0, kRadioButtonClassName, text.c_str(), kRadioStyle, m_x, m_y, m_width, m_height,
                      owner ? owner->Handle() : nullptr,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(static_cast<WORD>(controlId))), this);
}

void CRadioButton::SetLabel(const std::wstring& label) { m_label = TextLimits::Bounded(label); }

void CRadioButton::SetFont(const LOGFONTW& font) { m_font.Reset(::CreateFontIndirectW(&font)); }

HFONT CRadioButton::Font() const
{
    // Without a font of its own, the label uses the stock GUI font.
    return m_font ? m_font.Get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

void CRadioButton::SetTooltip(const std::wstring& text, bool recreate)
{
    const std::wstring bounded = TextLimits::Bounded(text);
    if (recreate && m_tooltip)
    {
        // The tool keeps the client rectangle it was added with; a new
        // window takes the current one.
        const HWND old = m_tooltip;
        CWindow::SetTooltip(std::wstring());
        ::DestroyWindow(old);
    }
    CWindow::SetTooltip(bounded);
}

void CRadioButton::SetState(int state)
{
    // Repeating the current state does nothing, not even a repaint.
    if (state == m_state)
        return;
    m_previousState = m_state;
    m_state = state;
    if (m_hwnd)
        ::EnableWindow(m_hwnd, state != UnselectedDisabled && state != SelectedDisabled);
    const auto face = m_faces.find(state);
    // A state without a face, or an image that fails to load, keeps the previous face.
    if (face != m_faces.end())
        if (CSkinImage* image = SkinDrawing::Image(Ui::Resources(), face->second))
            m_face = image;
    if (m_hwnd)
    {
        // The stored tooltip text is set again at every change of look.
        CWindow::SetTooltip(std::wstring(m_tooltipText));
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
    }
}

int CRadioButton::RestingState() const
{
    // Hovered and pressed are never resting looks; focus decides between the plain look and the
    // focused one.
    if (m_focused)
        return m_selected ? SelectedFocused : UnselectedFocused;
    return m_selected ? Selected : Unselected;
}

void CRadioButton::Select()
{
    const bool changed = !m_selected;
    m_selected = true;
    SetState(RestingState());
    // Announced only on a real change, but the look is still reset, for example from pressed to
    // selected.
    if (changed)
        Announce(EVENT_OBJECT_STATECHANGE);
}

void CRadioButton::Deselect()
{
    const bool changed = m_selected;
    m_selected = false;
    SetState(RestingState());
    if (changed)
        Announce(EVENT_OBJECT_STATECHANGE);
}

RECT CRadioButton::GetRect() const { return RECT{m_x, m_y, m_x + m_width, m_y + m_height}; }

void CRadioButton::SizeToContent()
{
    // Runs once, so later label or font changes do not resize the window.
    if (m_sized || !m_hwnd)
        return;
    const auto face = m_faces.find(m_state);
    const CSkinImage* image = face == m_faces.end() ? nullptr : SkinDrawing::Image(Ui::Resources(), face->second);
    const int faceWidth = Width(image);
    const int faceHeight = Height(image);

    // Starts as an empty rectangle to the right of the face; DT_CALCRECT extends its right and
    // bottom to the label's extent in units.
    RECT label{faceWidth, 0, faceWidth, 0};
    {
        CWindowDC dc(m_hwnd);
        CScaledDc mapped(dc.Get(), Scale());
        CSelectObject font(dc.Get(), Font());
        ::DrawTextW(dc.Get(), m_label.c_str(), -1, &label, kMeasureFormat);
    }
    // A 16 by 16 face and an 80 by 13 label give a window 96 by 16, because the face's height
    // wins.
    if (label.bottom < faceHeight)
        label.bottom = faceHeight;
    m_width = label.right;
    m_height = label.bottom;
    m_sized = true;
    Placement::Place(m_hwnd, nullptr, m_x, m_y, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
    // The tooltip is made again so that it covers the new size.
    SetTooltip(std::wstring(m_tooltipText), true);
}

void CRadioButton::PaintInto(HDC dc, const RECT& area)
{
    // Faces are copied as they are, drawn for the page's white body; the
    // rest of the control gets the same colour.
    ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_WINDOW));
    const int faceWidth = Width(m_face);
    const int faceHeight = Height(m_face);
    if (m_face)
    {
        // The source rectangle in image pixels for the face's size in units.
        const RECT source = SkinDrawing::ImageScale().Pixels(RECT{0, 0, faceWidth, faceHeight});
        const HBITMAP colours = m_face->GetBitmap(CSkinImage::ColourPlane);
        // The face keeps its drawn direction in a right-to-left layout.
        if (Ui::RightToLeft())
            SkinDrawing::StretchBitmap(dc, colours, area.left - 1, area.top, faceWidth, faceHeight, source,
                                       SRCCOPY | NOMIRRORBITMAP);
        else
            SkinDrawing::StretchBitmap(dc, colours, area.left, area.top, faceWidth, faceHeight, source);
    }
    {
        CSelectObject font(dc, Font());
        // The label starts after the face and is at least as tall as the face, so vertical
        // centring lines it up with the face.
        RECT label{area.left + faceWidth, area.top, area.right, std::max(area.bottom, area.top + faceHeight)};
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
        ::DrawTextW(dc, m_label.c_str(), -1, &label, kLabelFormat);
    }
    if (m_focused)
        FocusFrame::Draw(dc, area);
}

void CRadioButton::DrawInto(const DRAWITEMSTRUCT& item)
{
    const CDisplayScale scale = Scale();
    CScaledDc mapped(item.hDC, scale);
    const RECT& pixels = item.rcItem;
    // The DC is mapped to units, so the item rectangle, given in pixels, is converted before
    // painting.
    PaintInto(item.hDC, RECT{scale.Units(pixels.left), scale.Units(pixels.top), scale.Units(pixels.right),
                             scale.Units(pixels.bottom)});
}

void CRadioButton::RepaintNow()
{
    // Sizing first means the first paint fixes the window's size.
    SizeToContent();
    CScaledPaint paint(m_hwnd, Scale());
    PaintInto(paint.Dc(), ClientUnits());
}

// Sends WM_COMMAND to the parent, with the control id in the low word, the code in the high word
// and the button's window as lParam.
void CRadioButton::Notify(WORD code)
{
    ::SendMessageW(::GetParent(m_hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_controlId), code),
                   reinterpret_cast<LPARAM>(m_hwnd));
}

void CRadioButton::OnKeyUp(WPARAM key)
{
    if (key == VK_SPACE)
    {
        Select();
        Notify(0);
    }
    else if (key == VK_RETURN || key == kSelectKey)
    {
        // Only the look comes back: the owner, which keeps the group
        // consistent, hears of a selection from the space bar alone.
        SetState(RestingState());
    }
    RepaintNow();
}

LRESULT CRadioButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
        // After Create every one of the ten states has an entry, so this lookup finds the current
        // state's face.
        if (CSkinImage* image = SkinDrawing::Image(Ui::Resources(), m_faces[m_state]))
            m_face = image;
        break;
    case WM_SETFOCUS:
        m_focused = true;
        SetState(RestingState());
        return 0;
    case WM_KILLFOCUS:
        m_focused = false;
        SetState(RestingState());
        if (m_owner && m_owner->Handle())
        {
            // The owner repaints the area so that the focus frame goes.
            const RECT client = ClientUnits();
            // The button's offset in units plus its client size, converted to the owner's pixels.
            const RECT area = Scale().Pixels(RECT{m_x, m_y, m_x + client.right, m_y + client.bottom});
            ::InvalidateRect(m_owner->Handle(), &area, TRUE);
        }
        return 0;
    case WM_MOUSEMOVE:
        // Leave tracking is requested once per entry and cleared again on WM_MOUSELEAVE.
        if (!m_mouseTracked)
        {
            m_mouseTracked = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hwnd, 0};
            ::TrackMouseEvent(&track);
            ::InvalidateRect(m_hwnd, nullptr, TRUE);
        }
        // While the left button alone is held, the pressed look stays as the mouse moves.
        if (wParam != MK_LBUTTON)
            SetState(m_selected ? SelectedHovered : UnselectedHovered);
        return 0;
    case WM_MOUSELEAVE:
        SetState(RestingState());
        m_mouseTracked = false;
        return 0;
    case WM_LBUTTONDOWN:
        // Pressing always shows the selected pressed look, even on an unselected button.
        SetState(SelectedPressed);
        return 0;
    case WM_LBUTTONUP:
        Select();
        // A release selects the button and reports with kMouseClickCode instead of 0.
        Notify(kMouseClickCode);
        return 0;
    case WM_KEYDOWN:
        if (IsPressKey(wParam))
            SetState(m_selected ? SelectedPressed : UnselectedPressed);
        RepaintNow();
        return 0;
    case WM_KEYUP:
        OnKeyUp(wParam);
        return 0;
    case WM_PAINT:
        RepaintNow();
        return 0;
    case WM_MOVE:
    case WM_SYSKEYUP:
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

AccessibleFacts CRadioButton::Describe(long) const
{
    AccessibleFacts facts = Facts(ROLE_SYSTEM_RADIOBUTTON, AccessibleText::Spoken(m_label));
    if (m_selected)
        facts.state |= STATE_SYSTEM_CHECKED;
    facts.defaultAction = L"Check";
    return facts;
}

bool CRadioButton::DoDefaultAction(long item)
{
    // Acts only for item 0, the control itself, and only while its window exists and is enabled;
    // it then does what the space bar does.
    if (item != 0 || !m_hwnd || !::IsWindowEnabled(m_hwnd))
        return false;
    Select();
    Notify(0);
    return true;
}
