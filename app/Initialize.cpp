// The start-up sequence: payload, working folders, configuration, command
// line, detection, run mode, language, resources and the checks that decide
// whether the run can go on.
#include "app/InstallerApp.h"

#include "app/RunLogText.h"
#include "app/StartupTrace.h"
#include "base/AppMessages.h"
#include "base/ExitCodes.h"
#include "base/TextEncoding.h"
#include "controls/StepIndicator.h"
#include "engine/InstallerError.h"
#include "resources/Fonts.h"
#include "resources/HighContrastTheme.h"
#include "resources/TextFallback.h"
#include "ui/InstallerPage.h"
#include "ui/LanguageDialog.h"
#include "update/DownloadFolder.h"

#include <msi.h>

namespace
{
// True when a product is registered under `productCode`: its cache folder
// then holds what its repairs and uninstalls use.
bool IsProductRegistered(const std::wstring& productCode)
{
    return !productCode.empty() && ::MsiQueryProductStateW(productCode.c_str()) != INSTALLSTATE_UNKNOWN;
}

constexpr wchar_t kInitializationFailed[] = L"Initializing failed. Cannot proceed.";
constexpr long kTextApplicationName = 40000;
constexpr long kTextNotAdministrator = 40608;
constexpr long kTextNewerInstalled = 40610;
constexpr long kTextCacheFolderRefused = 40614;
// For language files older than that text.
constexpr wchar_t kCacheFolderRefused[] =
    L"Setup cannot use the folder %s: it is a link, or it belongs to another account. "
    L"Remove the folder, then run Setup again.";
constexpr long kTextLanguageQuestion = 40800;

// Why the cache folder cannot be used, for the setup's log.
const wchar_t* CacheFolderRefusal(ProtectedFolder::Result result)
{
    switch (result)
    {
    case ProtectedFolder::Result::ReparsePoint: return L"a link in its place";
    case ProtectedFolder::Result::ForeignOwner: return L"another account's folder";
    case ProtectedFolder::Result::UntrustedContent:
        return L"it holds files or links others may have put there while it was open to them";
    case ProtectedFolder::Result::NotAFolder: return L"a file of that name";
    default: return L"it cannot be created, secured or used";
    }
}
// Run-mode bits.
constexpr int kMaintenanceBits = 4 | 8 | 16;

// The language the user confirms in the language dialog over `owner`; 0
// when the dialog ends any other way.
LANGID AskForLanguage(const CConfiguration& configuration, const CResources& resources, LANGID current, HWND owner)
{
    wchar_t title[256] = {};
    if (owner)
        ::GetWindowTextW(owner, title, 256);
    std::wstring question;
    resources.GetText(kTextLanguageQuestion, question);
    CLanguageDialog dialog(configuration, current, ProcessFonts().useSystemFont);
    const int answer = dialog.RunModal(owner, FormatWithArgument(question, title), title);
    std::wstring name;
    LANGID chosen = 0;
    dialog.GetSelection(name, chosen);
    return answer == CLanguageDialog::kConfirmed ? chosen : 0;
}
} // namespace

int CInstallerApp::ChooseRunModeFromOptions() const
{
    const CommandLineState& options = m_configuration->CommandLine();
    if (options.xOptionGiven)
        return RunMode::Maintenance;
    if (options.maintenanceRequested)
        return RunMode::Maintenance;
    if (options.forceRepair)
        return RunMode::ForcedRepair;
    return -1;
}

void CInstallerApp::ReadSilentMode()
{
    m_passive = m_configuration->IsPassive();
    const std::wstring letters = m_passive ? std::wstring(L"1") : m_configuration->GetSilentMode();
    static const wchar_t kLetters[ShowFlagCount] = {L'S', L'G', L'E', L'W', L'L', L'R', L'M', L'T', L'P', L'F', L'I'};
    m_silent = letters == L"1";
    for (int flag = 0; flag < ShowFlagCount; ++flag)
        m_show[flag] = letters.empty() || (!m_silent && letters.find(kLetters[flag]) != std::wstring::npos);
}

