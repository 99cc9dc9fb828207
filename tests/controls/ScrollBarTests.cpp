/*
 * Tests the skinned vertical scroll bar by driving it through its own methods, scroll-bar messages
 * and synthetic mouse messages. Each test checks the WM_VSCROLL notifications that reach a
 * recorder window and the pixels the bar paints. Fixture tests share one skin built by ScrollSkin
 * and one owner window, and each creates a fresh 11 by 200 bar. Helpers pump messages before
 * reading notifications so posted ones are seen. They also paint into an offscreen target to
 * sample one pixel column. Capture and the theme are released or restored so every test starts
 * alike.
 */
#include "controls/ScrollBar.h"

#include "tests/controls/MessageRecorder.h"
#include "tests/controls/TestSkin.h"

#include <gtest/gtest.h>

#include <memory>

#include <functional>

namespace
{
constexpr COLORREF kTrack = RGB(40, 40, 40);
constexpr COLORREF kUp[] = {RGB(200, 0, 0), RGB(210, 0, 0), RGB(220, 0, 0)};
constexpr COLORREF kDown[] = {RGB(0, 0, 200), RGB(0, 0, 210), RGB(0, 0, 220)};
// Top, grip, filling, bottom of the white, blue and grey thumbs.
constexpr COLORREF kWhite[] = {RGB(250, 250, 1), RGB(250, 250, 2), RGB(250, 250, 3), RGB(250, 250, 4)};
constexpr COLORREF kBlue[] = {RGB(0, 100, 1), RGB(0, 100, 2), RGB(0, 100, 3), RGB(0, 100, 4)};
constexpr COLORREF kGrey[] = {RGB(90, 90, 1), RGB(90, 90, 2), RGB(90, 90, 3), RGB(90, 90, 4)};
constexpr int kHeight = 200;

// Builds the shared skin from solid-colour images: one track, an up and a down arrow in three
// looks each, and three thumb sets of top cap, grip, filling and bottom cap. The arrows are 10
// high, which matches the thumb expectations starting at y 10 and ending 10 short of 200. The
// thumb pieces are 5, 7, 2 and 5 high, so the smallest thumb is 5 + 2 + 5 = 12 pixels.
std::vector<SolidImage> ScrollSkin()
{
    std::vector<SolidImage> images = {{759, 11, 32, kTrack}};
    for (int look = 0; look < 3; ++look)
    {
        images.push_back({976 + 2 * look, 11, 10, kUp[look]});
        images.push_back({970 + 2 * look, 11, 10, kDown[look]});
    }
    const long tops[] = {785, 783, 784};
    const COLORREF* colours[] = {kWhite, kBlue, kGrey};
    // The sets pair with the normal, dragged and hovered looks, going by the colours the paint
    // test expects for each; every piece's id is taken from its set's top id.
    for (int set = 0; set < 3; ++set)
    {
        images.push_back({tops[set], 11, 5, colours[set][0]});
        images.push_back({tops[set] - 3, 11, 7, colours[set][1]});
        images.push_back({tops[set] - 6, 11, 2, colours[set][2]});
        images.push_back({tops[set] - 9, 11, 5, colours[set][3]});
    }
    return images;
}

// An 11 by 200 bar on the test owner that reports to a recorder.
class ScrollBarTest : public CSharedSkinSuite<ScrollSkin>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_skin->Ready());
        // Keeps the real pointer off the bar so a stray hover cannot change the looks the paint
        // tests expect.
        KeepPointerAway();
        ASSERT_TRUE(bar.Create(owner.Handle(), recorder.Handle(), RECT{0, 0, 11, kHeight}, 0xBABA, Ui::Instance()));
        // Pumps and then clears, so messages from creation are not taken for notifications of a
        // test's first step.
        PumpMessages();
        recorder.messages.clear();
    }
    // Releases any capture a failed drag or repeat left behind, so the next test's capture checks
    // start from none.
    void TearDown() override { ::ReleaseCapture(); }

    void Send(UINT message, WPARAM wParam, LPARAM lParam) { ::SendMessageW(bar.Handle(), message, wParam, lParam); }
    void Mouse(UINT message, int y) { Send(message, 0, PointParam(5, y)); }

    // The notifications posted so far, as (code, position) pairs.
    std::vector<std::pair<int, int>> Notifications()
    {
        PumpMessages();
        std::vector<std::pair<int, int>> seen;
        for (const auto& message : recorder.Of(WM_VSCROLL))
        {
            EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(bar.Handle()));
            // The position is read as a signed high word, so -25 comes back as -25 and not as
            // 65511.
            seen.emplace_back(LOWORD(message.wParam), static_cast<short>(HIWORD(message.wParam)));
        }
        recorder.messages.clear();
        return seen;
    }

    // Paints the bar afresh into an 11 by 200 bitmap and reads one column top to bottom, so index
    // y is the colour of row y.
    std::vector<COLORREF> Column(int x = 5)
    {
        CPaintTarget target(11, kHeight);
        bar.Paint(target.Dc());
        std::vector<COLORREF> column;
        for (int y = 0; y < kHeight; ++y)
            column.push_back(target.At(x, y));
        return column;
    }

    CTestOwner& owner = *s_window;
    CMessageRecorder recorder{{WM_VSCROLL}};
    // Declared last, the bar is destroyed before the recorder it reports to.
    CScrollBar bar;
};
} // namespace

