/*
 * Checks the list box control and the row and scroll arithmetic under it. The ListGeometry test
 * calls the pure functions directly. The fixture tests build a real list window owned by a
 * recording window and drive it with sent key, mouse, scroll and focus messages. They then read
 * back the selection, the top row, the thumb, the visibility and the WM_COMMAND notes the owner
 * receives. Notes to the owner may be posted, so every check of them pumps the thread's queue
 * first. The skin and the list colours are process-wide state that is set before the list exists
 * and cleared after it.
 */
#include "controls/ListBox.h"

#include "base/AppMessages.h"
#include "controls/ListGeometry.h"
#include "controls/ScrollBar.h"
#include "tests/config/ConfigFixtures.h"
#include "tests/controls/MessageRecorder.h"
#include "tests/controls/TestSkin.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The two backgrounds match the configured selected and fly-by colours below; white is expected
// wherever the list paints no row background.
constexpr COLORREF kSelectedBackground = RGB(0, 0, 160);
constexpr COLORREF kHoveredBackground = RGB(0, 160, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// List colours that tell the selected and the hovered row apart.
struct ListConfiguration
{
    // Installs the parsed colours as the process-wide configuration for as long as the object
    // lives, and clears it again on destruction.
    ListConfiguration() { Ui::SetConfiguration(&read.config); }
    ~ListConfiguration() { Ui::SetConfiguration(nullptr); }
    ReadConfig read{L"[GENERAL]\nLISTTEXTCOLOR=10,10,10\nLISTSELECTEDTEXTCOLOR=250,250,250\n"
                    L"LISTSELECTEDBACKGROUNDCOLOR=0,0,160\nLISTFLYBYSELECTEDCOLOR=0,160,0\n"};
};

// A list whose client area is 148 by 108 pixels: 7 rows are shown.
std::vector<SolidImage> ListSkin()
{
    return {{759, 11, 32, RGB(40, 40, 40)}};
}

class ListBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_skin->Ready());
        KeepPointerAway();
        // Grows the wanted 148 by 108 client rectangle by the frame of a bordered popup, so the
        // window handed to Create ends up with exactly that client area.
        RECT window{0, 0, 148, 108};
        ::AdjustWindowRectEx(&window, WS_POPUP | WS_BORDER, FALSE, 0);
        ASSERT_TRUE(list.Create(owner.Handle(), RECT{100, 100, 100 + window.right - window.left,
                                                     100 + window.bottom - window.top},
                                AppCommand::ListRowSelected, Ui::Instance()));
        // Every later expectation about tops, pages and clamping assumes exactly seven rows shown.
        ASSERT_EQ(list.VisibleRows(), 7);
    }

    void AddRows(int count)
    {
        for (int i = 0; i < count; ++i)
            list.AddItem(L"row " + std::to_wstring(i), 100 + i);
    }
    // SendMessageW runs the list's window procedure before returning, so key and scroll effects
    // can be read straight after without pumping.
    void Key(WPARAM key) { ::SendMessageW(list.Handle(), WM_KEYDOWN, key, 0); }
    void Scroll(int code, int position = 0)
    {
        ::SendMessageW(list.Handle(), WM_VSCROLL, MAKEWPARAM(code, position), 0);
    }
    // Moves the thumb as a drag would, the list following its report.
    void DragThumbTo(int position)
    {
        // The bar reports the move to the list through the queue, hence the pump before the top
        // row is read.
        list.ScrollBar()->SetPosNotify(position, SB_THUMBPOSITION);
        PumpMessages();
    }
    // Selections the owner has been told of, by index of the row selected then.
    size_t SelectionNotes()
    {
        PumpMessages();
        size_t count = 0;
        for (const auto& message : owner.Of(WM_COMMAND))
        {
            // wParam packs the command id given to Create with notification code 1, and lParam
            // names the list, for every note.
            EXPECT_EQ(message.wParam, MAKEWPARAM(AppCommand::ListRowSelected, 1));
            EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(list.Handle()));
            ++count;
        }
        // Clears all recorded messages, ListFocusLost included, so each call counts only notes
        // that arrived since the last one.
        owner.messages.clear();
        return count;
    }

    // One skin for the whole suite: writing it takes a while.
    static void SetUpTestSuite() { s_skin = std::make_unique<CTestSkin>(ListSkin()); }
    static void TearDownTestSuite() { s_skin.reset(); }
    static inline std::unique_ptr<CTestSkin> s_skin;
    // Members are built in declaration order and destroyed in reverse, so the colours are
    // installed before the list is created and removed only after it is gone.
    ListConfiguration m_colours;
    // Records only selection commands and focus-loss notes; everything else the owner gets goes to
    // DefWindowProcW.
    CMessageRecorder owner{{WM_COMMAND, AppMessage::ListFocusLost}};
    CListBox list;
};
} // namespace

