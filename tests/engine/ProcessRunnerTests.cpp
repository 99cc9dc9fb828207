/*
 * Runs test_child.exe through the engine's program runner and checks what the engine posts about
 * it. Each test calls RequestProcess and then pumps the sink with WaitForResult until ProgramDone,
 * ProgramOverdue or InstallFailed arrives. The checks cover how long the report takes, how the
 * exit code maps to a restart flag, the UTF-8 log line and whether the log is appended to or
 * started anew, time-outs for the program and for a window it leaves behind, and the working
 * folder the program is given.
 */
#include "engine/PackageEngine.h"

#include "tests/engine/EngineMessages.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace
{
// The three ways a program run can end: done, still running when its time-out elapsed, or not
// started at all.
const std::initializer_list<UINT> kProgramResults = {AppMessage::ProgramDone, AppMessage::ProgramOverdue,
                                                     AppMessage::InstallFailed};

std::wstring Child(const std::wstring& arguments)
{
    // The helper's path is quoted so a test folder with spaces still parses; the arguments pick
    // one of its modes.
    return L"\"" + TestProgramFolder() + L"test_child.exe\" " + arguments;
}

// The test's command lines are plain ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class ProcessRunnerTest : public testing::Test
{
protected:
    TestFiles::CMessageSink sink;
    CPackageEngine engine{sink.Handle(), true};
    // One outcome is shared by the fixture, so tests that request several runs reset it before
    // each wait.
    EngineOutcome outcome;
};
} // namespace

TEST_F(ProcessRunnerTest, AProgramThatEndsIsReportedAtOnce)
{
    // Ten minutes allowed and 200 ms used: the result has to come when the program ends, not when
    // the time-out does.
    ASSERT_TRUE(engine.RequestProcess(L"Quick", Child(L"sleep 200"), 600 * 1000, L""));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 20000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::ProgramDone);
    EXPECT_LT(outcome.elapsedMs, 5000u);
}

TEST_F(ProcessRunnerTest, TheExitCodeSaysWhetherARestartIsRequiredAndIsLogged)
{
    TestFiles::CTempFolder folder;
    const std::wstring log = folder / L"programs.log";
    // The line already in the file must survive, because with the first log setting true each
    // run's line is appended.
    TestFiles::WriteBytes(log, "earlier line\r\n");
    engine.SetLogSettings(true, 0); // logs kept appending across runs
    // The display name is not plain ASCII: the log is UTF-8.
    const std::wstring name = L"Werkzeug \u00e4";
    std::string expected = "earlier line\r\n";
    struct Case
    {
        DWORD exitCode;
        WPARAM restartRequired;
        bool logged;
    };
    // Any code but the two restart codes lets the run go on as a success;
    // 1641 says the program has begun the restart itself.
    const Case cases[] = {{0, StepRestart::None, true},     {3010, StepRestart::Required, true},
                          {1641, StepRestart::Begun, true}, {1, StepRestart::None, true},
                          {1603, StepRestart::None, true},  {7, StepRestart::None, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.exitCode);
        outcome = EngineOutcome();
        const std::wstring commandLine = Child(L"exit " + std::to_wstring(c.exitCode));
        // An empty log path, used for exit code 7, writes no line at all.
        ASSERT_TRUE(engine.RequestProcess(name, commandLine, 20000, L"", c.logged ? log : std::wstring()));
        ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 20000, outcome));
        EXPECT_EQ(outcome.message, AppMessage::ProgramDone);
        // wParam carries the StepRestart value for the exit code.
        EXPECT_EQ(outcome.wParam, c.restartRequired);
        // The raw exit code is kept whether or not it asks for a restart.
        EXPECT_EQ(engine.LastProgramExitCode(), c.exitCode);
        if (c.logged)
            expected += "\"Werkzeug \xC3\xA4\" ended with exit code " + std::to_string(c.exitCode) + ": " +
                        Narrow(commandLine) + "\r\n";
    }
    EXPECT_EQ(TestFiles::ReadBytes(log), expected);

    // Otherwise each run starts the log anew, as the Windows Installer's logs.
    engine.SetLogSettings(false, 0);
    outcome = EngineOutcome();
    ASSERT_TRUE(engine.RequestProcess(name, Child(L"exit 0"), 20000, L"", log));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 20000, outcome));
    // After SetLogSettings(false, 0) the file holds only the newest line; the earlier contents are
    // gone.
    EXPECT_EQ(TestFiles::ReadBytes(log),
              "\"Werkzeug \xC3\xA4\" ended with exit code 0: " + Narrow(Child(L"exit 0")) + "\r\n");
}

TEST_F(ProcessRunnerTest, AProgramThatOutlivesItsTimeOutIsOverdue)
{
    // The program sleeps 4 s with a 1 s time-out, so it is reported overdue well before it ends.
    ASSERT_TRUE(engine.RequestProcess(L"Slow Tool", Child(L"sleep 4000"), 1000, L""));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 20000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::ProgramOverdue);
    EXPECT_EQ(outcome.wParam, 1u) << "the time-out elapsed";
    // lParam points at the display name, so the receiver can tell which program is late.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(outcome.lParam)), L"Slow Tool");
    EXPECT_LT(outcome.elapsedMs, 3500u);
}

