// A read-only, multi-line rich edit control of the platform ("RichEdit20W"
// from Riched20.dll) that shows a licence text loaded from an RTF or a
// UTF-16 plain-text file. The Tab key, released inside it, moves the focus
// on to the owner's next control instead of staying in the text.
#pragma once

#include "window/Window.h"

#include <memory>
#include <string>
#include <type_traits>

class CRichTextView : public CWindow
{
public:
    CRichTextView();
    ~CRichTextView() override;

    // Loads Riched20.dll and creates the control in `parent`'s window.
    // False (and no window) when the library or the window is missing.
    bool Create(CWindow* parent, const RECT& rect, int controlId, HINSTANCE instance);
    // Replaces the shown text with the file's: RTF when `richText`, else
    // UTF-16 plain text. False when the file cannot be opened (the view is
    // then left as it was) or there is no control. With a high-contrast
    // theme on, the text takes the theme's colours, whatever the file says.
    bool LoadFile(const std::wstring& path, bool richText);

    // The control window is driven through its own messages; this object's
    // procedure only forwards.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct CLibraryRelease
    {
        void operator()(HMODULE library) const { ::FreeLibrary(library); }
    };
    using CLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, CLibraryRelease>;

    void DestroyControl();
    void TakeThemeColours();

    CLibrary m_library;
};
