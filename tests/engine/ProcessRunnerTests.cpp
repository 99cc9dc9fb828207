#include "engine/PackageEngine.h"

#include "tests/engine/EngineMessages.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace
{
const std::initializer_list<UINT> kProgramResults = {AppMessage::ProgramDone, AppMessage::ProgramOverdue,
                                                     AppMessage::InstallFailed};

std::wstring Child(const std::wstring& arguments)
{
    return L"\"" + TestProgramFolder() + L"test_child.exe\" " + arguments;
}

class ProcessRunnerTest : public testing::Test
{
protected:
    TestFiles::CMessageSink sink;
    CPackageEngine engine{sink.Handle(), true};
    EngineOutcome outcome;
};
} // namespace

TEST_F(ProcessRunnerTest, AProgramThatEndsIsReportedAtOnce)
{
    ASSERT_TRUE(engine.RequestProcess(L"Quick", Child(L"sleep 200"), 600 * 1000, L""));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 20000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::ProgramDone);
    EXPECT_LT(outcome.elapsedMs, 5000u);
}

TEST_F(ProcessRunnerTest, AProgramThatOutlivesItsTimeOutIsOverdue)
{
    ASSERT_TRUE(engine.RequestProcess(L"Slow Tool", Child(L"sleep 4000"), 1000, L""));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 20000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::ProgramOverdue);
    EXPECT_EQ(outcome.wParam, 1u) << "the time-out elapsed";
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(outcome.lParam)), L"Slow Tool");
    EXPECT_LT(outcome.elapsedMs, 3500u);
}

TEST_F(ProcessRunnerTest, ATimeOutOfZeroWaitsForTheEnd)
{
    ASSERT_TRUE(engine.RequestProcess(L"No limit", Child(L"sleep 1500"), 0, L""));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 20000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::ProgramDone);
    EXPECT_GE(outcome.elapsedMs, 1000u);
}

TEST_F(ProcessRunnerTest, AProgramThatCannotStartFailsTheInstallation)
{
    EXPECT_FALSE(engine.RequestProcess(L"", Child(L"sleep 1"), 1000, L""));
    ASSERT_TRUE(engine.RequestProcess(L"Missing", L"\"C:\\no\\such\\program.exe\"", 1000, L""));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 20000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::InstallFailed);
    EXPECT_EQ(outcome.wParam, 0u);
}

TEST_F(ProcessRunnerTest, TheRunnerWaitsUntilTheNamedWindowHasGone)
{
    const std::wstring title = L"Installer test window " + std::to_wstring(::GetCurrentProcessId());
    // The program ends at once; the window it leaves behind closes 2.5 s later.
    ASSERT_TRUE(engine.RequestProcess(L"Windowed", Child(L"spawn-window \"" + title + L"\" 2500"), 30000, title));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 30000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::ProgramDone);
    EXPECT_GE(outcome.elapsedMs, 3500u) << "checks at 1 s (window there) and 4 s (gone)";

    // A window that outlives the time-out makes the program overdue.
    outcome = EngineOutcome();
    ASSERT_TRUE(engine.RequestProcess(L"Stubborn", Child(L"spawn-window \"" + title + L"\" 8000"), 2000, title));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 30000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::ProgramOverdue);
    EXPECT_EQ(outcome.wParam, 1u);
}
