#include "engine/ProgressMapper.h"

#include "base/AppMessages.h"

#include <gtest/gtest.h>

namespace
{
// One step of a sequence: a progress record (or "action" for an action
// start), whether the run was cancelled, and what must be posted.
struct Step
{
    const wchar_t* record;
    bool cancelled;
    std::vector<ProgressPost> posts;
};

ProgressPost Range(WPARAM range) { return {AppMessage::ProgressReset, range, 0}; }
ProgressPost At(WPARAM position, LPARAM forward = 1) { return {AppMessage::ProgressPosition, position, forward}; }

void Feed(const std::vector<Step>& steps, CProgressMapper& mapper)
{
    for (size_t i = 0; i < steps.size(); ++i)
    {
        std::vector<ProgressPost> posts;
        if (std::wstring(steps[i].record) == L"action")
            mapper.OnActionStart(posts);
        else
            mapper.OnProgress(steps[i].record, steps[i].cancelled, posts);
        EXPECT_EQ(posts, steps[i].posts) << "step " << i << ": " << testing::PrintToString(std::wstring(steps[i].record));
    }
}
} // namespace

std::ostream& operator<<(std::ostream& out, const ProgressPost& post)
{
    return out << "{" << post.message << ", " << post.wParam << ", " << post.lParam << "}";
}

TEST(ProgressRecords, Parsing)
{
    struct Case
    {
        const wchar_t* text;
        bool parsed;
        int kind;
        std::int64_t field2;
    };
    const Case cases[] = {
        {L"1: 0 2: 1000 3: 0 4: 1 ", true, 0, 1000},
        {L"1: 0 2: 1000 3: 0 4: 1", true, 0, 1000},
        {L"1: 2 2: 100 3: 0 4: 0 ", true, 2, 100}, // complete after field 2
        {L"1: 1 2: 24000 3: 1 ", true, 1, 24000},
        {L"1: 3 2: 5", true, 3, 5},
        {L"1: 0 2: 1000 3: 0", false, -1, 0}, // a reset needs field 4
        {L"1: 12 2: 5", false, -1, 0},        // field 1 is one digit
        {L"2: 0 1: 5", false, -1, 0},
        {L"1:0 2: 5", false, -1, 0},
        {L"", false, -1, 0},
        {L"1: 2 2: ", false, -1, 0},
    };
    for (const Case& c : cases)
    {
        ProgressRecord record;
        EXPECT_EQ(ParseProgressRecord(c.text, record), c.parsed) << testing::PrintToString(std::wstring(c.text));
        if (c.parsed)
        {
            EXPECT_EQ(record.kind, c.kind);
            EXPECT_EQ(record.fields[2], c.field2);
        }
    }
}

TEST(ProgressMapping, ScriptGenerationRunsOverTheFirstTenthInRawTicks)
{
    CProgressMapper mapper;
    Feed({
            {L"1: 0 2: 1000 3: 0 4: 1", false, {Range(10000)}},
            {L"1: 2 2: 100", false, {At(100)}},
            {L"1: 2 2: 0", false, {}},  // nothing done
            {L"1: 2 2: -5", false, {}}, // nothing done
            {L"1: 3 2: 50", false, {}}, // additions are not shown
            {L"garbage", false, {}},
        },
        mapper);
}

TEST(ProgressMapping, OneScriptPhaseThenExecution)
{
    CProgressMapper mapper;
    Feed({
            {L"1: 0 2: 1000 3: 0 4: 1", false, {Range(10000)}},
            {L"1: 2 2: 400", false, {At(400)}},
            // The first execution reset jumps to a tenth of the range.
            {L"1: 0 2: 5000 3: 0 4: 0", false, {At(1000)}},
            // 500 of 5000 ticks is 0.085 of the range (85 % of the bar for this phase).
            {L"1: 2 2: 500", false, {At(1850)}},
            // Action information: each action start moves 10/5000 * 10000 * 0.85 = 17.
            {L"1: 1 2: 10 3: 1", false, {}},
            {L"action", false, {At(1867)}},
            // The next execution reset sets 95 % without posting.
            {L"1: 0 2: 800 3: 0 4: 0", false, {}},
            // Outside the execution phase reports move by 5 %: 400/800 * 10000 * 0.05.
            {L"1: 2 2: 400", false, {At(9750)}},
        },
        mapper);
    EXPECT_FALSE(mapper.State().executing);
}

