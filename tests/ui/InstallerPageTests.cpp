/*
 * Drives CInstallerPage, the window that wizard pages are built on, through real Win32 messages.
 * Each test first builds a skin of solid-colour images, then creates a page under a test owner. It
 * then sends commands, hit tests, activation, key and theme messages. A CRecordingWizard created
 * before the action records the navigation calls the page makes, and the test compares them as one
 * string. Alerts are answered from WhenWindowShows callbacks registered before the command that
 * opens them. Pixel reads taken after UpdateWindow check the painted background, icon and title.
 */
#include "ui/InstallerPage.h"

#include "controls/BigButton.h"
#include "resources/HighContrastTheme.h"
#include "ui/AlertDialog.h"
#include "ui/Wizard.h"

#include "tests/controls/TestSkin.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/RecordingWizard.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// The page background. It must differ from the system COLOR_WINDOW, which is asserted before the
// theme test, or the switch between skin and theme could not be seen.
constexpr COLORREF kPageColour = RGB(250, 250, 250);
// The colour of the 24 by 24 entry. PaintsTheFrame looks for it at (15, 15), which lies inside an
// icon drawn from (5, 5) to (28, 28).
constexpr COLORREF kIconColour = RGB(0, 120, 0);
// This colour belongs to no skin image. The tests count title pixels of exactly this value, so it
// has to match the colour the page draws skinned titles in.
constexpr COLORREF kCaptionText = RGB(245, 245, 245);
// Run modes passed to CreatePage and reported back by Wizard::RunMode. Only pages created with
// kInstall get a Next button.
constexpr int kInstall = 2;
constexpr int kUninstall = 4;

// Each entry gives an image id with its width, height and fill colour, so a pixel read shows which
// image was drawn at that point. The 611 by 550 entry sets the page window size checked in the
// first test.
CTestSkin PageSkin()
{
    return CTestSkin({{729, 611, 550, kPageColour},
                      {701, 24, 24, kIconColour},
                      {950, 50, 50, RGB(10, 10, 10)},
                      {956, 50, 50, RGB(40, 40, 40)},
                      {724, 10, 10, RGB(0, 200, 0)},
                      {792, 10, 10, RGB(0, 100, 0)},
                      {713, 10, 10, RGB(200, 0, 0)},
                      {789, 10, 10, RGB(100, 0, 0)},
                      {745, 18, 14, RGB(200, 0, 0)},
                      {50000, 18, 14, RGB(0, 0, 200)},
                      {752, 350, 40, RGB(30, 30, 90)},
                      {751, 350, 4, RGB(250, 250, 250)},
                      {750, 350, 60, RGB(200, 200, 200)},
                      {50010, 20, 16, RGB(120, 0, 0)}});
}

// Dispatches every queued message until the queue is empty. It is needed where the page posts its
// next step instead of making the call at once.
void Pump()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Sends the command synchronously, as a child control would. The low word holds the control id,
// the high word the notification code, and the zero lParam carries no control handle.
void Command(const CInstallerPage& page, WORD id, WORD code)
{
    ::SendMessageW(page.Handle(), WM_COMMAND, MAKEWPARAM(id, code), 0);
}
} // namespace

