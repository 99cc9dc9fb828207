/*
 * Checks a skinned progress bar in two ways. The first is its range and position bookkeeping,
 * where TakeChanged reports and clears whether a repaint is due. The second is the pixels Paint
 * draws into an off-screen target. The SkinnedBar fixture loads plain-coloured images so that each
 * painted pixel can be traced back to the image that drew it. Both tests build their own bar
 * against a CTestOwner with control id 7.
 */
#include "controls/Progressbar.h"

#include "tests/controls/TestSkin.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kGreen = RGB(0, 200, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kRed = RGB(200, 0, 0);

// Bar images in plain colours: background grey, highlight green, start cap
// blue (4 pixels wide), end cap red.
class SkinnedBar : public testing::Test
{
protected:
    // Stops the test at once if the images could not be loaded, since every colour check below
    // depends on them.
    void SetUp() override { ASSERT_TRUE(m_skin.Ready()); }

    // The colours of the middle row of the bar painted 200 pixels wide.
    static std::vector<COLORREF> PaintedRow(const CProgressbar& bar)
    {
        // The target is 10 pixels high, so row 5 read below lies in the middle of the
        // 10-pixel-high bar images.
        CPaintTarget target(200, 10);
        bar.Paint(target.Dc(), RECT{0, 0, 200, 10});
        std::vector<COLORREF> row;
        for (int x = 0; x < 200; ++x)
            row.push_back(target.At(x, 5));
        return row;
    }

    // Each entry gives an image id, its width and height, and its one colour.
    CTestSkin m_skin{{{729, 300, 100, RGB(255, 255, 255)},
                      {730, 200, 10, kGrey},
                      {731, 8, 10, kGreen},
                      {788, 4, 10, kBlue},
                      {820, 4, 10, kRed}}};
};
} // namespace

TEST_F(SkinnedBar, RangeAndPositionTellWhenThePercentageChanges)
{
    CTestOwner owner;
    CProgressbar bar(&owner, 7);
    ASSERT_NE(bar.Handle(), nullptr);
    RECT client{};
    ::GetClientRect(bar.Handle(), &client);
    EXPECT_EQ(client.right, 200) << "sized to the background image";
    EXPECT_EQ(bar.GetRange(), 500u);
    EXPECT_TRUE(bar.TakeChanged()) << "a new bar needs painting";
    // TakeChanged clears the flag it reports, so asking again at once gives false.
    EXPECT_FALSE(bar.TakeChanged());

    // A step calls SetRange(value, keep) when isRange is set, or otherwise SetPos(value) with keep
    // unused. It then lists the range, position and change flag expected afterwards.
    struct Step
    {
        const char* what;
        bool isRange;
        unsigned value;
        bool keep;
        unsigned range, position;
        bool changed;
    } steps[] = {
        {"within one percent", false, 4, false, 500, 4, false},
        {"to the next percent", false, 5, false, 500, 5, true},
        {"past the range is ignored", false, 501, false, 500, 5, false},
        {"the same position", false, 5, false, 500, 5, false},
        {"double range keeps the ratio", true, 1000, true, 1000, 10, true},
        {"the same range", true, 1000, true, 1000, 10, false},
        {"a smaller range zeroes a kept position", true, 700, true, 700, 0, false},
        {"to the end", false, 700, false, 700, 700, true},
        {"range without keeping", true, 1400, false, 1400, 700, true},
        {"no range", true, 0, true, 0, 0, true},
        {"no position without a range", false, 3, false, 0, 0, false},
        {"a range again starts at zero", true, 50, true, 50, 0, true},
    };
    // Traced: with range 500, position 4 is 0.8 percent, still in the same whole percent as 0, so
    // nothing changes; 5 is exactly 1 percent and reports a change. Doubling the range to 1000
    // with keep moves position 5 to 10.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.isRange)
            bar.SetRange(step.value, step.keep);
        else
            bar.SetPos(step.value);
        EXPECT_EQ(bar.GetRange(), step.range);
        EXPECT_EQ(bar.GetPos(), step.position);
        EXPECT_EQ(bar.TakeChanged(), step.changed);
    }
}

TEST_F(SkinnedBar, PaintsTheFilledPartAndTheCaps)
{
    CTestOwner owner;
    CProgressbar bar(&owner, 7);
    bar.Move(10, 10);
    // 196 is the 200-pixel width less the 4-pixel start cap, so one unit of position fills one
    // pixel.
    bar.SetRange(196, false);

    std::vector<COLORREF> row = PaintedRow(bar);
    EXPECT_EQ(row[0], kGrey) << "no start cap before the bar has started";
    EXPECT_EQ(row[100], kGrey);

    bar.SetStarted(true);
    bar.SetPos(98); // half of the 196 pixels after the start cap
    row = PaintedRow(bar);
    // Once started, the blue cap covers pixels 0 to 3 and the 98 filled pixels run from 4 to 101.
    EXPECT_EQ(row[0], kBlue);
    EXPECT_EQ(row[3], kBlue);
    EXPECT_EQ(row[4], kGreen);
    EXPECT_EQ(row[101], kGreen);
    EXPECT_EQ(row[102], kGrey);
    EXPECT_EQ(row[199], kGrey) << "no end cap before the end";

    bar.SetPos(196);
    row = PaintedRow(bar);
    // At 196 the fill reaches pixel 199 and the red cap is drawn over its last 4 pixels, 196 to
    // 199, leaving 195 green.
    EXPECT_EQ(row[196], kRed) << "the end cap once full";
    EXPECT_EQ(row[199], kRed);
    EXPECT_EQ(row[195], kGreen);
}
