#include "controls/RichTextView.h"

#include <commctrl.h>
#include <richedit.h>

#include "config/TextFileDecoder.h"
#include "window/Placement.h"
#include "window/SkinColours.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const wchar_t kLibrary[] = L"Riched20.dll";
const wchar_t kClassName[] = L"RichEdit20W";
constexpr DWORD kStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE;
constexpr UINT_PTR kTabFilterId = 1;

struct CFileClose
{
    void operator()(FILE* file) const { std::fclose(file); }
};
using CFile = std::unique_ptr<FILE, CFileClose>;

// The control asks for the next piece of the file; 0 means "go on", and a
// count of 0 ends the stream.
DWORD CALLBACK ReadFromFile(DWORD_PTR cookie, LPBYTE buffer, LONG requested, LONG* read)
{
    FILE* file = reinterpret_cast<FILE*>(cookie);
    const size_t count = requested > 0 ? std::fread(buffer, 1, static_cast<size_t>(requested), file) : 0;
    *read = static_cast<LONG>(count);
    return 0;
}

// A plain-text licence, decoded as the setup's other text files are (UTF-8
// or UTF-16, with or without a byte-order mark), handed to the control as
// UTF-16 piece by piece.
struct TextCursor
{
    const wchar_t* next;
    const wchar_t* end;
};

DWORD CALLBACK ReadFromText(DWORD_PTR cookie, LPBYTE buffer, LONG requested, LONG* read)
{
    auto* cursor = reinterpret_cast<TextCursor*>(cookie);
    const size_t left = static_cast<size_t>(cursor->end - cursor->next);
    const size_t count = requested > 0 ? std::min(left, static_cast<size_t>(requested) / sizeof(wchar_t)) : 0;
    std::memcpy(buffer, cursor->next, count * sizeof(wchar_t));
    cursor->next += count;
    *read = static_cast<LONG>(count * sizeof(wchar_t));
    return 0;
}

std::vector<std::uint8_t> ReadAll(FILE* file)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[16384];
    for (size_t count; (count = std::fread(piece, 1, sizeof piece, file)) > 0;)
        bytes.insert(bytes.end(), piece, piece + count);
    return bytes;
}

// A read-only rich edit keeps the Tab key to itself. The dialog manager asks
// it with WM_GETDLGCODE which keys it wants; when it is asked about the
// release of Tab, the focus moves on to the owner's next control.
LRESULT CALLBACK TabFilter(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_NCDESTROY)
        ::RemoveWindowSubclass(window, &TabFilter, kTabFilterId);
    if (message != WM_GETDLGCODE)
        return ::DefSubclassProc(window, message, wParam, lParam);

    ::DefSubclassProc(window, message, wParam, lParam); // the control's own answer is not used
    const auto* asked = reinterpret_cast<const MSG*>(lParam);
    if (asked && asked->message == WM_KEYUP && asked->wParam == VK_TAB)
    {
        const HWND next = ::GetNextDlgTabItem(::GetParent(window), window, FALSE);
        if (next && next != window)
            ::SetFocus(next);
    }
    return DLGC_WANTARROWS | DLGC_HASSETSEL;
}
} // namespace

CRichTextView::CRichTextView() = default;

CRichTextView::~CRichTextView() { DestroyControl(); }

void CRichTextView::DestroyControl()
{
    // The window's procedure lives in the library: the window goes first.
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    m_library.reset();
}

bool CRichTextView::Create(CWindow* parent, const RECT& rect, int controlId, HINSTANCE instance)
{
    DestroyControl();
    m_library.reset(::LoadLibraryW(kLibrary));
    if (!m_library)
        return false;
    (void)instance;
    m_hwnd = Placement::Create(WS_EX_NOPARENTNOTIFY, kClassName, L"", kStyle, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, parent ? parent->Handle() : nullptr,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), nullptr);
    if (!m_hwnd)
    {
        m_library.reset();
        return false;
    }
    ::SetWindowSubclass(m_hwnd, &TabFilter, kTabFilterId, 0);
    return true;
}

bool CRichTextView::LoadFile(const std::wstring& path, bool richText)
{
    if (!m_hwnd)
        return false;
    // Binary: text mode would end a UTF-16 text at the first 0x1A byte (the
    // low byte of characters such as U+041A) and join byte pairs that are no
    // line ends.
    CFile file(::_wfopen(path.c_str(), L"rb"));
    if (!file)
        return false;
    EDITSTREAM stream{};
    if (richText)
    {
        stream.dwCookie = reinterpret_cast<DWORD_PTR>(file.get());
        stream.pfnCallback = &ReadFromFile;
        ::SendMessageW(m_hwnd, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
        TakeThemeColours();
        return true;
    }
    const std::vector<std::uint8_t> bytes = ReadAll(file.get());
    const DecodedTextFile decoded = TextFileDecoder::Decode(bytes.data(), bytes.size());
    TextCursor cursor{decoded.text.data(), decoded.text.data() + decoded.text.size()};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&cursor);
    stream.pfnCallback = &ReadFromText;
    ::SendMessageW(m_hwnd, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
    TakeThemeColours();
    return true;
}

void CRichTextView::TakeThemeColours()
{
    if (!SkinColours::HighContrast())
        return;
    ::SendMessageW(m_hwnd, EM_SETBKGNDCOLOR, TRUE, 0); // the system's window colour
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR | CFM_BACKCOLOR;
    format.dwEffects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
    ::SendMessageW(m_hwnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

LRESULT CRichTextView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}
