// The maintenance, completion, interruption and progress pages: their
// commands, unattended behaviour and buttons, against a recording wizard.
#include "ui/InstallCompletePage.h"
#include "ui/InterruptionPage.h"
#include "ui/InterruptionTexts.h"
#include "ui/MaintenancePage.h"
#include "ui/ProgressPage.h"

#include "controls/BigButton.h"
#include "controls/ProgressList.h"
#include "ui/AlertDialog.h"
#include "ui/Wizard.h"
#include "window/SkinDrawing.h"

#include "tests/controls/TestSkin.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/RecordingWizard.h"

#include <gtest/gtest.h>

namespace
{
// The run modes are bits: kMaintenance is 12, which is the uninstall bit 4 plus the repair bit 8,
// so a page made with it offers both choices.
constexpr int kInstall = 2;
constexpr int kUninstall = 4;
constexpr int kRepair = 8;
constexpr int kMaintenance = 12;

// Each entry is a resource number, a width, a height and a fill colour; CSharedSkinSuite takes
// this function as the source of the images in the skin every test here draws with.
std::vector<SolidImage> PageImages()
{
    return {{729, 611, 550, RGB(250, 250, 250)},
            {701, 24, 24, RGB(0, 120, 0)},
            {950, 50, 50, RGB(10, 10, 10)},
            {910, 50, 50, RGB(20, 20, 20)},
            {916, 50, 50, RGB(30, 30, 30)},
            {713, 10, 10, RGB(200, 0, 0)},
            {722, 10, 10, RGB(0, 200, 0)},
            {723, 10, 10, RGB(0, 0, 200)},
            {727, 10, 10, RGB(0, 100, 200)},
            {745, 18, 14, RGB(200, 0, 0)},
            {50000, 18, 14, RGB(0, 0, 200)},
            {752, 350, 40, RGB(30, 30, 90)},
            {751, 350, 4, RGB(250, 250, 250)},
            {750, 350, 60, RGB(200, 200, 200)}};
}

// gtest makes a new fixture object for each test, so each test gets a fresh CRecordingWizard,
// while the skin and the owner window come from the suite and are shared.
class WizardPages : public CSharedSkinSuite<PageImages>
{
protected:
    // Every page below draws from the shared skin, so a test stops at once if the skin did not
    // load, rather than failing later in drawing code.
    void SetUp() override { ASSERT_TRUE(s_skin->Ready()); }

    // Dispatches only what is already queued and never blocks, so messages a page posted to itself
    // while being shown are handled before the recorded calls are checked.
    void Pump()
    {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }

    // SendMessageW handles the command before it returns, so any wizard calls it causes are
    // already recorded; the id goes in the low word and the notification code in the high word, as
    // a control would send them.
    static void Command(const CInstallerPage& page, WORD id, WORD code)
    {
        ::SendMessageW(page.Handle(), WM_COMMAND, MAKEWPARAM(id, code), 0);
    }

    // Answers the next alert with the button `answer`.
    static void AnswerAlert(int answer)
    {
        // The alert is modal, so the command that opens it does not return until it closes; the
        // press has to come from this handler, which sends a down click and then an up click to
        // the chosen button.
        WhenWindowShows(kAlertClassName, [answer](HWND alert) {
            // The button is looked up by its child id, so `answer` must be one of the alert's
            // button ids, such as IDYES or IDNO.
            const HWND button = ::GetDlgItem(alert, answer);
            ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            ::SendMessageW(button, WM_LBUTTONUP, 0, 0);
        });
    }

    // The suite's shared window; every page here is created with its handle as owner.
    CTestOwner& owner = *s_window;
    // The tests clear `calls` before each step, so a step's expected string holds only the calls
    // that step made.
    CRecordingWizard wizard;
};
} // namespace