TEST(ListGeometry, RowsHitsAndScrolling)
{
    using namespace ListGeometry;
    // 106 is the smallest height tested that still gives 7 rows; 105 already drops to 6.
    EXPECT_EQ(VisibleRows(108), 7) << "15 * 7 + 3, the height the language dialog gives";
    EXPECT_EQ(VisibleRows(106), 7);
    EXPECT_EQ(VisibleRows(105), 6);
    EXPECT_EQ(VisibleRows(0), 0);

    const SIZE client{148, 108};
    // Rows are 15 pixels from the top: y 16 lies in row 1, y 104 in row 6, and y 105 is past the
    // seventh row.
    EXPECT_EQ(RowAt(POINT{10, 3}, client), 0);
    EXPECT_EQ(RowAt(POINT{10, 16}, client), 1) << "rows are counted as they are drawn, from the top";
    EXPECT_EQ(RowAt(POINT{10, 104}, client), 6);
    EXPECT_EQ(RowAt(POINT{2, 20}, client), -1) << "left of the inner rectangle";
    EXPECT_EQ(RowAt(POINT{10, 105}, client), -1) << "below it";

    // Each case has 10 rows with 7 shown, so the top can range from 0 to 3. Page down from 2 gives
    // 2 + 7, clamped to 3. Thumb tracking to 9 clamps to 3 as well, and an unhandled code keeps
    // the old top.
    struct Scroll
    {
        const char* what;
        int code, thumb, top, expected;
    } scrolls[] = {
        {"page down from 2 of 10 rows, 7 shown", SB_PAGEDOWN, 0, 2, 3},
        {"page down from 0", SB_PAGEDOWN, 0, 0, 3},
        {"page up", SB_PAGEUP, 0, 2, 0},
        {"line up at the top", SB_LINEUP, 0, 0, 0},
        {"line down", SB_LINEDOWN, 0, 2, 3},
        {"line down at the end", SB_LINEDOWN, 0, 3, 3},
        {"to the top", SB_TOP, 0, 2, 0},
        {"to the bottom", SB_BOTTOM, 0, 0, 3},
        {"thumb position", SB_THUMBPOSITION, 2, 0, 2},
        {"thumb tracking past the end", SB_THUMBTRACK, 9, 0, 3},
        {"an unknown code", SB_ENDSCROLL, 0, 2, 2},
    };
    for (const Scroll& scroll : scrolls)
        EXPECT_EQ(TopAfterScroll(scroll.code, scroll.thumb, scroll.top, 7, 10), scroll.expected) << scroll.what;

    // The arguments are row, top and rows shown. Row 7 under top 0 needs top 7 - 7 + 1 = 1; row 1
    // above top 3 becomes the top; row 5 inside 3..9 keeps 3.
    EXPECT_EQ(TopShowing(7, 0, 7), 1) << "one below the last shown";
    EXPECT_EQ(TopShowing(1, 3, 7), 1) << "above the first shown";
    EXPECT_EQ(TopShowing(5, 3, 7), 3) << "already shown";
}

