// The skinned combo box: a closed field that shows the selected text on a
// skin face (normal, active under the mouse or pressed, focused) and opens
// its drop-down list below itself. The faces are composed over the dialog
// background at the place the combo box takes in it, and kept as copies so
// that the shared skin images can be composed again for others.
#pragma once

#include "base/GdiHandles.h"
#include "window/Window.h"

#include <memory>
#include <string>

class CListBox;

class CComboBox : public CWindow
{
public:
    enum Look
    {
        LookNormal = 0,
        LookActive = 1, // under the mouse or pressed
        LookFocused = 2,
        LookCount
    };
    // Notification codes (high word of WM_COMMAND's wParam) to the parent.
    static constexpr WORD kClickedWhileOpen = 0;
    static constexpr WORD kSelectionChanged = 1;

    CComboBox() = default;
    ~CComboBox() override;

    // Creates the field in `parent` and its hidden drop-down list.
    bool Create(HWND parent, const RECT& rect, int controlId, HINSTANCE instance);

    int AddItem(const std::wstring& text, DWORD data);
    // The selected row's index, text and data; -1 when none is selected.
    int GetSelection(std::wstring& text, DWORD& data) const;
    // Selects the row (an index outside the rows is ignored); the parent
    // hears of it as of a selection by the user.
    void SetSelection(int index);
    // The font of the field and the list.
    void SetFont(const LOGFONTW& font);
    // Resizes the list's height, keeping its width and place.
    void SetListHeight(int height);
    // Where the combo box lies inside the dialog background (image 751):
    // the faces are composed over that part of it.
    void SetCompositionOffset(int x, int y);

    // Shows the list below the field and gives it the keyboard focus.
    void OpenList();

    int CurrentLook() const { return m_look; }
    bool IsListMarkedOpen() const { return m_listOpen; }
    const std::wstring& SelectedText() const { return m_text; }
    CListBox* List() const { return m_list.get(); }

    // Draws the field into `dc` over the client area.
    void Paint(HDC dc) const;
    AccessibleFacts Describe(long item) const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnThemeChanged() override { PrepareImages(); }

private:
    // The faces are made again from the images at the new scale.
    void OnScaleChanged() override { PrepareImages(); }
    void PrepareImages();
    HFONT Font() const;
    void SetLook(int look);
    void Notify(WORD code);
    void TakeListSelection();
    void OnMouseMove();
    void OnLButtonUp();

    int m_controlId = 0;
    int m_look = LookNormal;
    bool m_mouseTracked = false;
    bool m_listOpen = false;
    std::wstring m_text;
    CBitmap m_faces[LookCount];
    CFont m_font;
    POINT m_offset{0, 0};
    std::unique_ptr<CListBox> m_list;
};