bool CInstallerApp::LoadLanguageFile(LANGID language)
{
    const std::wstring code = GetLanguageCode(language);
    return !code.empty() && m_resources->LoadLanguage(L"Installer_" + code + L".txt") == ResourceResult::Success;
}

void CInstallerApp::Fail(const std::wstring& why)
{
    Log(L"Start-up failed: " + why);
    if (m_exitCode == ExitCode::Success)
        m_exitCode = ExitCode::InitializationFailed;
    // A silent run has nobody to click the message away; its exit code
    // says what happened. The failure may come before the options are read.
    // The message names the file and what is wrong with it, as the log does:
    // the person who sees it may be the author testing the setup.
    if (!m_silent && CConfiguration::SilentModeOnCommandLine(m_commandLine) != L"1")
        ::MessageBoxW(m_hwnd, (std::wstring(kInitializationFailed) + L"\n\n" + why).c_str(), L"Installer", MB_OK);
    CloseWizard();
}

std::wstring CInstallerApp::LanguageFileFailure(LANGID language) const
{
    if (m_configuration->General().languages.empty())
        return L"Installer\\Configuration.icf: no LANGUAGES line in [GENERAL] (the languages the setup offers)";
    const std::wstring number = std::to_wstring(language);
    const std::wstring code = GetLanguageCode(language);
    if (code.empty())
        return L"language " + number + L": not a language the setup has a file name for";
    return L"Installer\\Language\\Installer_" + code + L".txt (language " + number +
           L"): " + m_resources->LanguageFileProblem();
}

bool CInstallerApp::ChooseInstallLanguage()
{
    const std::vector<long>& languages = m_configuration->General().languages;
    LANGID chosen = 0;
    long requested = 0;
    std::wstring reason;
    if (languages.size() == 1)
    {
        chosen = static_cast<LANGID>(languages.front());
        reason = L"the only configured language";
    }
    else if (languages.size() > 1)
    {
        const bool languageGiven = m_configuration->GetLanguageOverride(requested);
        if (m_show[ShowG] && !languageGiven)
        {
            chosen = AskForLanguage(*m_configuration, *m_resources, m_languages->Selected(), m_hwnd);
            reason = L"chosen in the language dialog";
        }
        if (chosen == 0 && languageGiven && LoadLanguageFile(static_cast<LANGID>(requested)))
        {
            chosen = static_cast<LANGID>(requested);
            reason = L"given by /LANG";
        }
        if (chosen == 0) // chosen automatically, also when the dialog was not confirmed
        {
            chosen = m_languages->SelectLanguage(m_runMode);
            reason = (languageGiven ? L"/LANG names no usable language file; " : L"") + m_languages->Reason();
        }
    }
    if (chosen == 0)
        return false;
    m_languages->SetSelected(chosen, reason);
    m_resources->ChooseFont(chosen, *m_configuration);
    if (!LoadLanguageFile(chosen))
    {
        Fail(LanguageFileFailure(chosen));
        return false;
    }
    Ui::SetRightToLeft(IsRightToLeft(chosen));
    return true;
}

bool CInstallerApp::ReadPayloadAndConfiguration()
{
    const std::wstring cacheRoot = GetCacheRoot();
    m_extractor->OpenPayload(m_hwnd);
    StartupTrace::Mark(L"payload opened");
    m_cacheQueue.SetParallel(m_extractor->ExtractionThreads());
    Log(m_extractor->IsArchiveOpen() ? L"Payload: opened; packages are cached " +
                                           std::to_wstring(m_extractor->ExtractionThreads()) + L" at a time"
                                     : L"Payload: none; the files beside the setup are used");
    m_tempFolder.EnsureTempFolder();
    StartupTrace::Mark(L"temporary folder");
    m_extractor->SetWorkingFolder(cacheRoot);
    m_configuration->ReadMergeOption(m_commandLine);
    std::wstring cacheFolder = cacheRoot;
    const bool layoutReady = m_configuration->PrepareWorkingLayout(cacheFolder);
    StartupTrace::Mark(L"configuration read");
    OpenLog(); // named after the product, known from the configuration now
    StartupTrace::Mark(L"log file opened");
    return layoutReady;
}

