/*
 * Checks the rich-text view in four respects. It must be a read-only, multi-line rich edit child
 * of its owner, and LoadFile must read RTF as RTF and plain text as UTF-8 or UTF-16. A failed load
 * must leave the shown text alone, and a released Tab must move the focus on through
 * WM_GETDLGCODE. The fixture creates one view in a CTestOwner and writes test files into a
 * temporary folder. Helpers read the shown text and character heights back through rich edit
 * messages.
 */
#include "controls/RichTextView.h"

#include "controls/StaticText.h"
#include "tests/controls/TestSkin.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <richedit.h>

#include <memory>
#include <string>

namespace
{
constexpr int kViewId = 640;

// Little-endian UTF-16 without a byte-order mark: the low byte of each character comes first, so
// L"A" gives the bytes 0x41, 0x00.
std::string Utf16Bytes(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t c : text)
    {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// The shown text with the control's paragraph ends as "\n".
std::wstring ShownText(HWND view)
{
    // Codepage 1200 is UTF-16, so the length comes back in UTF-16 characters.
    GETTEXTLENGTHEX lengthQuery{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LRESULT length = ::SendMessageW(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthQuery), 0);
    // One character more for the terminating null that EM_GETTEXTEX writes; cb gives the buffer
    // size in bytes.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GETTEXTEX query{};
    query.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    query.flags = GT_DEFAULT;
    query.codepage = 1200;
    ::SendMessageW(view, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&query), reinterpret_cast<LPARAM>(&text[0]));
    // Cuts the string at the first null, dropping any part of the buffer that was not written.
    text.resize(std::wcslen(text.c_str()));
    // The control ends paragraphs with "\r"; turning each into "\n" lets expected texts use "\n".
    for (wchar_t& c : text)
        if (c == L'\r')
            c = L'\n';
    return text;
}

// The character height (in twips) of a piece of the text.
LONG HeightAt(HWND view, LONG first, LONG last)
{
    // Moves the selection as a side effect; the height is the yHeight of the selection's format.
    CHARRANGE range{first, last};
    ::SendMessageW(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    ::SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format.yHeight;
}

class RichTextViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(owner.Handle(), nullptr);
        ASSERT_TRUE(view.Create(&owner, RECT{10, 10, 310, 150}, kViewId, Ui::Instance()));
    }
    std::wstring Write(const std::wstring& name, const std::string& bytes)
    {
        // A second write to the same name replaces the file, which the loops below rely on.
        const std::wstring path = folder / name;
        TestFiles::WriteBytes(path, bytes);
        return path;
    }

    TestFiles::CTempFolder folder;
    CTestOwner owner;
    CRichTextView view;
};
} // namespace

TEST_F(RichTextViewTest, IsAReadOnlyMultiLineRichEditOfItsOwner)
{
    wchar_t className[32] = {};
    ::GetClassNameW(view.Handle(), className, 32);
    EXPECT_STREQ(className, L"RichEdit20W");
    EXPECT_EQ(::GetParent(view.Handle()), owner.Handle());
    EXPECT_EQ(::GetDlgCtrlID(view.Handle()), kViewId);
    const LONG_PTR style = ::GetWindowLongPtrW(view.Handle(), GWL_STYLE);
    for (LONG_PTR bit : {LONG_PTR(WS_TABSTOP), LONG_PTR(ES_READONLY), LONG_PTR(ES_MULTILINE)})
        EXPECT_TRUE(style & bit) << std::hex << bit;
    RECT place{};
    ::GetWindowRect(view.Handle(), &place);
    ::MapWindowPoints(nullptr, owner.Handle(), reinterpret_cast<POINT*>(&place), 2);
    // The window rectangle's two corners were mapped into the owner's client coordinates, so they
    // match the rectangle given to Create.
    EXPECT_EQ(place.left, 10);
    EXPECT_EQ(place.right, 310);

    // Typing changes nothing.
    ::SetFocus(view.Handle());
    ::SendMessageW(view.Handle(), WM_CHAR, L'x', 0);
    // The view is read-only, so the typed character is not inserted.
    EXPECT_EQ(ShownText(view.Handle()), L"");

    // A text longer than the view gets the vertical scroll bar.
    EXPECT_FALSE(::GetWindowLongPtrW(view.Handle(), GWL_STYLE) & WS_VSCROLL) << "nothing to scroll yet";
    std::wstring lines;
    // A hundred lines overflow the 140-pixel-high view; they are loaded as UTF-16 plain text.
    for (int i = 0; i < 100; ++i)
        lines += L"clause " + std::to_wstring(i) + L"\r\n";
    ASSERT_TRUE(view.LoadFile(Write(L"long.txt", Utf16Bytes(lines)), false));
    EXPECT_TRUE(::GetWindowLongPtrW(view.Handle(), GWL_STYLE) & WS_VSCROLL);
}

