// The drop-down list of the skinned combo box: a borderless pop-up with rows
// of text, a hovered and a selected row, and a skinned scroll bar at its
// right edge when the rows do not fit. It hides itself when it loses the
// focus and tells its owner (the combo box) of every selection.
#pragma once

#include "base/GdiHandles.h"
#include "controls/ListColours.h"
#include "window/Window.h"

#include <deque>
#include <memory>
#include <string>

class CScrollBar;

class CListBox : public CWindow
{
public:
    static constexpr int kScrollBarWidth = 11;
    static constexpr int kScrollBarId = 0xBABA;

    // Takes the list colours of the configuration in effect now.
    CListBox();
    ~CListBox() override;

    // Creates the hidden pop-up owned by `owner`, which receives the
    // notifications: WM_COMMAND (list identifier, 1) after every selection
    // and AppMessage::ListFocusLost when the list hides on losing the focus.
    bool Create(HWND owner, const RECT& rect, int listId, HINSTANCE instance);

    // Rows are only ever appended; returns the new row's index.
    int AddItem(const std::wstring& text, DWORD data);
    // The selected row's index, text and data; -1 (and nothing copied) when
    // no row is selected.
    int GetSelection(std::wstring& text, DWORD& data) const;
    // Scrolls the row into view and selects it; an index outside the rows
    // is ignored.
    void SetSelection(int index);
    void SetFont(const LOGFONTW& font);
    void EnsureVisible(int index);

    int Count() const { return static_cast<int>(m_rows.size()); }
    int SelectedIndex() const { return m_selected; }
    int HoveredIndex() const { return m_hovered; }
    int TopIndex() const { return m_top; }
    int VisibleRows() const;
    bool ScrollBarShown() const { return m_scrollBarShown; }
    CScrollBar* ScrollBar() const { return m_scrollBar.get(); }

    // Draws the rows into `dc` over the client area.
    void Paint(HDC dc) const;
    AccessibleFacts Describe(long item) const override;
    long AccessibleItemCount() const override { return Count(); }
    RECT AccessibleItemRect(long item) const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The rows take the colours of the theme of now.
    void OnThemeChanged() override;

private:
    struct Row
    {
        std::wstring text;
        DWORD data = 0;
    };

    bool IsRow(int index) const { return index >= 0 && index < Count(); }
    SIZE ClientSize() const;
    HFONT Font() const;
    // The row under a client point (not only the visible part), or -1.
    int RowUnder(POINT point) const;
    void Select(int index);
    void MoveSelection(int step);
    void Close();
    void PlaceScrollBar();
    void UpdateScrollState();

    void OnMouseMove(POINT point);
    void OnClick(POINT point);
    void OnKeyDown(WPARAM key);
    void OnVScroll(WPARAM wParam);

    std::deque<Row> m_rows;
    int m_selected = -1;
    int m_hovered = -1;
    int m_top = 0;
    HWND m_owner = nullptr;
    int m_listId = 0;
    ListColours m_colours;
    CFont m_font;
    CBrush m_selectedBrush;
    CBrush m_hoveredBrush;
    bool m_mouseTracked = false;
    bool m_scrollBarShown = false;
    std::unique_ptr<CScrollBar> m_scrollBar;
};