TEST_F(WizardPages, TheMaintenancePageStartsTheChosenRun)
{
    // Each row gives the command id, its notification code, whether focus moves to Uninstall
    // first, and the exact call string expected.
    struct Case
    {
        WORD command;
        WORD code;
        bool focusUninstall;
        const char* calls;
    } cases[] = {
        {MaintenancePage::RepairButton, WM_LBUTTONUP, false, "mode 8 start 8 next"},
        {MaintenancePage::UninstallButton, 0, false, "mode 4 start 4 next"},
        {MaintenancePage::UninstallButton, 9, false, ""}, // not a button's notification
        {IDOK, 0, true, "mode 4 start 4 next"},           // Enter on the focused choice
        {CInstallerPage::Cancel, 0, false, "close"},
        {CInstallerPage::CancelButton, WM_LBUTTONUP, false, "close"},
    };
    // Each case builds its own page, so focus and button state from one case do not carry into the
    // next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.command << "/" << c.code);
        wizard.calls.clear();
        MaintenancePage page;
        ASSERT_NE(page.CreatePage(owner.Handle(), kMaintenance), nullptr);
        ASSERT_NE(page.RepairButtonControl(), nullptr);
        EXPECT_EQ(page.NextButtonControl(), nullptr) << "no Next button outside install mode";
        page.ShowPage(0, 0);
        // IDOK acts on whichever choice has focus, so Enter with Uninstall focused gives the same
        // calls as clicking Uninstall.
        if (c.focusUninstall)
            ::SetFocus(page.UninstallButtonControl()->Handle());
        Command(page, c.command, c.code);
        // The calls are compared as one string, so both which calls were made and their order are
        // checked.
        EXPECT_EQ(wizard.Calls(), c.calls);
    }

    // Unattended, the run mode chooses: repair when it has bit 8, else
    // uninstall with bit 4, else nothing.
    struct Unattended
    {
        int mode;
        const char* calls;
    } unattended[] = {{kMaintenance, "mode 8 start 8 next"}, {kUninstall, "mode 4 start 4 next"}, {kInstall, ""}};
    // For example, mode 12 has bit 8 and repairs; mode 4 lacks bit 8 but has bit 4 and uninstalls;
    // mode 2 has neither bit and records nothing.
    for (const Unattended& c : unattended)
    {
        SCOPED_TRACE(c.mode);
        wizard.calls.clear();
        MaintenancePage page;
        page.CreatePage(owner.Handle(), c.mode);
        // The page is made unattended before it is shown, and Pump runs after ShowPage, so choices
        // made from posted messages are counted too.
        page.SetUnattended();
        page.ShowPage(0, 0);
        Pump();
        EXPECT_EQ(wizard.Calls(), c.calls);
    }

    MaintenancePage page;
    page.CreatePage(owner.Handle(), kMaintenance);
    // DisableCancel also greys out both choice buttons, and EnableCancel brings them back, as the
    // Uninstall check after it shows.
    page.DisableCancel();
    EXPECT_EQ(page.RepairButtonControl()->GetState(), CBigButton::Disabled);
    EXPECT_EQ(page.UninstallButtonControl()->GetState(), CBigButton::Disabled);
    EXPECT_EQ(page.CancelButtonControl()->GetState(), CBigButton::Disabled);
    page.EnableCancel();
    EXPECT_EQ(page.UninstallButtonControl()->GetState(), CBigButton::Normal);
}

TEST_F(WizardPages, TheCompletionPageClosesOrFinishes)
{
    // The icons are looked up by the same numbers PageImages registers, so the Cancel button's
    // icon can be compared by pointer.
    CSkinImage* okIcon = SkinDrawing::Image(s_skin->Resources(), 722);
    CSkinImage* cancelIcon = SkinDrawing::Image(s_skin->Resources(), 713);
    // Every way of closing the finished wizard ends it through the wizard's
    // finish, which offers a pending restart; only Next (after an install or
    // an update) also starts the installed product.
    struct Case
    {
        int mode;
        CSkinImage* icon;
        bool nextOffered;
    } cases[] = {
        {kInstall, cancelIcon, true},
        {kRepair, okIcon, false}, // after maintenance the button reads OK
        {kUninstall, okIcon, false},
    };
    // Per mode, the icon on the Cancel button and whether a Next button exists both change; every
    // close must still record only "finish quietly".
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        InstallCompletePage page;
        ASSERT_NE(page.CreatePage(owner.Handle(), c.mode), nullptr);
        EXPECT_EQ(page.CancelButtonControl()->Icon(), c.icon);
        // All three closes go to the same page, so the page keeps handling commands after it has
        // been closed once.
        const struct
        {
            WORD id;
            WORD code;
        } closes[] = {{CInstallerPage::Cancel, 0},
                      {CInstallerPage::CancelButton, WM_LBUTTONUP},
                      {CInstallerPage::CloseButton, WM_LBUTTONUP}};
        for (const auto& close : closes)
        {
            wizard.calls.clear();
            Command(page, close.id, close.code);
            EXPECT_EQ(wizard.Calls(), "finish quietly") << close.id;
        }
        // ASSERT rather than EXPECT, so an absent Next button is never dereferenced below.
        ASSERT_EQ(page.NextButtonControl() != nullptr, c.nextOffered);
        if (!c.nextOffered)
            continue;
        EXPECT_EQ(page.NextButtonControl()->GetState(), CBigButton::Normal) << "Next launches the product";
        wizard.calls.clear();
        Command(page, CInstallerPage::NextButton, WM_LBUTTONUP);
        EXPECT_EQ(wizard.Calls(), "next");
    }
}