TEST_F(ProcessRunnerTest, ATimeOutOfZeroWaitsForTheEnd)
{
    // Zero means no time-out; an elapsed time of at least 1 s shows the runner waited for the 1.5
    // s program to end.
    ASSERT_TRUE(engine.RequestProcess(L"No limit", Child(L"sleep 1500"), 0, L""));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 20000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::ProgramDone);
    EXPECT_GE(outcome.elapsedMs, 1000u);
}

TEST_F(ProcessRunnerTest, AProgramThatCannotStartFailsTheInstallation)
{
    // An empty display name is refused at once, before anything is started.
    EXPECT_FALSE(engine.RequestProcess(L"", Child(L"sleep 1"), 1000, L""));
    // A program that cannot be started is still accepted as a request; the failure arrives later
    // as InstallFailed with wParam 0.
    ASSERT_TRUE(engine.RequestProcess(L"Missing", L"\"C:\\no\\such\\program.exe\"", 1000, L""));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 20000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::InstallFailed);
    EXPECT_EQ(outcome.wParam, 0u);
}

TEST_F(ProcessRunnerTest, TheRunnerWaitsUntilTheNamedWindowHasGone)
{
    // The process id in the title keeps test runs on one machine from finding each other's
    // windows.
    const std::wstring title = L"Installer test window " + std::to_wstring(::GetCurrentProcessId());
    // The program ends at once; the window it leaves behind closes 2.5 s later.
    ASSERT_TRUE(engine.RequestProcess(L"Windowed", Child(L"spawn-window \"" + title + L"\" 2500"), 30000, title));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 30000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::ProgramDone);
    EXPECT_GE(outcome.elapsedMs, 3500u) << "checks at 1 s (window there) and 4 s (gone)";

    // A window that outlives the time-out makes the program overdue.
    outcome = EngineOutcome();
    // The window stays 8 s against a 2 s time-out, so the run is overdue even though the process
    // itself ended.
    ASSERT_TRUE(engine.RequestProcess(L"Stubborn", Child(L"spawn-window \"" + title + L"\" 8000"), 2000, title));
    ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 30000, outcome));
    EXPECT_EQ(outcome.message, AppMessage::ProgramOverdue);
    EXPECT_EQ(outcome.wParam, 1u);
}

namespace
{
// The test process's working folder, put back when the test ends.
class CWorkingFolderGuard
{
public:
    CWorkingFolderGuard()
    {
        // A path longer than MAX_PATH leaves the buffer empty, and the destructor then has nothing
        // useful to restore.
        wchar_t folder[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, folder);
        m_saved = folder;
    }
    ~CWorkingFolderGuard() { ::SetCurrentDirectoryW(m_saved.c_str()); }
    CWorkingFolderGuard(const CWorkingFolderGuard&) = delete;
    CWorkingFolderGuard& operator=(const CWorkingFolderGuard&) = delete;

private:
    std::wstring m_saved;
};

std::wstring WithoutTrailingSeparator(const std::wstring& folder)
{
    // One trailing backslash is removed unless the path is three characters or shorter, so
    // "C:\tmp\" becomes "C:\tmp" while a root such as "C:\" is kept as it is.
    return folder.size() > 3 && folder.back() == L'\\' ? folder.substr(0, folder.size() - 1) : folder;
}
} // namespace

TEST_F(ProcessRunnerTest, AProgramStartsInTheFolderOfItsFileNeverInTheSetupsOwn)
{
    // The setup was started from a download folder: nothing it starts may
    // run there.
    TestFiles::CTempFolder downloads;
    CWorkingFolderGuard guard; // put back before the folder goes
    ASSERT_TRUE(::SetCurrentDirectoryW(downloads.Path().c_str()));
    TestFiles::CTempFolder cache;
    TestFiles::CTempFolder output;
    wchar_t system[MAX_PATH] = {};
    // The system folder is the expected start folder for program files that are empty or not a
    // full path.
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const struct
    {
        std::wstring programFile;
        std::wstring folder;
    } cases[] = {
        {TestProgramFolder() + L"test_child.exe", WithoutTrailingSeparator(TestProgramFolder())},
        // An MSI file: the Windows Installer's program runs in its folder.
        {cache / L"Tools.msi", WithoutTrailingSeparator(cache.Path())},
        {L"", system},
        {L"test_child.exe", system},
    };
    // In every case the child is the same test_child command; only the program file passed sixth
    // decides where it starts.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.programFile));
        // The report is deleted first so a file left from the previous case cannot pass.
        const std::wstring report = output / L"folder.txt";
        ::DeleteFileW(report.c_str());
        outcome = EngineOutcome();
        ASSERT_TRUE(engine.RequestProcess(L"Where", Child(L"folder \"" + report + L"\""), 20000, L"", L"",
                                          c.programFile));
        ASSERT_TRUE(WaitForResult(sink.Handle(), kProgramResults, 20000, outcome));
        ASSERT_EQ(outcome.message, AppMessage::ProgramDone);
        ASSERT_EQ(engine.LastProgramExitCode(), 0u);
        const std::string bytes = TestFiles::ReadBytes(report);
        // The child writes its folder as raw UTF-16 without a terminator, so the byte count halved
        // is the length.
        const std::wstring folder(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        EXPECT_EQ(Narrow(folder), Narrow(c.folder));
        // Compared without trailing separators, so "X\" and "X" count as the same folder.
        EXPECT_NE(Narrow(WithoutTrailingSeparator(folder)), Narrow(WithoutTrailingSeparator(downloads.Path())));
    }
}