// The steps act on one bar in order, so each starts from what the earlier ones left. SetRange and
// both messages notify with code 4, the value of SB_THUMBPOSITION, while SetPos only clamps and
// stays silent. An empty or reversed range gets a maximum one above its minimum. The position
// stays 10 when -50..50 is set because 10 already lies inside.
TEST_F(ScrollBarTest, RangeAndPositionAreClampedAndReported)
{
    using Notes = std::vector<std::pair<int, int>>;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int minimum, maximum, position;
        Notes notes;
    } steps[] = {
        {"an empty range gets one step", [this] { bar.SetRange(5, 5); }, 5, 6, 5, {{4, 5}}},
        {"a reversed range too", [this] { bar.SetRange(10, 3); }, 10, 11, 10, {{4, 10}}},
        {"a range around zero", [this] { bar.SetRange(-50, 50); }, -50, 50, 10, {{4, 10}}},
        {"past the maximum", [this] { bar.SetPos(150); }, -50, 50, 50, {}},
        {"below the minimum", [this] { bar.SetPos(-99); }, -50, 50, -50, {}},
        {"SBM_SETRANGE", [this] { Send(SBM_SETRANGE, 0, 100); }, 0, 100, 0, {{4, 0}}},
        {"SBM_SETPOS", [this] { Send(SBM_SETPOS, 40, TRUE); }, 0, 100, 40, {{4, 40}}},
        {"SetPosNotify with its code",
         [this] { bar.SetPosNotify(12, SB_THUMBTRACK); }, 0, 100, 12, {{SB_THUMBTRACK, 12}}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(bar.Minimum(), step.minimum);
        EXPECT_EQ(bar.Maximum(), step.maximum);
        EXPECT_EQ(bar.GetPos(), step.position);
        EXPECT_EQ(Notifications(), step.notes);
    }
}

