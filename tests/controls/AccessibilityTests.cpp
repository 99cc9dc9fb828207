// What a screen reader learns of the setup's controls through their
// accessible objects (asked as assistive technology asks, through
// AccessibleObjectFromWindow), the spoken form of labels, and the order the
// Tab key visits controls in.
#include "controls/ListBox.h"
#include "controls/Progressbar.h"
#include "controls/RadioButton.h"
#include "tests/controls/TestSkin.h"
#include "window/AccessibleFacts.h"
#include "window/TabOrder.h"

#include <gtest/gtest.h>
#include <oleacc.h>

#include <string>
#include <vector>

namespace
{
// Builds the Accessibility suite's shared skin: ten solid blue 20x20 images, one under each listed
// id.
std::vector<SolidImage> RadioFaces()
{
    std::vector<SolidImage> images;
    for (long id : {930L, 932L, 934L, 936L, 937L, 938L, 940L, 942L, 944L, 945L})
        images.push_back({id, 20, 20, RGB(0, 0, 200)});
    return images;
}

// Returns a VT_I4 variant holding CHILDID_SELF, which addresses the accessible object itself. Ask
// overwrites lVal with a row number to reach one child of a list instead.
VARIANT Self()
{
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// What the window's accessible object answers, as a screen reader asks.
struct Answers
{
    // Stays E_FAIL only if the object was never asked for; otherwise it holds whatever
    // AccessibleObjectFromWindow returned.
    HRESULT found = E_FAIL;
    // Stays -1 when get_accRole fails or returns something other than VT_I4. For example, a list
    // asked for a row past its last one leaves -1 here.
    long role = -1;
    long state = -1;
    std::wstring name;
    std::wstring value;
};

// Copies the BSTR by its stored length and then frees it, so the caller owns nothing afterwards. A
// null BSTR gives an empty string.
std::wstring TakeText(BSTR text)
{
    std::wstring taken = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    ::SysFreeString(text);
    return taken;
}

// Fetches the client object the way assistive technology does, then asks it for role, state, name
// and value of one child. Any call that fails keeps that field's default, -1 or empty, which the
// tests compare against. The object is released before returning.
Answers Ask(HWND window, long item = CHILDID_SELF)
{
    Answers answers;
    IAccessible* object = nullptr;
    answers.found = ::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                 reinterpret_cast<void**>(&object));
    // Without an object nothing more can be asked, so only the failed HRESULT reaches the caller.
    if (FAILED(answers.found) || !object)
        return answers;
    VARIANT child = Self();
    child.lVal = item;
    VARIANT number;
    ::VariantInit(&number);
    if (SUCCEEDED(object->get_accRole(child, &number)) && number.vt == VT_I4)
        answers.role = number.lVal;
    ::VariantInit(&number);
    if (SUCCEEDED(object->get_accState(child, &number)) && number.vt == VT_I4)
        answers.state = number.lVal;
    BSTR text = nullptr;
    if (SUCCEEDED(object->get_accName(child, &text)))
        answers.name = TakeText(text);
    // Cleared so that the out parameter no longer points at the name string TakeText has already
    // freed.
    text = nullptr;
    if (SUCCEEDED(object->get_accValue(child, &text)))
        answers.value = TakeText(text);
    object->Release();
    return answers;
}

// All tests share one skin built from RadioFaces and one owner window, s_window. SetUp stops each
// test at once if the skin failed to load.
class Accessibility : public CSharedSkinSuite<RadioFaces>
{
protected:
    void SetUp() override { ASSERT_TRUE(s_skin->Ready()); }
};
} // namespace

// Spoken drops each single & and turns && into one &. Shortcut gives "Alt+" and the upper-case
// letter after a single &, or nothing when no letter follows it. For example, "Save && &quit" is
// spoken as "Save & quit" with shortcut "Alt+Q", while "& spaced" has a space after the mark, so
// it gets no shortcut.
TEST(AccessibleText, LabelsAreSpokenWithoutTheirMnemonicMarks)
{
    struct Case
    {
        const wchar_t* label;
        const wchar_t* spoken;
        const wchar_t* shortcut;
    };
    const Case cases[] = {
        {L"&Next", L"Next", L"Alt+N"},         {L"Re&pair", L"Repair", L"Alt+P"},
        {L"Terms && conditions", L"Terms & conditions", L""},
        {L"Save && &quit", L"Save & quit", L"Alt+Q"}, {L"Trailing &", L"Trailing ", L""},
        {L"& spaced", L" spaced", L""},         {L"", L"", L""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AccessibleText::Spoken(c.label), c.spoken) << "label " << testing::PrintToString(c.label);
        EXPECT_EQ(AccessibleText::Shortcut(c.label), c.shortcut) << "label " << testing::PrintToString(c.label);
    }
}