TEST_F(ListBoxTest, TheScrollBarShowsOnlyWhenTheRowsDoNotFit)
{
    // Seven rows fill the seven places exactly, so no bar is needed.
    AddRows(7);
    EXPECT_FALSE(list.ScrollBarShown());
    AddRows(3);
    ASSERT_TRUE(list.ScrollBarShown());
    const CScrollBar& bar = *list.ScrollBar();
    EXPECT_EQ(bar.Minimum(), 0);
    // With 10 rows and 7 shown the bar's range is the highest top, 3, with a page of 7.
    EXPECT_EQ(bar.Maximum(), 3);
    EXPECT_EQ(bar.PageStep(), 7);
    RECT barRect{};
    ::GetWindowRect(bar.Handle(), &barRect);
    EXPECT_EQ(barRect.right - barRect.left, CListBox::kScrollBarWidth);
    EXPECT_EQ(barRect.bottom - barRect.top, 108);

    // Taller: all ten rows fit and the bar goes; it follows the new height.
    RECT window{};
    ::GetWindowRect(list.Handle(), &window);
    ::SetWindowPos(list.Handle(), nullptr, 0, 0, window.right - window.left, window.bottom - window.top + 60,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Sixty pixels more gives a client height of 168, where all ten rows fit.
    EXPECT_FALSE(list.ScrollBarShown());
    ::GetWindowRect(bar.Handle(), &barRect);
    // The hidden bar is still resized to the new client height.
    EXPECT_EQ(barRect.bottom - barRect.top, 168);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndScrollItIntoView)
{
    AddRows(10);
    // Row 6 is already shown under top 0, so nothing scrolls, yet the owner is still told once.
    list.SetSelection(6);
    EXPECT_EQ(list.TopIndex(), 0);
    EXPECT_EQ(SelectionNotes(), 1u);

    Key(VK_DOWN);
    EXPECT_EQ(list.SelectedIndex(), 7);
    EXPECT_EQ(list.TopIndex(), 1) << "row 7 is brought into view";
    EXPECT_EQ(list.ScrollBar()->GetPos(), 1) << "the thumb follows";
    EXPECT_EQ(SelectionNotes(), 1u);

    // Selecting 9 scrolls the top to 3; selecting 3 then keeps top 3, because 3..9 are shown;
    // moving up to 2 makes 2 the top.
    list.SetSelection(9);
    Key(VK_DOWN);
    EXPECT_EQ(list.SelectedIndex(), 9) << "no row below the last";
    list.SetSelection(3);
    EXPECT_EQ(list.TopIndex(), 3);
    Key(VK_UP);
    EXPECT_EQ(list.SelectedIndex(), 2);
    EXPECT_EQ(list.TopIndex(), 2);
    list.SetSelection(12);
    EXPECT_EQ(list.SelectedIndex(), 2) << "an index outside the rows is ignored";
    // Drops the notes of the selections above, so the Enter check counts only its own.
    SelectionNotes();

    ::ShowWindow(list.Handle(), SW_SHOWNA);
    Key(VK_RETURN);
    EXPECT_FALSE(::IsWindowVisible(list.Handle())) << "Enter closes the list";
    EXPECT_EQ(SelectionNotes(), 1u) << "and selects the row again";
    std::wstring text;
    DWORD data = 0;
    // GetSelection returns the index and fills in the text and data that AddItem was given, here
    // 100 + 2.
    EXPECT_EQ(list.GetSelection(text, data), 2);
    EXPECT_EQ(text, L"row 2");
    EXPECT_EQ(data, 102u);
}

TEST_F(ListBoxTest, ScrollCodesMoveTheFirstRowShown)
{
    AddRows(10);
    struct Step
    {
        int code, thumb, top;
    } steps[] = {{SB_THUMBPOSITION, 2, 2}, {SB_PAGEDOWN, 0, 3}, {SB_LINEUP, 0, 2}, {SB_PAGEUP, 0, 0},
                 {SB_BOTTOM, 0, 3},        {SB_TOP, 0, 0},      {SB_THUMBTRACK, 9, 3}};
    // Steps run in order, each starting from the top the previous one left.
    for (const Step& step : steps)
    {
        Scroll(step.code, step.thumb);
        EXPECT_EQ(list.TopIndex(), step.top) << "code " << step.code;
    }
    // From top 3 a page up reaches 0, and the thumb is moved to match.
    Scroll(SB_PAGEUP);
    EXPECT_EQ(list.ScrollBar()->GetPos(), 0) << "steps asked of the list move the thumb too";
}

TEST_F(ListBoxTest, ClicksSelectTheRowUnderTheMouseAndClose)
{
    AddRows(10);
    // With top 1, the row shown at place k is index k + 1, so y 35 (third place, 30..44) selects
    // index 3.
    DragThumbTo(1);
    ASSERT_EQ(list.TopIndex(), 1);
    struct Click
    {
        const char* what;
        int x, y;
        int selected;
        size_t notes;
    } clicks[] = {
        {"third row shown", 20, 2 * 15 + 5, 3, 1},
        {"first row shown", 20, 4, 1, 1},
        {"left of the rows", 1, 20, 1, 0},
    };
    // The list is shown again before each click, because every click hides it, even one left of
    // the rows that selects nothing and sends no note.
    for (const Click& click : clicks)
    {
        SCOPED_TRACE(click.what);
        ::ShowWindow(list.Handle(), SW_SHOWNA);
        ::SendMessageW(list.Handle(), WM_LBUTTONUP, 0, PointParam(click.x, click.y));
        EXPECT_EQ(list.SelectedIndex(), click.selected);
        EXPECT_FALSE(::IsWindowVisible(list.Handle()));
        EXPECT_EQ(SelectionNotes(), click.notes);
    }
}

TEST_F(ListBoxTest, HoverFollowsTheMouseOverRowsOnly)
{
    AddRows(3);
    struct Move
    {
        int x, y;
        int hovered;
    } moves[] = {{20, 20, 1}, {20, 40, 2}, {20, 50, -1} /* below the last row */, {1, 20, -1}};
    for (const Move& move : moves)
    {
        ::SendMessageW(list.Handle(), WM_MOUSEMOVE, 0, PointParam(move.x, move.y));
        EXPECT_EQ(list.HoveredIndex(), move.hovered) << move.x << "," << move.y;
    }
    ::SendMessageW(list.Handle(), WM_MOUSEMOVE, 0, PointParam(20, 5));
    ::SendMessageW(list.Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(list.HoveredIndex(), -1);
}

TEST_F(ListBoxTest, PaintsTheSelectedAndTheHoveredRow)
{
    AddRows(10);
    // Row 2 is selected and the pointer is over row 4 (y 67 lies in 60..74).
    list.SetSelection(2);
    ::SendMessageW(list.Handle(), WM_MOUSEMOVE, 0, PointParam(20, 4 * 15 + 7));
    CPaintTarget target(148, 108);
    list.Paint(target.Dc());
    // x 7 is just inside rows that start at 6, and y is one pixel into each row's band.
    EXPECT_EQ(target.At(7, 2 * 15 + 1), kSelectedBackground);
    EXPECT_EQ(target.At(7, 4 * 15 + 1), kHoveredBackground);
    EXPECT_EQ(target.At(7, 1 * 15 + 1), kWhite);
    EXPECT_EQ(target.At(3, 2 * 15 + 1), kWhite) << "rows start 6 pixels in";
    EXPECT_EQ(target.At(140, 2 * 15 + 1), kWhite) << "the scroll bar's strip is left alone";

    ::SendMessageW(list.Handle(), WM_MOUSEMOVE, 0, PointParam(20, 2 * 15 + 7));
    list.Paint(target.Dc());
    EXPECT_EQ(target.At(7, 2 * 15 + 1), kHoveredBackground) << "hover wins over selection";
}

TEST_F(ListBoxTest, LosingTheFocusHidesTheListAndTellsTheOwner)
{
    AddRows(2);
    ::ShowWindow(list.Handle(), SW_SHOWNA);
    ::SendMessageW(list.Handle(), WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(list.Handle()));
    PumpMessages();
    ASSERT_EQ(owner.Of(AppMessage::ListFocusLost).size(), 1u);
}