// Each case sets range, page and position with one SBM_SETSCROLLINFO. The thumb height is 200 *
// page / (maximum + page), and its top moves over the track left between the arrows. At position
// 50 of 100 that top is 10 + 50 * 162 / 100 = 91. For page 7 of maximum 3 the height is 200 * 7 /
// 10 = 140, and the end position puts the top at 10 + 200 - 140 - 20 = 50.
TEST_F(ScrollBarTest, ThumbSizeFollowsPageAndSpanAndKeepsClearOfTheEnds)
{
    struct Case
    {
        const char* what;
        int maximum, page, position;
        RECT thumb;
    } cases[] = {
        // 200 * 10 / 110 = 18 high; it moves over 200 - 18 - 20 pixels.
        {"page 10 of 100, at the start", 100, 10, 0, {0, 10, 11, 28}},
        {"halfway", 100, 10, 50, {0, 91, 11, 109}},
        {"at the end it stops 10 pixels short", 100, 10, 100, {0, 172, 11, 190}},
        // The drop-down list's case: 10 rows, 7 shown.
        {"page 7 of 3", 3, 7, 3, {0, 50, 11, 190}},
        // 200 * 1 / 1001 would be 0: the thumb keeps its caps and one filling.
        {"a tiny page", 1000, 1, 0, {0, 10, 11, 22}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, c.maximum, static_cast<UINT>(c.page),
                        c.position, 0};
        Send(SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(bar.PageStep(), c.page);
        const RECT thumb = bar.ThumbRect();
        EXPECT_EQ(thumb.top, c.thumb.top);
        EXPECT_EQ(thumb.bottom, c.thumb.bottom);
        EXPECT_EQ(thumb.right, c.thumb.right);
    }
}

TEST_F(ScrollBarTest, PaintsTrackArrowsAndTheThumbOfItsLook)
{
    bar.SetPos(0); // thumb 10..28: top cap 10-14, grip 15-21 over the filling, bottom cap 23-27
    std::vector<COLORREF> column = Column();
    EXPECT_EQ(column[2], kUp[0]);
    EXPECT_EQ(column[197], kDown[0]);
    EXPECT_EQ(column[12], kWhite[0]);
    EXPECT_EQ(column[18], kWhite[1]);
    EXPECT_EQ(column[22], kWhite[2]);
    EXPECT_EQ(column[25], kWhite[3]);
    EXPECT_EQ(column[100], kTrack) << "the track is stretched over the whole bar";

    // Hovering the grip at y 18 brings the grey set in.
    Mouse(WM_MOUSEMOVE, 18);
    EXPECT_EQ(bar.CurrentThumbLook(), CScrollBar::ThumbHovered);
    EXPECT_EQ(::GetCapture(), bar.Handle()) << "held to see the mouse leave the thumb";
    EXPECT_EQ(Column()[12], kGrey[0]);
    Mouse(WM_LBUTTONDOWN, 18);
    EXPECT_EQ(Column()[18], kBlue[1]) << "dragged";
    Mouse(WM_LBUTTONUP, 18);
    // y 5 lies on the up arrow and off the thumb, so the hover ends, capture is freed and that
    // arrow takes its second look.
    Mouse(WM_MOUSEMOVE, 5);
    EXPECT_EQ(bar.CurrentThumbLook(), CScrollBar::ThumbNormal);
    EXPECT_EQ(::GetCapture(), nullptr);
    column = Column();
    EXPECT_EQ(column[12], kWhite[0]);
    EXPECT_EQ(column[2], kUp[1]) << "the hovered up arrow";
}

// The skin holds only one 1 by 1 image, so the bar has none of its pieces. The target is filled
// grey first, so the black and white seen afterwards must come from Paint.
TEST(ScrollBar, WithoutImagesDrawsABlackTrackAndAWhiteThumb)
{
    CTestSkin skin({{1, 1, 1, RGB(1, 2, 3)}});
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(owner.Handle(), owner.Handle(), RECT{0, 0, 11, 100}, 1, Ui::Instance()));
    // Without thumb pieces the thumb is as high as the bar, 10 pixels down.
    EXPECT_EQ(bar.ThumbRect().top, 10);
    CPaintTarget target(11, 100);
    const RECT all{0, 0, 11, 100};
    ::FillRect(target.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
    bar.Paint(target.Dc());
    EXPECT_EQ(target.At(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(target.At(5, 50), RGB(255, 255, 255));
}

// Every case starts at 50 with a line step of 3. The arrows move to 47 or 53, and the track above
// or below the 91..109 thumb pages by 10 to 40 or 60. After the earlier notifications are drained,
// the press and the release together leave exactly one notification: SB_THUMBPOSITION at the new
// position.
TEST_F(ScrollBarTest, ArrowsStepByLinesAndTheTrackByPages)
{
    bar.SetLineStep(3);
    struct Case
    {
        const char* what;
        int y;
        int position;
        int repeat;
        int upLook, downLook;
    } cases[] = {
        {"up arrow", 8, 47, CScrollBar::RepeatLineUp, CScrollBar::ArrowPressed, CScrollBar::ArrowNormal},
        {"down arrow", 192, 53, CScrollBar::RepeatLineDown, CScrollBar::ArrowNormal, CScrollBar::ArrowPressed},
        {"track below the thumb", 150, 60, CScrollBar::RepeatPageDown, 0, 0},
        {"track above the thumb", 40, 40, CScrollBar::RepeatPageUp, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bar.SetPos(50); // thumb 91..109
        Notifications();
        Mouse(WM_LBUTTONDOWN, c.y);
        EXPECT_EQ(bar.GetPos(), c.position);
        EXPECT_EQ(bar.CurrentRepeat(), c.repeat);
        EXPECT_EQ(bar.UpArrowLook(), c.upLook);
        EXPECT_EQ(bar.DownArrowLook(), c.downLook);
        EXPECT_EQ(::GetCapture(), bar.Handle()) << "a release outside the bar must still end the repeat";
        Mouse(WM_LBUTTONUP, c.y);
        EXPECT_EQ(bar.CurrentRepeat(), CScrollBar::NoRepeat);
        EXPECT_EQ(::GetCapture(), nullptr);
        EXPECT_EQ(Notifications(), (std::vector<std::pair<int, int>>{{SB_THUMBPOSITION, c.position}}));
    }
}

// The press pages at once, and the repeat keeps paging by 10 while the thumb lies above y 120.
// 2200 ms is enough to reach 60, giving six notifications for positions 10 to 60. Pumping after
// the release must not move the thumb further.
TEST_F(ScrollBarTest, HoldingOnTheTrackPagesUntilTheThumbReachesTheMouse)
{
    bar.SetPos(0);
    Mouse(WM_LBUTTONDOWN, 120);
    EXPECT_EQ(bar.GetPos(), 10) << "the first page at once";
    // Thumb tops for 20..60: 42, 58, 74, 91, 107; at 60 the thumb (107..125)
    // is under the mouse and the repeat stops.
    PumpFor(2200);
    EXPECT_EQ(bar.GetPos(), 60);
    const auto notes = Notifications();
    ASSERT_EQ(notes.size(), 6u);
    EXPECT_EQ(notes.back(), std::make_pair(static_cast<int>(SB_THUMBPOSITION), 60));
    Mouse(WM_LBUTTONUP, 120);
    PumpFor(300);
    EXPECT_EQ(bar.GetPos(), 60);
}

// Pressing at y 100 grabs the thumb 9 pixels below its top at 91 and sends SB_THUMBTRACK 0; each
// later move sends SB_THUMBPOSITION. The position follows the thumb top, clamped to -50..50. For
// example, y 55 puts the top at 46, and 46 * 100 / 182 - 50 gives -25.
TEST_F(ScrollBarTest, DraggingTheThumbMovesThePositionWithinTheRange)
{
    bar.SetRange(-50, 50);
    bar.SetPos(0); // thumb 91..109, centre 100
    Notifications();
    Mouse(WM_LBUTTONDOWN, 100);
    EXPECT_TRUE(bar.IsDragging());
    EXPECT_EQ(bar.CurrentThumbLook(), CScrollBar::ThumbDragged);
    EXPECT_EQ(Notifications(), (std::vector<std::pair<int, int>>{{SB_THUMBTRACK, 0}}));

    struct Move
    {
        const char* what;
        int y;
        int position;
    } moves[] = {
        {"above the bar: the minimum", -40, -50},
        {"far below: the maximum", 400, 50},
        // top 91 of a 182-pixel track: 91 * 100 / 182 - 50
        {"back to the middle", 100, 0},
        {"a quarter", 55, -25},
    };
    for (const Move& move : moves)
    {
        SCOPED_TRACE(move.what);
        Mouse(WM_MOUSEMOVE, move.y);
        EXPECT_EQ(bar.GetPos(), move.position);
        EXPECT_EQ(Notifications(), (std::vector<std::pair<int, int>>{{SB_THUMBPOSITION, move.position}}));
    }
    // The release repeats the final position once more as SB_THUMBPOSITION.
    Mouse(WM_LBUTTONUP, 55);
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_EQ(bar.CurrentThumbLook(), CScrollBar::ThumbNormal);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(Notifications(), (std::vector<std::pair<int, int>>{{SB_THUMBPOSITION, -25}}));
}

TEST_F(ScrollBarTest, FollowsAThemeChange)
{
    // The skin is shared with the other tests: its own look comes back at the end.
    struct CThemeFor
    {
        // Switches the shared resources to high contrast and tells every window. The destructor
        // switches back, so the skin's look returns even when an assertion leaves the block early.
        // changed holds what SetHighContrast returned.
        explicit CThemeFor(bool highContrast) : changed(Ui::Resources()->SetHighContrast(highContrast))
        {
            CWindow::ThemeChangedEverywhere();
        }
        ~CThemeFor()
        {
            Ui::Resources()->SetHighContrast(false);
            CWindow::ThemeChangedEverywhere();
        }
        bool changed;
    };
    bar.SetPos(0);
    std::vector<COLORREF> column;
    {
        CThemeFor theme(true);
        ASSERT_TRUE(theme.changed);
        // Painted while high contrast is on; the comparisons run after the theme is restored, and
        // the next paint must show the skin again.
        column = Column();
    }
    EXPECT_EQ(column[100], ::GetSysColor(COLOR_WINDOW)) << "inside the track's frame";
    EXPECT_EQ(column[18], ::GetSysColor(COLOR_WINDOWTEXT)) << "the thumb at rest";
    EXPECT_EQ(column[2], ::GetSysColor(COLOR_BTNFACE)) << "the up arrow's face";
    column = Column();
    EXPECT_EQ(column[100], kTrack) << "the skin's track again";
    EXPECT_EQ(column[18], kWhite[1]);
}