// ReadingOrder returns indices into places in Tab order: line by line from the top, left to right
// within a line, regardless of the order the controls were made. In the second case the three
// pieces overlapping around y 240 form one line and are ordered by their left edges 40, 100 and
// 150, giving 0, 2, 1.
TEST(TabOrder, ControlsAreVisitedLineByLineAlongEachLine)
{
    struct Case
    {
        const char* what;
        std::vector<RECT> places;
        std::vector<size_t> order;
    };
    const Case cases[] = {
        {"the button band made first comes last",
         {{400, 550, 480, 580}, {500, 550, 580, 580}, {40, 100, 300, 101}, {40, 140, 300, 141}},
         {2, 3, 0, 1}},
        {"pieces of a line of text, centred on it, and a control not yet sized",
         {{40, 230, 60, 250}, {150, 235, 200, 236}, {100, 233, 148, 247}, {40, 270, 300, 290}},
         {0, 2, 1, 3}},
        {"caption buttons on the top line, left to right",
         {{770, 0, 790, 20}, {745, 0, 765, 20}, {40, 90, 600, 91}},
         {1, 0, 2}},
        {"a tall control does not swallow the line below its middle",
         {{40, 100, 140, 200}, {200, 120, 300, 140}, {40, 210, 140, 230}},
         {0, 1, 2}},
        {"nothing to order", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabOrder::ReadingOrder(c.places), c.order) << c.what;
}

TEST_F(Accessibility, ControlsSayWhatTheyAreAndHowTheyStand)
{
    CRadioButton accept(s_window.get(), 666);
    accept.Create(s_window.get(), RECT{10, 10, 200, 11}, 666, Ui::Instance(), L"");
    accept.SetLabel(L"I &accept");
    // The test expects this accessible name to be what get_accName reports, rather than the label
    // set just before.
    accept.SetAccessibleName(L"I accept the licence terms");
    Answers radio = Ask(accept.Handle());
    ASSERT_EQ(radio.found, S_OK);
    EXPECT_EQ(radio.role, ROLE_SYSTEM_RADIOBUTTON);
    EXPECT_EQ(radio.name, L"I accept the licence terms") << "the whole sentence, not the label's first words";
    // The state bits follow the control: Checked appears only after Select, and Unavailable
    // appears after the window is disabled with the plain Win32 call.
    EXPECT_FALSE(radio.state & STATE_SYSTEM_CHECKED);
    accept.Select();
    EXPECT_TRUE(Ask(accept.Handle()).state & STATE_SYSTEM_CHECKED);
    ::EnableWindow(accept.Handle(), FALSE);
    EXPECT_TRUE(Ask(accept.Handle()).state & STATE_SYSTEM_UNAVAILABLE);

    CProgressbar bar(s_window.get(), 7);
    bar.SetAccessibleName(L"Varda Orbilink 2.1");
    bar.SetRange(1000, false);
    bar.SetPos(427);
    const Answers progress = Ask(bar.Handle());
    EXPECT_EQ(progress.role, ROLE_SYSTEM_PROGRESSBAR);
    EXPECT_EQ(progress.name, L"Varda Orbilink 2.1");
    // A range of 1000 with position 427 is 42.7 percent, which is reported as "42%": the fraction
    // is dropped, not rounded up.
    EXPECT_EQ(progress.value, L"42%");
}

// Child ids count rows from 1, while SetSelection counts from 0. So child 2 is "Deutsch", which
// SetSelection(1) selected. Child 4 is past the three rows, so no role comes back and Ask leaves
// -1.
TEST_F(Accessibility, ListRowsAreItemsWithTheSelectionMarked)
{
    CListBox list;
    ASSERT_TRUE(list.Create(s_window->Handle(), RECT{10, 40, 210, 140}, 5, Ui::Instance()));
    for (const wchar_t* row : {L"English", L"Deutsch", L"العربية"})
        list.AddItem(row, 0);
    list.SetSelection(1);
    EXPECT_EQ(Ask(list.Handle()).role, ROLE_SYSTEM_LIST);
    const Answers second = Ask(list.Handle(), 2);
    EXPECT_EQ(second.role, ROLE_SYSTEM_LISTITEM);
    EXPECT_EQ(second.name, L"Deutsch");
    EXPECT_TRUE(second.state & STATE_SYSTEM_SELECTED);
    EXPECT_FALSE(Ask(list.Handle(), 3).state & STATE_SYSTEM_SELECTED);
    EXPECT_EQ(Ask(list.Handle(), 3).name, L"العربية");
    EXPECT_EQ(Ask(list.Handle(), 4).role, -1) << "no fourth row";
}

// An IAccessible obtained while its window lived stays a valid COM reference after DestroyWindow.
// Calls on it then return RPC_E_DISCONNECTED and leave the out BSTR null, and the reference still
// has to be released.
TEST_F(Accessibility, AnObjectOutlivingItsWindowAnswersDisconnected)
{
    IAccessible* object = nullptr;
    {
        CRadioButton gone(s_window.get(), 667);
        gone.Create(s_window.get(), RECT{10, 10, 200, 11}, 667, Ui::Instance(), L"");
        ASSERT_EQ(::AccessibleObjectFromWindow(gone.Handle(), static_cast<DWORD>(OBJID_CLIENT),
                                               __uuidof(IAccessible), reinterpret_cast<void**>(&object)),
                  S_OK);
        ::DestroyWindow(gone.Handle());
    }
    ASSERT_NE(object, nullptr);
    BSTR name = nullptr;
    EXPECT_EQ(object->get_accName(Self(), &name), RPC_E_DISCONNECTED);
    EXPECT_EQ(name, nullptr);
    object->Release();
}
