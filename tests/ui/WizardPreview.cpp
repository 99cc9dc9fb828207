// Shows one scene of the wizard with a setup file's real skin, texts and
// font, for screenshots: an alert of a kind, a page frame, or the push
// buttons in each of their states.
//   wizard_preview <setup file> <language code> <scene> [high-contrast]
// With "high-contrast" the scene is drawn as under a black high-contrast
// theme (tests/support/HighContrastPalette.h).
// Scenes: alert0 .. alert6, page, page-rtl, buttons, licence, licence-dialog,
// language, cancel (the progress page asking whether to cancel),
// maintenance, complete (after an install), interruption.
#include "config/Configuration.h"
#include "controls/BigButton.h"
#include "controls/StepIndicator.h"
#include "controls/StyledButton.h"
#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"
#include "resources/Fonts.h"
#include "resources/HighContrastTheme.h"
#include "resources/Resources.h"
#include "ui/AlertDialog.h"
#include "ui/InstallerPage.h"
#include "ui/LanguageDialog.h"
#include "ui/LicenceDialog.h"
#include "ui/InstallCompletePage.h"
#include "ui/InterruptionPage.h"
#include "ui/LicencePage.h"
#include "ui/MaintenancePage.h"
#include "ui/ProgressPage.h"
#include "ui/Wizard.h"

#include "tests/support/HighContrastPalette.h"

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Text ids read from the language file loaded in wWinMain.
constexpr long kWindowTitle = 40000;
constexpr long kRestartQuestion = 40604;
constexpr long kCancelQuestion = 40600;
constexpr long kLanguageQuestion = 40800;
// The run modes the pages are made for.
constexpr int kInstallMode = 2;
constexpr int kMaintenanceMode = 4;

// The string starts empty, and whatever GetText leaves in it is returned.
std::wstring Text(CResources& resources, long id)
{
    std::wstring text;
    resources.GetText(id, text);
    return text;
}

// The licence file of a language, extracted from the payload into a
// folder of the preview's own; its path.
std::wstring ExtractLicence(CPayloadExtractor& extractor, const CConfiguration& configuration,
                            const std::wstring& language)
{
    // GetTempPathW gives a path ending in a backslash, so the preview's folder name is appended
    // directly.
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring destination = std::wstring(temp) + L"wizard_preview\\";
    // The file name is the configured prefix, then the language code, then the configured format.
    const std::wstring fileName =
        configuration.GetEulaFilePrefix() + language + configuration.GetEulaFileFormat();
    extractor.SetDestination(destination);
    extractor.ExtractFile(fileName, L"Installer\\Eula\\", true);
    return destination + L"Installer\\Eula\\" + fileName;
}