TEST_F(RichTextViewTest, LoadsRtfAsRtfAndPlainTextAsUtf8OrUtf16)
{
    // \fs48 sets "Big" in 24-point type, since RTF font sizes are in half points, larger than the
    // rest of the text.
    const std::string rtf = "{\\rtf1\\ansi{\\fs48 Big} licence\\par second line}";
    struct Case
    {
        const char* what;
        std::string bytes;
        bool richText;
        std::wstring shown;
        bool formatted; // the first word larger than the next
    } cases[] = {
        {"RTF read as RTF", rtf, true, L"Big licence\nsecond line", true},
        // U+041A has 0x1A, the old end-of-file mark, as its low byte.
        {"UTF-16 plain text", Utf16Bytes(L"\x041A\x0430\x043A licence\r\nline two"), false,
         L"\x041A\x0430\x043A licence\nline two", false},
        {"UTF-16 plain text with a byte-order mark", "\xFF\xFE" + Utf16Bytes(L"licence"), false, L"licence", false},
        {"RTF source read as plain text", Utf16Bytes(L"{\\rtf1 {\\b x}}"), false, L"{\\rtf1 {\\b x}}", false},
        // Plain-text licences may be UTF-8 as the setup's other texts may.
        {"UTF-8 plain text", "\xD0\x9A\xD0\xB0 licence\r\nline two", false, L"\x041A\x0430 licence\nline two", false},
        {"UTF-8 plain text with a byte-order mark", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e", false, L"Gr\x00FC\x00DF" L"e", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh view: a plain text takes on the format the view had.
        CRichTextView fresh;
        ASSERT_TRUE(fresh.Create(&owner, RECT{10, 10, 310, 150}, kViewId + 1, Ui::Instance()));
        // Each fresh view uses id kViewId + 1 beside the fixture's view, and each case rewrites
        // licence.txt.
        EXPECT_TRUE(fresh.LoadFile(Write(L"licence.txt", c.bytes), c.richText));
        std::wstring shown = ShownText(fresh.Handle());
        while (!shown.empty() && shown.back() == L'\n')
            shown.pop_back(); // the control's closing paragraph end
        EXPECT_EQ(shown, c.shown);
        // Compares "Big" (characters 0 to 3) with "licence" (4 to 11); a plain text has one format
        // throughout, so there the first is not larger.
        EXPECT_EQ(HeightAt(fresh.Handle(), 0, 3) > HeightAt(fresh.Handle(), 4, 11), c.formatted);
    }
}

TEST_F(RichTextViewTest, AMissingFileLeavesTheTextAlone)
{
    ASSERT_TRUE(view.LoadFile(Write(L"licence.rtf", "{\\rtf1 kept}"), true));
    // The failed load returns false and the text of the earlier load stays shown.
    EXPECT_FALSE(view.LoadFile(folder / L"missing.rtf", true));
    EXPECT_EQ(ShownText(view.Handle()).substr(0, 4), L"kept");

    CRichTextView notCreated;
    EXPECT_FALSE(notCreated.LoadFile(folder / L"licence.rtf", true)) << "no control to load into";
}

// The dialog manager asks the control which keys it wants for every key
// message; a released Tab moves the focus on, a pressed one does not.
TEST_F(RichTextViewTest, ReleasedTabMovesTheFocusToTheNextControl)
{
    CStaticText next(L"after the licence");
    ASSERT_TRUE(next.Create(owner.Handle(), RECT{10, 160, 200, 180}, 650, Ui::Instance()));
    struct Case
    {
        const char* what;
        UINT message;
        WPARAM key;
        bool moves;
    } cases[] = {
        {"Tab pressed", WM_KEYDOWN, VK_TAB, false},
        {"Tab released", WM_KEYUP, VK_TAB, true},
        {"another key released", WM_KEYUP, VK_DOWN, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::SetFocus(view.Handle());
        ASSERT_EQ(::GetFocus(), view.Handle());
        // The MSG passed in lParam tells the view which key message the dialog manager is asking
        // about.
        MSG asked{view.Handle(), c.message, c.key, 0, 0, {0, 0}};
        const LRESULT wanted =
            ::SendMessageW(view.Handle(), WM_GETDLGCODE, c.key, reinterpret_cast<LPARAM>(&asked));
        // The answer never includes DLGC_WANTTAB, so Tab is left to the dialog manager; only the
        // released Tab moves the focus on to the static text.
        EXPECT_EQ(wanted, DLGC_WANTARROWS | DLGC_HASSETSEL);
        EXPECT_EQ(::GetFocus(), c.moves ? next.Handle() : view.Handle());
    }

    // Pressed Tab handed to the control itself does nothing either.
    ::SetFocus(view.Handle());
    ::SendMessageW(view.Handle(), WM_KEYDOWN, VK_TAB, 0);
    ::SendMessageW(view.Handle(), WM_CHAR, L'\t', 0);
    EXPECT_EQ(::GetFocus(), view.Handle());
    // Neither the key nor the character moves the focus or inserts a tab into the read-only text.
    EXPECT_EQ(ShownText(view.Handle()), L"");
}

TEST_F(RichTextViewTest, TwoViewsEachFilterTheirOwnTabAndGoWithTheirObjects)
{
    auto second = std::make_unique<CRichTextView>();
    ASSERT_TRUE(second->Create(&owner, RECT{10, 160, 310, 190}, kViewId + 1, Ui::Instance()));
    const HWND secondWindow = second->Handle();

    // Each view acts only on a MSG naming its own window, as hwnd is switched below.
    MSG released{secondWindow, WM_KEYUP, VK_TAB, 0, 0, {0, 0}};
    ::SetFocus(secondWindow);
    ::SendMessageW(secondWindow, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&released));
    EXPECT_EQ(::GetFocus(), view.Handle()) << "from the last tab stop round to the first";

    released.hwnd = view.Handle();
    ::SendMessageW(view.Handle(), WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&released));
    EXPECT_EQ(::GetFocus(), secondWindow);

    // Destroying the object also destroys its window; the first view must still load text
    // afterwards.
    second.reset();
    EXPECT_FALSE(::IsWindow(secondWindow));
    EXPECT_TRUE(view.LoadFile(Write(L"still.rtf", "{\\rtf1 still works}"), true)) << "the first view is unharmed";
    EXPECT_EQ(ShownText(view.Handle()).substr(0, 11), L"still works");
}
