/*
 * Implements the drop-down list as a pop-up whose rows are kept in a deque and drawn by Paint
 * through a buffered paint. Mouse moves track a hovered row, a click or Enter picks a row and
 * closes the list, and the arrow keys move the selection one row at a time. Every selection posts
 * WM_COMMAND with the selection code to the owner, and losing the focus posts ListFocusLost and
 * hides the window. UpdateScrollState keeps the first row shown (m_top) between zero and the last
 * full top, and gives the skinned scroll bar child a matching range and page.
 */
#include "controls/ListBox.h"

#include "base/AppMessages.h"
#include "controls/ControlClass.h"
#include "controls/ListGeometry.h"
#include "controls/ScrollBar.h"
#include "window/Canvas.h"
#include "window/Placement.h"
#include "window/ScaledPaint.h"
#include "window/SkinColours.h"

#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>

namespace
{
const wchar_t kClassName[] = L"VListBoxClass";
// The scroll bar is a child: clipping it out keeps the rows' paint off it.
constexpr DWORD kListStyle = WS_POPUP | WS_BORDER | WS_TABSTOP | WS_CLIPCHILDREN;
} // namespace

// The brushes are made from colours read earlier in the same initializer list; this works only
// while m_colours is declared before them.
CListBox::CListBox()
    : m_colours(CurrentListColours()), m_selectedBrush(::CreateSolidBrush(m_colours.selectedBackground)),
      m_hoveredBrush(::CreateSolidBrush(m_colours.hoveredBackground))
{
}

void CListBox::OnThemeChanged()
{
    // Colours and brushes are replaced together; nothing is repainted here.
    m_colours = CurrentListColours();
    m_selectedBrush.Reset(::CreateSolidBrush(m_colours.selectedBackground));
    m_hoveredBrush.Reset(::CreateSolidBrush(m_colours.hoveredBackground));
}