TEST(InstallerPage, CreatesItsWindowAndButtonsForTheRunMode)
{
    CTestSkin skin = PageSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;

    CInstallerPage install(L"LicencePage");
    // CreatePage returns the page window, or nullptr on failure. It also sets the wizard-wide run
    // mode checked on the next line.
    ASSERT_NE(install.CreatePage(owner.Handle(), kInstall), nullptr);
    EXPECT_EQ(Wizard::RunMode(), kInstall);
    RECT rect{};
    ::GetWindowRect(install.Handle(), &rect);
    EXPECT_EQ(rect.right - rect.left, 611) << "the size of the background image";
    EXPECT_EQ(rect.bottom - rect.top, 550);
    EXPECT_FALSE(::IsWindowVisible(install.Handle())) << "pages are created hidden";
    // WS_EX_CONTROLPARENT lets dialog navigation move with Tab into the page's child controls.
    EXPECT_TRUE(::GetWindowLongPtrW(install.Handle(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    ASSERT_NE(install.NextButtonControl(), nullptr);
    EXPECT_EQ(install.NextButtonControl()->GetState(), CBigButton::Disabled) << "Next starts disabled";
    ASSERT_NE(install.CancelButtonControl(), nullptr);
    EXPECT_EQ(install.CancelButtonControl()->GetState(), CBigButton::Normal);
    RECT cancel{};
    ::GetWindowRect(install.CancelButtonControl()->Handle(), &cancel);
    // The Cancel button sits 70 from the right edge and 53 from the bottom, so on the 611 by 550
    // page it is at (541, 497).
    EXPECT_EQ(cancel.left - rect.left, 611 - 70);
    EXPECT_EQ(cancel.top - rect.top, 550 - 53);
    // 638 and 640 are the ids the later tests command as close and minimise.
    for (int id : {638, 640})
        EXPECT_NE(::GetDlgItem(install.Handle(), id), nullptr) << id;

    // In uninstall mode the page has no Next button, so id 660, which the navigation test uses as
    // Next, is absent.
    CInstallerPage uninstall(L"CProgressPage");
    ASSERT_NE(uninstall.CreatePage(owner.Handle(), kUninstall), nullptr);
    EXPECT_EQ(uninstall.NextButtonControl(), nullptr) << "no Next button outside install mode";
    EXPECT_EQ(::GetDlgItem(uninstall.Handle(), 660), nullptr);
}

TEST(InstallerPage, TurnsCommandsIntoNavigation)
{
    CTestSkin skin = PageSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    struct Case
    {
        const wchar_t* page;
        WORD id;
        WORD code;
        const char* calls;
    } cases[] = {
        {L"LicencePage", 660, WM_LBUTTONUP, "next"},
        {L"LicencePage", 660, 0, "next"},
        {L"LicencePage", 660, 5, ""}, // buttons send only two forms
        {L"LicencePage", 100, 7, "next"},
        {L"CInterruptionPage", 100, 0, "restart"},
        {L"CInterruptionPage", 660, WM_LBUTTONUP, "restart"},
        {L"LicencePage", 101, 0, "previous"},
        {L"LicencePage", 638, WM_LBUTTONUP, "close"}, // no question outside the progress page
        {L"LicencePage", 638, 3, ""},
        {L"LicencePage", 662, 0, "close"},
        {L"MaintenancePage", 102, 0, "close"},
        {L"InstallCompletePage", 999, 0, ""},
    };
    // Each case gets a fresh wizard and a fresh page, so the recorded calls start empty. The table
    // shows these rules: 660 acts only on code WM_LBUTTONUP or 0; 100 goes next with any code; an
    // interruption page turns both Next forms into "restart"; 101 goes back; 638 and 662 close; an
    // unknown id such as 999 does nothing.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << "/" << c.code);
        CRecordingWizard wizard;
        CInstallerPage page(c.page);
        ASSERT_NE(page.CreatePage(owner.Handle(), kInstall), nullptr);
        // SendMessageW returns only after the page has handled the command, so any call has been
        // recorded when the check runs.
        Command(page, c.id, c.code);
        EXPECT_EQ(wizard.Calls(), c.calls);
    }

    CRecordingWizard wizard;
    CInstallerPage page(L"LicencePage");
    page.CreatePage(owner.Handle(), kInstall);
    ::EnableWindow(page.Handle(), FALSE);
    Command(page, 100, 0);
    EXPECT_EQ(wizard.Calls(), "") << "a disabled page ignores commands";
}

TEST(InstallerPage, CancellingOnTheProgressPageAsksFirst)
{
    CTestSkin skin = PageSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    // -1 is the id of no button, which tells the callback to press Enter instead of clicking.
    constexpr int kEnter = -1; // Enter on the button that has the focus at first
    struct Case
    {
        WORD id;
        int answer;
        const char* calls;
    } cases[] = {
        {662, IDYES, "cancel"},
        {638, IDYES, "cancel"}, // the close button cancels the run, it does not close the wizard
        {662, IDNO, ""},
        {638, CAlertDialog::kCloseButtonId, ""},
        {662, kEnter, ""}, // "No" is the default: a stray Enter goes on
        {638, kEnter, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " answered " << c.answer);
        CRecordingWizard wizard;
        CInstallerPage page(L"CProgressPage");
        ASSERT_NE(page.CreatePage(owner.Handle(), kInstall), nullptr);
        int focused = 0;
        // The callback runs once an alert window appears, inside the modal loop that the command
        // below starts. That is why it must be registered before Command.
        WhenWindowShows(kAlertClassName, [&](HWND alert) {
            // The focus is recorded before answering, to prove the alert opens with No focused.
            focused = ::GetDlgCtrlID(::GetFocus());
            if (c.answer == kEnter)
            {
                ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
                return;
            }
            // The alert's button ids are the answer values themselves: IDYES, IDNO or the close
            // id.
            const HWND button = ::GetDlgItem(alert, c.answer);
            ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            ::SendMessageW(button, WM_LBUTTONUP, 0, 0);
        });
        // This returns only after the alert has closed, because the alert is modal.
        Command(page, c.id, WM_LBUTTONUP);
        EXPECT_EQ(focused, IDNO) << "the question starts on No";
        EXPECT_EQ(wizard.Calls(), c.calls);
        // Only Yes cancels. After Yes the page reports busy and its Cancel button is disabled;
        // after any other answer Cancel stays usable.
        const bool cancelled = c.answer == IDYES;
        EXPECT_EQ(page.IsBusy(), cancelled);
        EXPECT_EQ(page.CancelButtonControl()->GetState(), cancelled ? CBigButton::Disabled : CBigButton::Normal);
    }

    // Unattended, the question answers 0 without an alert: nothing happens.
    CRecordingWizard wizard;
    CInstallerPage page(L"CProgressPage");
    page.CreatePage(owner.Handle(), kInstall);
    page.SetUnattended();
    // When unattended, Ask returns 0, which is neither IDYES nor IDNO, so the cancel is not
    // carried out.
    EXPECT_EQ(page.Ask(L"Cancel?", MB_YESNO), 0);
    Command(page, 662, 0);
    EXPECT_EQ(wizard.Calls(), "");
    // FindWindowW by class shows that no alert window was ever created.
    EXPECT_EQ(::FindWindowW(kAlertClassName, nullptr), nullptr);
}

TEST(InstallerPage, ShowsMovesHidesAndComesBackAfterMinimising)
{
    CTestSkin skin = PageSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CRecordingWizard wizard;

    CInstallerPage page(L"LicencePage");
    page.CreatePage(owner.Handle(), kInstall);
    // ShowPage takes the screen position of the page's top-left corner.
    page.ShowPage(150, 120);
    EXPECT_TRUE(::IsWindowVisible(page.Handle()));
    EXPECT_TRUE(page.IsVisible());
    RECT rect{};
    ::GetWindowRect(page.Handle(), &rect);
    EXPECT_EQ(rect.left, 150);
    EXPECT_EQ(rect.top, 120);

    // The top 30 pixels drag the page; the rest is its client area.
    EXPECT_EQ(::SendMessageW(page.Handle(), WM_NCHITTEST, 0, MAKELPARAM(rect.left + 200, rect.top + 30)), HTCAPTION);
    EXPECT_EQ(::SendMessageW(page.Handle(), WM_NCHITTEST, 0, MAKELPARAM(rect.left + 200, rect.top + 31)), HTCLIENT);

    // Close id 640 with WM_LBUTTONUP hides the page window rather than destroying it.
    Command(page, 640, WM_LBUTTONUP);
    EXPECT_FALSE(::IsWindowVisible(page.Handle())) << "minimised";
    ::SendMessageW(page.Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(::IsWindowVisible(page.Handle())) << "switching to another program leaves it minimised";
    ::SendMessageW(page.Handle(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(::IsWindowVisible(page.Handle())) << "activating the application brings it back";

    page.HidePage();
    EXPECT_FALSE(::IsWindowVisible(page.Handle()));
    EXPECT_FALSE(page.IsVisible());
    // KeyForward turns false on a hidden licence page. The progress page below shows that the
    // result depends on the kind of page.
    EXPECT_FALSE(page.KeyForward());

    // Tab released on the hidden progress page passes on to the last page.
    CInstallerPage progress(L"CProgressPage");
    progress.CreatePage(owner.Handle(), kInstall);
    ::SendMessageW(progress.Handle(), WM_KEYUP, VK_TAB, 0);
    EXPECT_EQ(wizard.Calls(), "");
    progress.HidePage();
    EXPECT_TRUE(progress.KeyForward());
    ::SendMessageW(progress.Handle(), WM_KEYUP, VK_TAB, 0);
    EXPECT_EQ(wizard.Calls(), "activate");
}

TEST(InstallerPage, AnUnattendedPageGoesOnWithoutShowing)
{
    CTestSkin skin = PageSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CRecordingWizard wizard;
    CInstallerPage page(L"InstallCompletePage");
    page.CreatePage(owner.Handle(), kInstall);
    page.SetUnattended();
    // An unattended page keeps its window hidden, yet IsVisible reports true. So IsVisible
    // reflects the page's own state, not the window style.
    page.ShowPage(0, 0);
    EXPECT_FALSE(::IsWindowVisible(page.Handle()));
    EXPECT_TRUE(page.IsVisible());
    // The unattended page posts its step to the queue, so "next" is recorded only after the queue
    // is pumped.
    Pump();
    EXPECT_EQ(wizard.Calls(), "next");
}

TEST(InstallerPage, PaintsTheFrame)
{
    CTestSkin skin = PageSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CInstallerPage page(L"LicencePage");
    page.CreatePage(owner.Handle(), kInstall);
    page.SetTitle(L"Welcome to the installation");
    page.ShowPage(0, 0);
    ::UpdateWindow(page.Handle());
    HDC dc = ::GetDC(page.Handle());
    EXPECT_EQ(::GetPixel(dc, 300, 300), kPageColour) << "background";
    EXPECT_EQ(::GetPixel(dc, 15, 15), kIconColour) << "application icon at (5, 5)";
    int titlePixels = 0;
    // The title box is 230 by 15 pixels from (20, 45). Only pixels that exactly match the colour
    // count, and more than 20 matches are taken as drawn text.
    for (int x = 20; x < 250; ++x)
        for (int y = 45; y < 60; ++y)
            titlePixels += ::GetPixel(dc, x, y) == kCaptionText;
    ::ReleaseDC(page.Handle(), dc);
    EXPECT_GT(titlePixels, 20) << "the title in the caption text colour at (20, 45)";
}

// Windows tells the setup's windows of a new theme while a page shows: the
// page is drawn again in the theme's colours, and back in the skin's.
TEST(InstallerPage, FollowsAThemeChangeWhileShown)
{
    CTestSkin skin = PageSkin();
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    CInstallerPage page(L"LicencePage");
    page.CreatePage(owner.Handle(), kInstall);
    page.SetTitle(L"Welcome to the installation");
    page.ShowPage(0, 0);
    // Repaints the page and returns its background pixel at (300, 300) together with the number of
    // title-box pixels in the given colour.
    const auto look = [&page](COLORREF titleColour) {
        ::UpdateWindow(page.Handle());
        HDC dc = ::GetDC(page.Handle());
        const COLORREF background = ::GetPixel(dc, 300, 300);
        int titlePixels = 0;
        for (int x = 20; x < 250; ++x)
            for (int y = 45; y < 60; ++y)
                titlePixels += ::GetPixel(dc, x, y) == titleColour;
        ::ReleaseDC(page.Handle(), dc);
        return std::make_pair(background, titlePixels);
    };
    // On WM_SETTINGCHANGE, a non-null lParam string names the area of settings that changed. Here
    // it is sent with wParam 0.
    static const wchar_t themeArea[] = L"WindowsThemeElement";
    const struct
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } messages[] = {
        {WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0},
        {WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(themeArea)},
        {WM_SYSCOLORCHANGE, 0, 0},
    };
    // If the system window colour equalled the skin background, the theme switch could not be told
    // apart from the skin.
    ASSERT_NE(::GetSysColor(COLOR_WINDOW), kPageColour);
    // Whether the page uses the theme or the skin comes from HighContrastTheme, which the test
    // steers through its environment variable. Each of the three messages must make the page read
    // it again and repaint.
    for (const auto& m : messages)
    {
        SCOPED_TRACE(testing::Message() << "message " << m.message << ", wParam " << m.wParam);
        ::SetEnvironmentVariableW(HighContrastTheme::kVariable, L"1");
        ::SendMessageW(page.Handle(), m.message, m.wParam, m.lParam);
        // With the theme on, the background is COLOR_WINDOW and the title uses COLOR_WINDOWTEXT.
        auto [background, titlePixels] = look(::GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(background, ::GetSysColor(COLOR_WINDOW)) << "a plain background in the theme's window colour";
        EXPECT_GT(titlePixels, 20) << "the title in the theme's text colour";

        ::SetEnvironmentVariableW(HighContrastTheme::kVariable, L"0");
        ::SendMessageW(page.Handle(), m.message, m.wParam, m.lParam);
        // std::tie reuses the two names bound by the structured binding above.
        std::tie(background, titlePixels) = look(kCaptionText);
        EXPECT_EQ(background, kPageColour) << "the skin's background again";
        EXPECT_GT(titlePixels, 20) << "the title in the skin's caption colour again";
    }
    // Another setting changes nothing.
    ::SetEnvironmentVariableW(HighContrastTheme::kVariable, L"1");
    ::SendMessageW(page.Handle(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_EQ(look(kCaptionText).first, kPageColour);
    ::SetEnvironmentVariableW(HighContrastTheme::kVariable, nullptr);
}