bool CInstallerApp::PrepareRun()
{
    if (!m_extractor || !m_configuration)
    {
        Fail(L"the setup's parts could not be made");
        return false;
    }
    if (m_parts == Parts::ForUnpacking)
    {
        Unpack();
        return false;
    }
    if (!ReadPayloadAndConfiguration())
    {
        Fail(FormatConfigurationProblem(m_configuration->Problem()));
        return false;
    }
    const size_t foreign = m_engine->RemoveForeignPlatformPackages(*m_configuration);
    if (foreign > 0)
        Log(L"Packages for another platform left out: " + std::to_wstring(foreign));
    m_engine->DetectInstalledStates(*m_configuration, true);
    LogDetection();
    StartupTrace::Mark(L"installed packages detected");

    m_configuration->ApplyCommandLine(m_commandLine);
    LogCommandLine();
    StartupTrace::Mark(L"command line applied");
    // Known from here: a skin or a language file that fails below is
    // reported without a message box when SILENTMODE=1 makes the run silent.
    ReadSilentMode();
    m_runMode = ChooseRunModeFromOptions();
    if (!m_hwnd)
    {
        // No window system (a session without a desktop): the workers would
        // report to nobody and no page could show. Unpacking needed none.
        Log(L"Start-up failed: no window can be made (a session without a desktop)");
        m_exitCode = ExitCode::InitializationFailed;
        CloseWizard();
        return false;
    }
    const bool modeFromOptions = m_runMode >= 0;
    if (!modeFromOptions)
        m_runMode = m_engine->DetectMainProductState(*m_configuration);
    Log(std::wstring(L"Run mode: ") + RunModeText(m_runMode) +
        (modeFromOptions ? L", as the command line asks" : L", from the installed products"));
    if (CPackage* main = PackageAt(m_configuration->GetMainPackageIndex()))
        m_mayCacheAhead = !IsProductRegistered(main->productCode);
    StartupTrace::Mark(L"run mode from the installed products");

    m_languages->SelectLanguage(m_runMode);
    // With a high-contrast theme on, the theme's colours stand in for the skin's.
    m_resources->SetHighContrast(HighContrastTheme::On());
    if (m_resources->HighContrast())
        Log(L"A high-contrast theme is on: the pages take its colours");
    StartupTrace::Mark(L"language selected, high contrast read");
    if (m_resources->LoadSkin() != ResourceResult::Success)
    {
        Fail(L"Installer\\Graphic\\Skin.icf: " + m_resources->SkinFileProblem());
        return false;
    }
    // Refused here rather than shown as pages without a size.
    StartupTrace::Mark(L"skin file read");
    if (const std::wstring missing = m_resources->RequiredImageProblem(); !missing.empty())
    {
        Fail(missing);
        return false;
    }
    StartupTrace::Mark(L"required images decoded");
    m_steps = std::make_unique<CStepIndicator>(m_resources.get());
    Wizard::SetSteps(m_steps.get());
    const bool languageLoaded = LoadLanguageFile(m_languages->Selected());
    m_resources->ChooseFont(m_languages->Selected(), *m_configuration);
    if (!languageLoaded)
    {
        Fail(LanguageFileFailure(m_languages->Selected()));
        return false;
    }
    StartupTrace::Mark(L"language file read, font chosen");
    const Icf::LogMode log = m_configuration->GetLogMode();
    m_engine->SetLogSettings(log.attributes != 0, log.mode);

    // Found from the installed products, maintenance means this version is
    // installed under another product code than the setup's main package
    // (the same product code would be maintenance of this version, which a
    // silent run repairs). Unattended, the maintenance page would choose
    // removal: a silent run that was not asked to remove never does.
    if (m_silent && !modeFromOptions && m_runMode == RunMode::Maintenance)
    {
        RefuseSilentRemoval();
        return false;
    }
    m_show[ShowG] = false;
    if (m_runMode & RunMode::Install)
    {
        if (!ChooseInstallLanguage())
        {
            m_show[ShowS] = false;
            if (m_exitCode == ExitCode::Success)
                m_exitCode = ExitCode::InitializationFailed;
            CloseWizard();
            return false;
        }
        m_languages->ForgetPackageLanguages();
    }
    Log(L"Language: " + std::to_wstring(m_languages->Selected()) + L", " + m_languages->Reason());
    // Once a run, for the file the run speaks: which texts come from English.
    const std::wstring missingTexts = MissingTextsLogLine(m_languages->Selected(), m_resources->MissingTexts());
    if (!missingTexts.empty())
        Log(missingTexts);
    Log(std::wstring(L"Silent mode: ") +
        (m_silent ? L"fully silent" : m_configuration->GetSilentMode().empty() ? L"off" : m_configuration->GetSilentMode().c_str()));
    std::wstring title;
    m_resources->GetText(kTextApplicationName, title);
    if (m_hwnd)
        ::SetWindowTextW(m_hwnd, title.c_str());

    StartupTrace::Mark(L"install language chosen");
    if (!CPackageEngine::IsAdministrator())
    {
        std::wstring text;
        m_resources->GetText(kTextNotAdministrator, text);
        Log(L"Refused: administrator rights are missing");
        ShowAlert(text, MB_OK);
        m_exitCode = ExitCode::NotAdministrator;
        CloseWizard();
        return false;
    }
    StartupTrace::Mark(L"administrator rights checked");
    if (!(m_runMode & kMaintenanceBits) && !(m_runMode & RunMode::Install))
    {
        if ((m_runMode & RunMode::NewerInstalled) && !m_engine->UpdateAvailable(m_configuration.get()))
        {
            std::wstring text;
            m_resources->GetText(kTextNewerInstalled, text);
            Log(L"Refused: a newer version of the product is installed");
            ShowAlert(text, MB_OK);
            m_exitCode = ExitCode::NewerVersionInstalled;
            CloseWizard();
            return false;
        }
        if (m_runMode == RunMode::NoMainPackage)
        {
            Log(L"Nothing to do: the configuration names no main package");
            m_exitCode = ExitCode::NothingToDo;
            CloseWizard();
            return false;
        }
    }
    // The run goes on: its cache folder is checked (and made) meanwhile,
    // and taken before anything shows or uses it (TakeCacheFolder).
    if (CPackage* main = PackageAt(m_configuration->GetMainPackageIndex()))
        m_cacheFolderCheck.Start(main->productCode);
    StartupTrace::Mark(L"cache folder check started");
    return true;
}