TEST(ProgressMapping, SecondScriptPhaseUsesFixedPhaseStartsAndCaps)
{
    CProgressMapper mapper;
    Feed({
            {L"1: 0 2: 1000 3: 0 4: 1", false, {Range(10000)}},
            {L"1: 0 2: 2000 3: 0 4: 1", false, {At(1000)}}, // second script phase: a tenth
            {L"1: 2 2: 300", false, {At(1300)}},            // still raw ticks while scripting
            {L"1: 0 2: 1000 3: 0 4: 0", false, {At(2000)}}, // execution after two scripts: doubled
            // resetCount 1: weight 0.35, capped at 55 %.
            {L"1: 2 2: 500", false, {At(3750)}},
            {L"1: 2 2: 900", false, {}},  // 3750 + 3150 > 5500: dropped
            {L"1: 2 2: 2000", false, {At(3750)}}, // more than the phase total: no move
            // Next execution phase starts at 55 % (resetCount 2), without posting.
            {L"1: 0 2: 1000 3: 0 4: 0", false, {}},
            {L"1: 2 2: 100", false, {At(5550)}}, // weight 0.05
            {L"1: 1 2: 100 3: 1", false, {}},    // tick step 100/1000 * 10000 * 0.05 = 50
            {L"action", false, {At(5600)}},      // within the 60 % cap of this phase
            {L"1: 1 2: 1000 3: 1", false, {}},   // a step of 500
            {L"action", false, {}},              // 6100 would pass the cap: dropped
        },
        mapper);
}

TEST(ProgressMapping, CancelTurnsABackwardResetIntoRollback)
{
    CProgressMapper mapper;
    Feed({
            {L"1: 0 2: 1000 3: 0 4: 1", false, {Range(10000)}},
            {L"1: 0 2: 4000 3: 0 4: 0", false, {At(1000)}},
            {L"1: 2 2: 2000", false, {At(5250)}},
            // After the cancel, a backward reset freezes the range at 5250.
            {L"1: 0 2: 3000 3: 1 4: 0", true, {}},
            // Rollback reports move back by their full share of that range.
            {L"1: 2 2: 1500", true, {At(2625, 0)}},
            {L"1: 2 2: 1500", true, {At(0, 0)}},
        },
        mapper);
    EXPECT_TRUE(mapper.State().rollback);
    EXPECT_EQ(mapper.State().barRange, 5250u);
}

TEST(ProgressMapping, WithoutAScriptPhaseExecutionStillMovesTheBar)
{
    // Some Windows Installer implementations announce no script generation.
    CProgressMapper mapper;
    Feed({
            {L"1: 0 2: 2000 3: 0 4: 0", false, {Range(20000), At(2000)}},
            {L"1: 2 2: 1000", false, {At(10500)}},
            {L"1: 2 2: 1000", false, {At(19000)}},
            {L"1: 0 2: 100 3: 0 4: 0", false, {}}, // the closing phase: 95 %
        },
        mapper);
    EXPECT_EQ(mapper.State().barPosition, 19000);
}

TEST(ProgressMapping, ActionStartsWithoutRangeOrStepsDoNothing)
{
    CProgressMapper mapper;
    Feed({
            {L"action", false, {}},
            {L"1: 1 2: 10 3: 1", false, {}}, // no phase total yet: no step, no division by zero
            {L"action", false, {}},
            {L"1: 0 2: 1000 3: 0 4: 1", false, {Range(10000)}},
            {L"1: 1 2: 10 3: 0", false, {}}, // not every action start is a step
            {L"action", false, {}},
        },
        mapper);
    mapper.Reset();
    EXPECT_EQ(mapper.State().resetCount, -1);
    EXPECT_EQ(mapper.State().barRange, 0u);
}
