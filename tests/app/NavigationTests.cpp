// The wizard's navigation over a list of plain pages, on the sample setup's
// real skin and texts.
#include "app/InstallerApp.h"
#include "base/ExitCodes.h"
#include "controls/StepIndicator.h"
#include "tests/app/RunLoop.h"
#include "ui/InstallerPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Each test gets a new application in wizard mode with four plain pages registered for install
// runs. The fixture keeps raw pointers to the pages so that it can look at their windows after the
// application has taken ownership.
class WizardNavigation : public testing::Test
{
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CInstallerApp>(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard,
                                                L"AppTests.exe /S=\"1\"");
        // PrepareRun must succeed before any page is added. A fatal failure inside SetUp skips the
        // test body.
        ASSERT_TRUE(m_app->PrepareRun());
        // The order of these names sets the page indices 0 to 3. The tests rely on the
        // interruption page being index 0 and on the wizard opening at index 1.
        for (const wchar_t* name : {L"CInterruptionPage", L"LicencePage", L"CProgressPage", L"InstallCompletePage"})
        {
            auto page = std::make_unique<CInstallerPage>(name);
            // The pointer is taken before the move, because the move leaves page empty.
            m_pages.push_back(page.get());
            m_app->AddPage(std::move(page), RunMode::Install);
        }
        ASSERT_EQ(m_app->PageCount(), 4u);
    }

    // The index of the one visible page, or -1 when none or several are.
    int Shown() const
    {
        // Both "no page visible" and "more than one page visible" give -1. For example, if pages 1
        // and 2 are both visible, the loop returns at page 2.
        int shown = -1;
        for (size_t i = 0; i < m_pages.size(); ++i)
            if (::IsWindowVisible(m_pages[i]->Handle()))
            {
                if (shown != -1)
                    return -1;
                shown = static_cast<int>(i);
            }
        return shown;
    }

    // The corner is the top-left of the page's window rectangle. The index must be a valid page
    // index.
    POINT Corner(int index) const
    {
        RECT rect{};
        ::GetWindowRect(m_pages[static_cast<size_t>(index)]->Handle(), &rect);
        return POINT{rect.left, rect.top};
    }

    std::unique_ptr<CInstallerApp> m_app;
    std::vector<CInstallerPage*> m_pages; // owned by the application
};
} // namespace

TEST_F(WizardNavigation, StepsForwardAndBackAndClosesBeforeTheFirstPage)
{
    EXPECT_EQ(Shown(), -1) << "pages are created hidden";
    // The count is set before the first NextPage, so the first page's step text reads 1 of 3.
    m_app->Steps()->SetCount(3);
    m_app->NextPage();
    EXPECT_EQ(Shown(), 1) << "the wizard starts on the page after the interruption page";
    EXPECT_EQ(m_app->Steps()->StepText(), L"Step 1/3") << "the language's step text";

    // The page's corner is moved to 222, 111. The next page is then expected to report exactly
    // these numbers through Corner.
    m_pages[1]->Move(222, 111);
    m_app->NextPage();
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(Corner(2).x, 222) << "the next page takes the place of the one before";
    EXPECT_EQ(Corner(2).y, 111);
    EXPECT_EQ(m_app->Steps()->Current(), 2);

    ::SendMessageW(m_pages[2]->Handle(), WM_COMMAND, 101, 0); // back
    // This check runs straight after SendMessageW returns, without pumping any messages in
    // between.
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(m_app->Steps()->Current(), 1);

    // Going back from index 1, the first wizard page, ends the setup. The test pumps messages for
    // up to 10 seconds. If the window outlives that limit, the two checks below fail.
    m_app->PreviousPage();
    RunUntilClosed(*m_app, 10000);
    EXPECT_FALSE(::IsWindow(m_app->MainWindow())) << "back from the first page closes the setup";
    EXPECT_FALSE(::IsWindow(m_pages[1]->Handle())) << "closing destroys the pages' windows";
}

TEST_F(WizardNavigation, InterruptionAndStartingAgain)
{
    m_app->NextPage();
    m_app->NextPage();
    ASSERT_EQ(Shown(), 2);
    // The wizard is showing index 2 here. ShowInterruption must jump to index 0 and leave the
    // operation state Idle.
    m_app->ShowInterruption();
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(m_app->CurrentPageIndex(), 0u);
    EXPECT_EQ(m_app->GetOperationState(), OperationState::Idle);

    // Next on the interruption page starts the wizard again from its first
    // page.
    ::SendMessageW(m_pages[0]->Handle(), WM_COMMAND, MAKEWPARAM(660, WM_LBUTTONUP), 0);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(m_app->CurrentPageIndex(), 1u);
    EXPECT_EQ(m_app->Steps()->Current(), 1);
    EXPECT_TRUE(::IsWindow(m_app->MainWindow()));
}

TEST_F(WizardNavigation, ClosingDuringARunCancelsItFirst)
{
    m_app->NextPage();
    m_app->NextPage();
    // A run is started on the progress page and then closed at once. The state becomes Closing and
    // every window is hidden, but the main window stays alive until the run finishes.
    m_app->StartRun(RunMode::Install);
    m_app->CloseWizard();
    EXPECT_EQ(m_app->GetOperationState(), OperationState::Closing);
    EXPECT_EQ(Shown(), -1) << "every window is hidden at once";
    EXPECT_FALSE(::IsWindowVisible(m_app->MainWindow()));
    EXPECT_TRUE(::IsWindow(m_app->MainWindow())) << "the setup waits for the run to end";
    // The run does real work, so the wait allows up to 120 seconds. A cancelled run must end with
    // the Cancelled exit code.
    RunUntilClosed(*m_app, 120000);
    EXPECT_FALSE(::IsWindow(m_app->MainWindow()));
    EXPECT_EQ(m_app->ExitCode(), ExitCode::Cancelled);
}

TEST_F(WizardNavigation, TheCloseButtonOfAPageClosesTheSetup)
{
    m_app->NextPage();
    ::SendMessageW(m_pages[1]->Handle(), WM_COMMAND, MAKEWPARAM(638, WM_LBUTTONUP), 0);
    RunUntilClosed(*m_app, 10000);
    EXPECT_FALSE(::IsWindow(m_app->MainWindow()));
}