void CInstallerApp::RefuseSilentRemoval()
{
    std::wstring found;
    if (const CPackage* main = PackageAt(m_configuration->GetMainPackageIndex()))
    {
        std::vector<RelatedProduct> installed;
        if (m_engine->QueryRelatedProducts(main->upgradeCode, installed) && !installed.empty())
            found = L" as " + installed.front().productCode + L" " + installed.front().versionString;
        found = L"the main package " + main->packageName + L" is installed" + found + L", not as its configured "
                L"product code " + main->productCode + L"; ";
    }
    Log(L"Refused: " + found + L"a silent run repairs only the product code it installs and removes nothing "
        L"unless /X or /MAINTENANCE asks for it (PRODUCTGUID must be the package's ProductCode)");
    m_exitCode = ExitCode::OtherProductCodeInstalled;
    CloseWizard();
}

// The product's cache folder comes into being only in a run with
// administrator rights, by the check PrepareRun starts: later maintenance
// runs start programs from it with those rights, so a folder somebody else
// made or linked elsewhere is refused. Its answer is taken once.
bool CInstallerApp::TakeCacheFolder()
{
    if (m_cacheFolderTaken)
        return m_cacheSecured;
    m_cacheFolderTaken = true;
    std::wstring refused;
    const ProtectedFolder::Result secured = m_cacheFolderCheck.Wait(refused);
    StartupTrace::Mark(L"cache folder check taken");
    if (secured == ProtectedFolder::Result::Ready && m_configuration->UseCacheFolder(GetInstallationCacheFolder()))
    {
        m_cacheSecured = true;
        Log(L"Cache folder: " + GetInstallationCacheFolder());
        // A run that ended in the middle of a web update's download (closed,
        // cancelled, ended from outside) had no chance to remove it.
        RemoveLeftDownloadFolders(GetInstallationCacheFolder());
        // Taking the packages into the cache starts from the message loop,
        // once the first page is on the screen (when no installed product
        // owns the cache; otherwise with the run).
        ::PostMessageW(m_hwnd, AppInternal::CachePackages, 0, 0);
        return true;
    }
    Log(L"Refused: the cache folder \"" + (refused.empty() ? GetInstallationCacheFolder() : refused) +
        L"\" cannot be used (" + CacheFolderRefusal(secured) + L")");
    std::wstring format;
    if (m_resources->GetText(kTextCacheFolderRefused, format) != ResourceResult::Success)
        format = kCacheFolderRefused;
    ShowAlert(FormatWithArgument(format, refused.empty() ? GetInstallationCacheFolder() : refused), MB_OK);
    m_exitCode = ExitCode::CacheFolderRefused;
    CloseWizard();
    return false;
}