// GetMessageW returns 0 on WM_QUIT and -1 on error; either ends the loop.
void RunLoop()
{
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// A page showing every look of the two kinds of push button side by side.
class CButtonSheet : public CInstallerPage
{
public:
    // Uses the LicencePage layout; AfterCreateControls adds one button for each state of each
    // kind.
    CButtonSheet() : CInstallerPage(L"LicencePage") {}
    bool AfterCreateControls() override
    {
        // The big buttons get ids 1000 + state and sit 70 pixels apart, one row above the styled
        // buttons.
        for (int state = CBigButton::Disabled; state <= CBigButton::FocusedHovered; ++state)
        {
            auto button = std::make_unique<CBigButton>(this, 1000 + state);
            const int x = 40 + (state - 1) * 70;
            button->Create(this, RECT{x, 120, x + 50, 170}, 1000 + state, Ui::Instance(), L"");
            button->SetIcon(724);
            button->SetParentBackground(m_background, true);
            button->SetState(state);
            m_big.push_back(std::move(button));
        }
        for (int state = CStyledButton::Disabled; state <= CStyledButton::Rollover; ++state)
        {
            auto button = std::make_unique<CStyledButton>(this, 1100 + state);
            const int x = 40 + state * 70;
            button->Create(this, RECT{x, 220, x, 220}, 1100 + state, Ui::Instance(), L"");
            button->SetStyle(CStyledButton::BigPlain);
            button->SetState(state);
            m_styled.push_back(std::move(button));
        }
        return false;
    }

private:
    // The page owns its buttons, so they live exactly as long as the page.
    std::vector<std::unique_ptr<CBigButton>> m_big;
    std::vector<std::unique_ptr<CStyledButton>> m_styled;
};
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // The exit codes tell failures apart: 2 for arguments, 3 for the payload, 4 for the skin or
    // language, 5 for the licence dialog.
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!args || count < 4)
        return 2;
    const std::wstring setup = args[1];
    const std::wstring language = args[2];
    const std::wstring scene = args[3];

    Ui::SetInstance(instance);
    CPayloadExtractor extractor;
    if (extractor.OpenPayloadFrom(setup, nullptr) != PayloadResult::Success)
        return 3;
    CResources resources(&extractor);
    Ui::SetResources(&resources);
    CConfiguration configuration(extractor);
    CPayloadBuffer icf;
    // The configuration is read only when the file came out of the payload and is not empty.
    if (extractor.ReadToMemory(L"Installer\\Configuration.icf", icf) == PayloadResult::Success && !icf.IsEmpty())
        configuration.ReadConfiguration(icf.Data(), icf.Size());
    Ui::SetConfiguration(&configuration);
    // The palette is switched before HighContrastTheme::On is asked and the skin is loaded, so
    // both run after the switch.
    if (count > 4 && std::wstring(args[4]) == L"high-contrast")
        UseHighContrastPalette();
    resources.SetHighContrast(HighContrastTheme::On());
    if (resources.LoadSkin() != ResourceResult::Success ||
        resources.LoadLanguage(L"Installer_" + language + L".txt") != ResourceResult::Success)
        return 4;
    // The LANGID comes from the language code, and any code other than "ara" or "ger" gets 0x0409.
    const LANGID languageId = language == L"ara" ? 0x0401 : language == L"ger" ? 0x0407 : 0x0409;
    resources.ChooseFont(languageId, configuration);
    Ui::SetRightToLeft(language == L"ara" || scene == L"page-rtl");

    // A plain owner in the middle of the screen, as the main window is.
    CWindow::RegisterPageClass();
    // The owner is created but never shown.
    const HWND owner = ::CreateWindowExW(0, kPageClassName, L"", WS_POPUP, 340, 212, 600, 600, nullptr, nullptr,
                                         instance, nullptr);
    // Two steps, moved forward once, so pages that draw the step indicator have a current step.
    CStepIndicator steps(&resources);
    steps.SetCount(2);
    steps.Next();
    Wizard::SetSteps(&steps);

    // The digits after "alert" give the message box kind: "alert4" gives MB_YESNO and the restart
    // question, while any other number gives the cancel question.
    if (scene.rfind(L"alert", 0) == 0)
    {
        const unsigned kind = static_cast<unsigned>(std::wcstoul(scene.c_str() + 5, nullptr, 10));
        const std::wstring text = Text(resources, kind == MB_YESNO ? kRestartQuestion : kCancelQuestion);
        CAlertDialog alert;
        // The dialog opens again each time it closes, so the scene stays up until the process is
        // ended.
        for (;;)
            alert.RunModal(owner, text, Text(resources, kWindowTitle), kind);
    }
    if (scene == L"language")
    {
        for (;;)
        {
            // A new dialog is made each time round the loop.
            CLanguageDialog dialog(configuration, languageId, ProcessFonts().useSystemFont);
            dialog.RunModal(owner, Text(resources, kLanguageQuestion), Text(resources, kWindowTitle));
        }
    }
    if (scene == L"cancel")
    {
        CProgressPage progress;
        progress.CreatePage(owner, 2);
        progress.ShowPage(335, 87);
        // Each send shows the cancel question modally and returns once it is answered, then asks
        // again.
        for (;;)
            ::SendMessageW(progress.Handle(), WM_COMMAND, MAKEWPARAM(CInstallerPage::Cancel, 0), 0);
    }
    const bool licence = scene.rfind(L"licence", 0) == 0;
    // These pages set their own title and Next state; the rest get a fixed title and an enabled
    // Next.
    const bool ownTitle = licence || scene == L"maintenance" || scene == L"complete" || scene == L"interruption";
    int runMode = kInstallMode;
    std::unique_ptr<CInstallerPage> page;
    if (scene == L"buttons")
        page = std::make_unique<CButtonSheet>();
    else if (scene == L"maintenance")
    {
        page = std::make_unique<MaintenancePage>();
        runMode = kMaintenanceMode;
    }
    else if (scene == L"complete")
        page = std::make_unique<InstallCompletePage>();
    else if (scene == L"interruption")
        page = std::make_unique<CInterruptionPage>();
    else if (licence)
        page = std::make_unique<LicencePage>();
    else
        page = std::make_unique<CInstallerPage>(L"LicencePage");
    page->CreatePage(owner, runMode);
    if (!ownTitle)
        page->SetTitle(L"Welcome to the installation");
    page->ShowPage(335, 87);
    if (page->NextButtonControl() && !ownTitle)
        page->NextButtonControl()->SetState(CBigButton::Normal);
    if (scene == L"licence-dialog")
    {
        const std::wstring file = ExtractLicence(extractor, configuration, language);
        for (;;)
        {
            CLicenceDialog dialog;
            dialog.SetFile(file, CLicenceDialog::IsRichTextFile(file));
            // If the dialog cannot be created, the program exits with 5.
            if (!dialog.Create(page->Handle(), Text(resources, kWindowTitle)))
                return 5;
            dialog.RunModal(page->Handle());
        }
    }
    RunLoop();
    return 0;
}