TEST_F(WizardPages, TheInterruptionPageStartsAgainOrCloses)
{
    struct Case
    {
        WORD command;
        const char* calls;
    } cases[] = {{CInstallerPage::Next, "restart"},
                 {CInstallerPage::Cancel, "close"},
                 {CInstallerPage::NothingToChoose, "close"},
                 {CInstallerPage::CloseButton, "close"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        wizard.calls.clear();
        CInterruptionPage page;
        ASSERT_NE(page.CreatePage(owner.Handle(), kInstall), nullptr);
        // Code 0 goes with every command here, the close button's included, and the page still
        // acts on each one.
        Command(page, c.command, 0);
        EXPECT_EQ(wizard.Calls(), c.calls);
    }

    // Unlike the other pages' Next, starting again is offered at once.
    {
        // Its own scope, so this page is destroyed before the unattended page below is created.
        CInterruptionPage page;
        page.CreatePage(owner.Handle(), kInstall);
        ASSERT_NE(page.NextButtonControl(), nullptr);
        EXPECT_EQ(page.NextButtonControl()->GetState(), CBigButton::Normal);
    }

    // Shown unattended it closes the wizard, and showing clears the hourglass.
    wizard.calls.clear();
    CInterruptionPage page;
    page.CreatePage(owner.Handle(), kInstall);
    // The page is marked busy first, so the test can see ShowPage clear it.
    page.SetBusy(true);
    page.SetUnattended();
    page.ShowPage(0, 0);
    // The busy flag is already false before Pump, so showing clears it; the "close" only arrives
    // once Pump dispatches what showing queued.
    EXPECT_FALSE(page.IsBusy());
    Pump();
    EXPECT_EQ(wizard.Calls(), "close");
}

TEST(InterruptionTexts, TellHowTheRunStoppedAndWhatBecameOfItsChanges)
{
    // The two fields of `why` are a flag and how much was undone; the last three fields are the
    // text ids expected, and 0 stands for no description.
    struct Case
    {
        const char* what;
        int mode;
        bool updating;
        RunInterruption why;
        long heading;
        long description;
        int nameArguments;
    };
    // With no rollback tried, mode 2 keeps heading 40702 whether updating or not, but an update
    // gets no description; once a rollback was tried, the flag chooses the heading (40730 or
    // 40732), the undone amount chooses the description (40734 or 40736), and nameArguments drops
    // to 1.
    const Case cases[] = {
        {"install, no rollback", 2, false, {false, UndoneChanges::NotTried}, 40702, 40704, 2},
        {"update, no rollback", 2, true, {true, UndoneChanges::NotTried}, 40702, 0, 2},
        {"cancelled, all undone", 2, false, {false, UndoneChanges::All}, 40730, 40734, 1},
        {"failed, all undone", 2, false, {true, UndoneChanges::All}, 40732, 40734, 1},
        {"failed, some stay", 2, false, {true, UndoneChanges::Part}, 40732, 40736, 1},
        {"update failed, the new version stays", 2, true, {true, UndoneChanges::Part}, 40732, 40736, 1},
        {"uninstall", 4, false, {true, UndoneChanges::NotTried}, 40712, 40714, 0},
        {"repair", 8, false, {false, UndoneChanges::NotTried}, 40722, 40724, 0},
    };
    for (const Case& c : cases)
    {
        InterruptionTexts texts;
        ASSERT_TRUE(ChooseInterruptionTexts(c.mode, c.updating, c.why, texts)) << c.what;
        EXPECT_EQ(texts.heading, c.heading) << c.what;
        EXPECT_EQ(texts.description, c.description) << c.what;
        EXPECT_EQ(texts.nameArguments, c.nameArguments) << c.what;
        // The band title depends only on the mode: 40700 for 2, 40710 for 4, and 40720 for 8.
        EXPECT_EQ(texts.bandTitle, c.mode == 2 ? 40700 : c.mode == 4 ? 40710 : 40720) << c.what;
    }
    InterruptionTexts texts;
    // Mode 16 is none of 2, 4 or 8, so the function reports failure.
    EXPECT_FALSE(ChooseInterruptionTexts(16, false, RunInterruption(), texts)) << "no text for other modes";
}

TEST_F(WizardPages, TheProgressPageOffersCancellingOnlyWhileAPackageRuns)
{
    CProgressPage page;
    ASSERT_NE(page.CreatePage(owner.Handle(), kInstall), nullptr);
    ASSERT_NE(page.List(), nullptr);
    page.ShowPage(0, 0);
    ::SendMessageW(page.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(page.CancelButtonControl()->GetState(), CBigButton::Disabled) << "until the first package begins";

    page.SetPackageCount(3);
    // -1 means no package has begun; setting the count does not begin one.
    EXPECT_EQ(page.CurrentPackage(), -1);
    page.BeginPackage(0, 3, L"Orbilink");
    EXPECT_EQ(page.CurrentPackage(), 0);
    EXPECT_EQ(page.CancelButtonControl()->GetState(), CBigButton::Normal);
    // Coming back to the page (an answered question, another program) keeps it.
    ::SendMessageW(page.Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
    ::SendMessageW(page.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(page.CancelButtonControl()->GetState(), CBigButton::Normal) << "still offered after activation";

    // The application may take the cancel over (a program package runs).
    wizard.takeOverCancel = true;
    Command(page, CInstallerPage::Cancel, 0);
    EXPECT_EQ(wizard.Calls(), "take over");

    // Otherwise the question: No goes on, Yes cancels and shows the hourglass.
    wizard.takeOverCancel = false;
    wizard.calls.clear();
    // The answer is registered before the command, because the command blocks inside the modal
    // alert.
    AnswerAlert(IDNO);
    Command(page, CInstallerPage::Cancel, 0);
    // The wizard is asked first every time, so "take over" is recorded even when the user then
    // declines; No adds nothing after it.
    EXPECT_EQ(wizard.Calls(), "take over");
    EXPECT_FALSE(page.IsBusy());

    // Enter answers the default, No.
    wizard.calls.clear();
    // The Enter key is posted to the focused control rather than a button being clicked, so the
    // alert's default button decides the answer.
    WhenWindowShows(kAlertClassName, [](HWND) { ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 0); });
    Command(page, CInstallerPage::Cancel, 0);
    EXPECT_EQ(wizard.Calls(), "take over");
    EXPECT_FALSE(page.IsBusy());

    wizard.calls.clear();
    AnswerAlert(IDYES);
    // The close button asks the same question as Cancel; Yes adds "cancel", sets the hourglass,
    // and disables Cancel so it is not asked again.
    Command(page, CInstallerPage::CloseButton, 0);
    EXPECT_EQ(wizard.Calls(), "take over cancel");
    EXPECT_TRUE(page.IsBusy());
    EXPECT_EQ(page.CancelButtonControl()->GetState(), CBigButton::Disabled);

    // Starting again: a fresh list, no hourglass, cancelling offered again.
    page.ResetProgress();
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(page.CurrentPackage(), -1);
    EXPECT_NE(page.List(), nullptr);
    EXPECT_EQ(page.CancelButtonControl()->GetState(), CBigButton::Normal);
}

TEST_F(WizardPages, WhileTheRunRollsBackNothingCancelsIt)
{
    CProgressPage page;
    page.CreatePage(owner.Handle(), kInstall);
    page.ShowPage(0, 0);
    page.SetPackageCount(2);
    page.BeginPackage(1, 2, L"Driver");
    ASSERT_EQ(page.CancelButtonControl()->GetState(), CBigButton::Normal);
    // A cancel question still open when the rollback begins goes, unanswered.
    WhenWindowShows(kAlertClassName, [&page](HWND) { page.BeginUndo(0); });
    Command(page, CInstallerPage::Cancel, 0);
    EXPECT_EQ(wizard.Calls(), "take over") << "nothing cancelled";
    EXPECT_EQ(page.CancelButtonControl()->GetState(), CBigButton::Disabled);
    EXPECT_TRUE(page.List()->IsUndoing());
    EXPECT_EQ(page.CurrentPackage(), 0);
    // Neither Cancel nor the close button asks or cancels now.
    wizard.calls.clear();
    // The handler would answer Yes, so any question that did appear would also show up as a cancel
    // call.
    bool asked = false;
    WhenWindowShows(kAlertClassName, [&asked](HWND alert) {
        asked = true;
        ::SendMessageW(::GetDlgItem(alert, IDYES), WM_LBUTTONDOWN, MK_LBUTTON, 0);
        ::SendMessageW(::GetDlgItem(alert, IDYES), WM_LBUTTONUP, 0, 0);
    });
    Command(page, CInstallerPage::Cancel, 0);
    Command(page, CInstallerPage::CloseButton, 0);
    ModalDriver::Stop();
    EXPECT_FALSE(asked);
    EXPECT_EQ(wizard.Calls(), "");
    EXPECT_EQ(page.CancelButtonControl()->GetState(), CBigButton::Disabled);
    // Starting again ends it.
    page.ResetProgress();
    EXPECT_FALSE(page.List()->IsUndoing());
}

TEST_F(WizardPages, TheEndOfTheRunClosesAnOpenCancelQuestion)
{
    CProgressPage page;
    page.CreatePage(owner.Handle(), kInstall);
    page.ShowPage(0, 0);
    page.BeginPackage(0, 1, L"Orbilink");
    // The run ends while the user still looks at the question: it closes as
    // if answered No and nothing is cancelled.
    WhenWindowShows(kAlertClassName, [&page](HWND) { page.FinishProgress(); });
    Command(page, CInstallerPage::Cancel, 0);
    EXPECT_EQ(wizard.Calls(), "take over");
    EXPECT_FALSE(page.IsBusy());
}