CListBox::~CListBox()
{
    // The scroll bar object is released while the list window, its parent, still exists.
    m_scrollBar.reset();
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

bool CListBox::Create(HWND owner, const RECT& rect, int listId, HINSTANCE instance)
{
    ControlClass::Register(kClassName, instance, ControlClass::Cursor::Arrow);
    // The style lacks WS_VISIBLE, so the list starts hidden.
    m_hwnd = Placement::Create(0, kClassName, L"VListBox", kListStyle, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, owner, nullptr, this);
    if (!m_hwnd)
        return false;
    m_listId = listId;
    // A pop-up's owner is always a top-level window, so the combo box (a
    // child) is remembered here rather than asked of the system.
    m_owner = owner;
    const SIZE client = ClientSize();
    m_scrollBar = std::make_unique<CScrollBar>();
    // The bar takes a kScrollBarWidth strip at the client's right edge, full height.
    m_scrollBar->Create(m_hwnd, m_hwnd, RECT{client.cx - kScrollBarWidth, 0, client.cx, client.cy}, kScrollBarId,
                        instance, false);
    // With no rows yet the bar is hidden and m_top stays 0.
    UpdateScrollState();
    return true;
}

SIZE CListBox::ClientSize() const
{
    const RECT client = ClientUnits();
    return SIZE{client.right - client.left, client.bottom - client.top};
}

int CListBox::VisibleRows() const { return ListGeometry::VisibleRows(ClientSize().cy); }

HFONT CListBox::Font() const
{
    return m_font ? m_font.Get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

int CListBox::AddItem(const std::wstring& text, DWORD data)
{
    m_rows.push_back(Row{text, data});
    // Appending can make the rows overflow, which shows the scroll bar and sets its range; the
    // returned index is the old count, e.g. 2 for the third row.
    UpdateScrollState();
    Invalidate(false);
    return Count() - 1;
}

int CListBox::GetSelection(std::wstring& text, DWORD& data) const
{
    if (!IsRow(m_selected))
        return -1;
    text = m_rows[static_cast<size_t>(m_selected)].text;
    data = m_rows[static_cast<size_t>(m_selected)].data;
    return m_selected;
}

void CListBox::SetSelection(int index)
{
    if (!IsRow(index))
        return;
    // Scrolled first, so the repaint Select asks for already shows the row in view.
    EnsureVisible(index);
    Select(index);
}

void CListBox::SetFont(const LOGFONTW& font)
{
    m_font.Reset(::CreateFontIndirectW(&font));
    Invalidate(false);
}

void CListBox::Select(int index)
{
    if (!IsRow(index))
        return;
    m_selected = index;
    Invalidate(false);
    // Accessibility numbers rows from 1, item 0 being the list itself; the focus event goes out
    // only while the list has the keyboard focus.
    Announce(EVENT_OBJECT_SELECTION, index + 1);
    if (::GetFocus() == m_hwnd)
        Announce(EVENT_OBJECT_FOCUS, index + 1);
    // The notification is posted, so the owner handles it after this call has returned.
    if (m_owner)
        ::PostMessageW(m_owner, WM_COMMAND, MAKEWPARAM(m_listId, AppCommand::SelectionNotifyCode),
                       reinterpret_cast<LPARAM>(m_hwnd));
}

void CListBox::EnsureVisible(int index)
{
    // For example row 12 with top 0 and 8 rows visible gives top 5, making it the last row shown.
    m_top = ListGeometry::TopShowing(index, m_top, VisibleRows());
    // The scroll bar is moved to the new top and redrawn (TRUE) at once.
    if (m_scrollBar && m_scrollBar->Handle())
        ::SendMessageW(m_scrollBar->Handle(), SBM_SETPOS, static_cast<WPARAM>(m_top), TRUE);
    Invalidate(false);
}

void CListBox::MoveSelection(int step)
{
    // Keyboard steps drop the hover, so only the selected row is highlighted.
    m_hovered = -1;
    // Callers check the bounds; with nothing selected (-1), a step of +1 selects row 0.
    const int index = m_selected + step;
    EnsureVisible(index);
    Select(index);
}

// Used after every pick by mouse, Enter or Space: the list hides and the owner gets the keyboard
// focus.
void CListBox::Close()
{
    ::ShowWindow(m_hwnd, SW_HIDE);
    if (m_owner)
        ::SetFocus(m_owner);
}

// Called on WM_SIZE so the bar stays at the right edge at the new height.
void CListBox::PlaceScrollBar()
{
    if (!m_scrollBar || !m_scrollBar->Handle())
        return;
    const SIZE client = ClientSize();
    Placement::Place(m_scrollBar->Handle(), nullptr, client.cx - kScrollBarWidth, 0, kScrollBarWidth, client.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void CListBox::UpdateScrollState()
{
    if (!m_scrollBar || !m_scrollBar->Handle())
        return;
    const int visible = VisibleRows();
    // A resize can lower the last full top: with 20 rows and 8 visible it is 12, so a top of 15
    // drops to 12.
    m_top = std::min(m_top, ListGeometry::LastTop(visible, Count()));
    m_scrollBarShown = Count() > visible;
    if (m_scrollBarShown)
    {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMin = 0;
        // nMax is the last full top (20 rows, 8 visible: 12) and the page is the visible row
        // count.
        info.nMax = Count() - visible;
        info.nPage = static_cast<UINT>(visible);
        ::SendMessageW(m_scrollBar->Handle(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    }
    ::ShowWindow(m_scrollBar->Handle(), m_scrollBarShown ? SW_SHOWNA : SW_HIDE);
}

void CListBox::Paint(HDC dc) const
{
    const SIZE client = ClientSize();
    // The whole client is filled with the skin background first; rows then run down from m_top,
    // the last one cut at the bottom edge.
    const RECT all{0, 0, client.cx, client.cy};
    ::FillRect(dc, &all, SkinColours::BackgroundBrush());
    ::SetBkMode(dc, TRANSPARENT);
    CSelectObject selectFont(dc, Font());
    // Rows stop short of the scroll bar while it is shown, so their fills do not run under it.
    const int right = client.cx - (m_scrollBarShown ? kScrollBarWidth : 0);
    for (int index = m_top, y = 0; index < Count() && y < client.cy; ++index, y += ListGeometry::kRowHeight)
    {
        RECT row{ListGeometry::kRowLeft, y, right, y + ListGeometry::kRowHeight};
        ::SetTextColor(dc, m_colours.text);
        if (index == m_selected)
        {
            ::SetTextColor(dc, m_colours.selectedText);
            ::FillRect(dc, &row, m_selectedBrush.Get());
        }
        // The hover fill comes after the selected fill, so a selected row under the mouse shows
        // the hover colour with the selected text colour.
        if (index == m_hovered)
            ::FillRect(dc, &row, m_hoveredBrush.Get());
        const std::wstring& text = m_rows[static_cast<size_t>(index)].text;
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &row, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    ::SetTextColor(dc, m_colours.text);
}

int CListBox::RowUnder(POINT point) const
{
    const int row = ListGeometry::RowAt(point, ClientSize());
    // RowAt counts from the first row shown, so m_top is added: top 4 and a point at y 31 give row
    // 2, index 6; a point below the last row gives -1.
    return row >= 0 && IsRow(m_top + row) ? m_top + row : -1;
}

void CListBox::OnMouseMove(POINT point)
{
    if (!m_mouseTracked)
    {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hwnd, 0};
        // If tracking cannot be set up, the flag stays false and the next move tries again.
        m_mouseTracked = ::TrackMouseEvent(&track) != FALSE;
    }
    const int hovered = RowUnder(point);
    // Repaints only when the hovered row changes.
    if (hovered != m_hovered)
    {
        m_hovered = hovered;
        Invalidate(false);
    }
}

void CListBox::OnClick(POINT point)
{
    const int row = RowUnder(point);
    // A click on no row selects nothing but still closes the list.
    if (row >= 0)
        Select(row);
    Close();
}

void CListBox::OnKeyDown(WPARAM key)
{
    switch (key)
    {
    case VK_RETURN:
    case VK_SPACE:
        // With nothing selected, row 0 is picked; on an empty list Select does nothing and the
        // list only closes.
        if (!IsRow(m_selected))
            m_selected = 0;
        m_hovered = -1;
        // Select runs even for the row already selected, so the owner always hears of the pick.
        Select(m_selected);
        Close();
        break;
    // With nothing selected (-1), Up does nothing while Down selects row 0.
    case VK_UP:
        if (m_selected > 0)
            MoveSelection(-1);
        break;
    case VK_DOWN:
        if (m_selected < Count() - 1)
            MoveSelection(+1);
        break;
    default:
        break;
    }
}

void CListBox::OnVScroll(WPARAM wParam)
{
    const int code = LOWORD(wParam);
    // The new top comes back clamped: SB_PAGEDOWN at top 10 with 8 of 20 rows visible gives
    // min(18, 12), that is 12.
    const int top = ListGeometry::TopAfterScroll(code, HIWORD(wParam), m_top, VisibleRows(), Count());
    // Steps asked of the list by others move the thumb along; the scroll
    // bar's own reports already match it.
    if (top != m_top && code != SB_THUMBPOSITION && code != SB_THUMBTRACK && m_scrollBar)
        m_scrollBar->SetPos(top);
    m_top = top;
    Invalidate(false);
}

LRESULT CListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Computed for every message, but used only by the mouse ones.
    const POINT point = Placement::MousePoint(m_hwnd, lParam);
    switch (message)
    {
    case WM_MOUSEMOVE:
        OnMouseMove(point);
        return 0;
    // Leaving clears the hover; the next move sets up tracking again.
    case WM_MOUSELEAVE:
        m_mouseTracked = false;
        m_hovered = -1;
        Invalidate(false);
        return 0;
    case WM_LBUTTONUP:
    // A double click acts like a release, so the second click of a pair still picks a row.
    case WM_LBUTTONDBLCLK:
        OnClick(point);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(wParam);
        return 0;
    case WM_VSCROLL:
        OnVScroll(wParam);
        return 0;
    // Losing the focus to anything hides the list, and the owner hears of it by a posted message.
    case WM_KILLFOCUS:
        if (m_owner)
            ::PostMessageW(m_owner, AppMessage::ListFocusLost, 0, 0);
        ::ShowWindow(m_hwnd, SW_HIDE);
        return 0;
    case WM_SIZE:
        // Both the bar's place and the visible row count depend on the new client size.
        PlaceScrollBar();
        UpdateScrollState();
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT:
    {
        PaintBuffered(m_hwnd, Scale(), ClientUnits(), [this](HDC dc) { Paint(dc); });
        return 0;
    }
    default:
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}

AccessibleFacts CListBox::Describe(long item) const
{
    // Item 0 is the list; items 1 to Count are the rows, one above their index.
    if (item == 0)
        return Facts(ROLE_SYSTEM_LIST);
    const int index = static_cast<int>(item) - 1;
    AccessibleFacts facts;
    facts.role = ROLE_SYSTEM_LISTITEM;
    // An item number outside the rows gets an empty name and no failure.
    facts.name = IsRow(index) ? m_rows[static_cast<size_t>(index)].text : std::wstring();
    facts.state = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    if (index == m_selected)
    {
        facts.state |= STATE_SYSTEM_SELECTED;
        if (::GetFocus() == m_hwnd)
            facts.state |= STATE_SYSTEM_FOCUSED;
    }
    // With top 4 and 8 rows visible, rows 4 to 11 are on screen and the rest are marked off
    // screen.
    if (index < m_top || index >= m_top + VisibleRows())
        facts.state |= STATE_SYSTEM_OFFSCREEN;
    return facts;
}

RECT CListBox::AccessibleItemRect(long item) const
{
    const int index = static_cast<int>(item) - 1;
    // Unknown and off-screen items get an empty rectangle.
    if (!IsRow(index) || index < m_top || index >= m_top + VisibleRows())
        return RECT{};
    // For example item 7 with top 4 is row 6, from y 30 to 45, across the whole client width,
    // scroll bar included.
    const int top = (index - m_top) * ListGeometry::kRowHeight;
    return RECT{ListGeometry::kRowLeft, top, ClientSize().cx, top + ListGeometry::kRowHeight};
}