void CInstallerApp::StartCacheCopies()
{
    const std::wstring cache = GetInstallationCacheFolder();
    m_cacheCopier.StartCacheCopy(m_hwnd, cache, L"", *m_extractor);
    CPackage* package = nullptr;
    for (size_t i = 0; m_configuration->GetPackage(i, package); ++i)
        m_cacheCopier.StartCacheCopy(m_hwnd, cache, package->directory, *m_extractor);
}

int CInstallerApp::Initialize()
{
    if (!PrepareRun())
        return 0;
    if (m_silent && m_configuration->IsWebUpdateConfigured())
    {
        // Nobody reads a first page: the run would start at once and the
        // update come too late. It downloads into the cache folder.
        if (!TakeCacheFolder())
            return 0;
        StartWebUpdate();
        StartupTrace::Mark(L"web update started");
        if (m_webUpdate && m_webUpdate->Running())
        {
            Log(L"The run waits for the web update");
            m_wizardWaitsForWebUpdate = true;
            return 0;
        }
    }
    BeginWizard();
    return 0;
}

void CInstallerApp::BeginWizard()
{
    BuildPages(m_runMode);
    StartupTrace::Mark(L"pages listed");
    // The first page is made, hidden, while the cache folder's check may
    // still run; a refused folder shows its message instead of any page.
    if (m_currentPage + 1 < m_pages.size())
        CreatePageWindow(m_pages[m_currentPage + 1].get());
    StartupTrace::Mark(L"first page made");
    if (!TakeCacheFolder())
        return;
    // With the cache folder known, where it downloads to.
    if (!m_webUpdate)
    {
        StartWebUpdate();
        StartupTrace::Mark(L"web update started");
    }
    if (m_pages.empty())
    {
        Log(L"Nothing to do: no page to show in this run mode");
        if (m_exitCode == ExitCode::Success)
            m_exitCode = ExitCode::NothingToDo;
        CloseWizard();
        return;
    }
    // The main window is the pages' owner and the workers' address; it has
    // nothing to draw and shows with the first page (shown earlier, it would
    // be a window that answers nothing while the start-up works).
    ::ShowWindow(m_hwnd, SW_SHOW);
    // The first page is made and painted at once; the others follow from the
    // message loop, before any input is read.
    ::PostMessageW(m_hwnd, AppInternal::CreatePages, 0, 0);
    NextPage();
    StartupTrace::Mark(L"first page shown");
    if (const CInstallerPage* page = CurrentPage(); page && page->Handle())
        ::UpdateWindow(page->Handle());
    StartupTrace::Mark(L"first page painted");
    if (StartsRunByItself())
    {
        if (m_webUpdate && m_webUpdate->Running())
        {
            Log(L"The run waits for the web update");
            m_runWaitsForWebUpdate = true;
        }
        else
            StartRunByItself();
    }
}
