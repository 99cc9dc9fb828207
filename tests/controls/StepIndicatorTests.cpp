/*
 * Tests the step indicator's counting and step text, and where its skinned bar draws the ends,
 * highlight and separators, by painting at (0, 0) and sampling the bar's middle row.
 */
#include "controls/StepIndicator.h"

#include "tests/controls/TestSkin.h"

#include <gtest/gtest.h>

namespace
{
constexpr COLORREF kBar = RGB(128, 128, 128);
constexpr COLORREF kLeftEnd = RGB(0, 0, 200);
constexpr COLORREF kRightEnd = RGB(200, 0, 0);
constexpr COLORREF kHighlight = RGB(0, 200, 0);
constexpr COLORREF kSeparator = RGB(250, 250, 0);

// The bar is 90 pixels wide and 12 high; the ends are 3 pixels wide.
CTestSkin StepSkin()
{
    return CTestSkin({{729, 300, 100, RGB(255, 255, 255)},
                      {737, 90, 12, kBar},
                      {794, 3, 12, kLeftEnd},
                      {795, 3, 12, kRightEnd},
                      {744, 6, 12, kHighlight},
                      {742, 1, 12, kSeparator}});
}

// Where the bar's middle row lies when the indicator is drawn at (0, 0).
int BarRow(HDC dc)
{
    // The bar lies below one line of text: its middle row is the height of "0" plus 2, plus 6 for
    // half of the 12-pixel bar.
    SIZE size{};
    ::GetTextExtentPoint32W(dc, L"0", 1, &size);
    return size.cy + 2 + 6;
}
} // namespace

// Without resources Width is 0, and without a language text the step text is current/count.
TEST(StepIndicator, CountsStepsAndFormatsItsText)
{
    CStepIndicator steps(nullptr);
    EXPECT_EQ(steps.Width(), 0) << "no bar image";
    steps.SetCount(4);
    steps.Next();
    steps.Next();
    EXPECT_EQ(steps.StepText(), L"2/4") << "without a language text";
    steps.Previous();
    EXPECT_EQ(steps.Current(), 1);
    steps.Reset();
    EXPECT_EQ(steps.Current(), 0);
    CPaintTarget target(100, 40);
    steps.Draw(target.Dc(), 0, 0); // nothing to draw the bar with: only the text
}

TEST(StepIndicator, HighlightEndsAndSeparatorsFollowTheStep)
{
    CTestSkin skin = StepSkin();
    ASSERT_TRUE(skin.Ready());
    CStepIndicator steps(skin.Resources());
    EXPECT_EQ(steps.Width(), 90);
    steps.SetCount(3); // segments of 30 pixels

    struct Case
    {
        int current;
        int x;
        COLORREF expected;
        const char* what;
    } cases[] = {
        {0, 1, kLeftEnd, "the left end is always there"},
        {0, 10, kBar, "no highlight at step 0"},
        {0, 30, kSeparator, "first separator"},
        {0, 60, kSeparator, "second separator"},
        {0, 88, kBar, "no right end before the last step"},
        {1, 10, kHighlight, "highlight within the first segment"},
        {1, 40, kBar, "and no further"},
        {3, 50, kHighlight, "highlight up to the right end"},
        {3, 86, kHighlight, "just before the right end"},
        {3, 88, kRightEnd, "the right end at the last step"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        steps.Reset();
        for (int i = 0; i < c.current; ++i)
            steps.Next();
        CPaintTarget target(100, 60);
        steps.Draw(target.Dc(), 0, 0);
        EXPECT_EQ(target.At(c.x, BarRow(target.Dc())), c.expected) << "step " << c.current << " x " << c.x;
    }
}
