// The application's real start-up and runs, on the sample product: this
// program is packed with the sample payload, so the application object finds
// the payload in it exactly as the setup program does. Runs are driven
// through StartRun, silently, with plain pages where the end of the wizard
// matters.
#include "app/EndOfWizard.h"
#include "app/InstallerApp.h"
#include "base/AppMessages.h"
#include "base/ExitCodes.h"
#include "base/RegistryKey.h"
#include "config/CommandLineReader.h"
#include "tests/app/RunLoop.h"
#include "tests/support/TestFiles.h"
#include "ui/InstallerPage.h"

#include <gtest/gtest.h>
#include <msi.h>


namespace
{
const wchar_t kMainProduct[] = L"{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E11}";
const wchar_t kDriverProduct[] = L"{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E12}";
const wchar_t kDialerProduct[] = L"{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E13}";
const wchar_t kProductKey[] = L"SOFTWARE\\Varda Networks\\Installer\\{6F0C7B1E-2A51-4C3D-9E8F-1A2B3C4D5E11}";

bool IsInstalled(const wchar_t* product) { return ::MsiQueryProductStateW(product) == INSTALLSTATE_DEFAULT; }

std::string ReadText(const std::wstring& path)
{
    return TestFiles::Exists(path) ? TestFiles::ReadBytes(path) : std::string();
}

// Waits for a window of the sample product to appear; when found, closes it
// and waits until it has gone.
bool ProductWindowAppears(DWORD timeoutMs)
{
    for (DWORD waited = 0; waited <= timeoutMs; waited += 100)
    {
        if (HWND window = ::FindWindowW(L"Orbilink", nullptr))
        {
            ::PostMessageW(window, WM_CLOSE, 0, 0);
            for (int i = 0; i < 100 && ::IsWindow(window); ++i)
                ::Sleep(50);
            return true;
        }
        ::Sleep(100);
    }
    return false;
}
class SampleRuns : public testing::Test
{
protected:
    static void SetUpTestSuite() { RemoveSampleProducts(); }
    static void TearDownTestSuite() { RemoveSampleProducts(); }

  public:
    static void RemoveSampleProducts()
    {
        ::MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
        for (const wchar_t* product : {kDialerProduct, kDriverProduct, kMainProduct})
            if (::MsiQueryProductStateW(product) != INSTALLSTATE_UNKNOWN)
                ::MsiConfigureProductExW(product, INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT, L"");
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Varda Networks");
    }

  protected:
    void SetUp() override
    {
        RemoveSampleProducts();
        m_log = m_place / L"actions.log";
        ::SetEnvironmentVariableW(L"VARDA_ACTION_LOG", m_log.c_str());
    }

    // An install run ends by starting the product; close it again.
    void TearDown() override
    {
        while (ProductWindowAppears(0))
            ::Sleep(100);
    }

    TestFiles::CTempFolder m_place;
    std::wstring m_log;
};
} // namespace

TEST_F(SampleRuns, InstallThenUninstallTheSampleProduct)
{
    std::wstring cacheFolder;
    {
        CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard, L"AppTests.exe /S=\"1\"");
        ASSERT_TRUE(app.PrepareRun());
        ASSERT_EQ(app.GetRunMode(), RunMode::Install);
        EXPECT_TRUE(app.IsSilent());
        EXPECT_EQ(app.Language(), 2057) << "the system speaks English here";
        cacheFolder = app.GetInstallationCacheFolder();
        app.StartRun(RunMode::Install);
        RunUntilClosed(app, 240000);
        EXPECT_EQ(app.ExitCode(), ExitCode::Success);
    }
    EXPECT_TRUE(IsInstalled(kMainProduct));
    EXPECT_TRUE(IsInstalled(kDriverProduct));
    EXPECT_TRUE(IsInstalled(kDialerProduct)) << "its required product is installed by the same run";

    // Custom actions ran around the packages, in order.
    const std::string log = ReadText(m_log);
    const size_t pre = log.find("PreInstall.exe /phase=pre-install");
    const size_t orbilinkPre = log.find("PrePackage.exe /package=Orbilink");
    const size_t orbilinkPost = log.find("PostPackage.exe /package=Orbilink");
    const size_t driverPre = log.find("PrePackage.exe /package=Driver");
    const size_t driverPost = log.find("PostPackage.exe /package=Driver");
    const size_t post = log.find("PostInstall.exe /phase=post-install");
    ASSERT_NE(post, std::string::npos) << log;
    EXPECT_LT(pre, orbilinkPre) << log;
    EXPECT_LT(orbilinkPre, orbilinkPost) << log;
    EXPECT_LT(orbilinkPost, driverPre) << log;
    EXPECT_LT(driverPre, driverPost) << log;
    EXPECT_LT(driverPost, post) << log;

    // The program package did its work; the cache holds what maintenance needs.
    EXPECT_TRUE(TestFiles::Exists(L"C:\\ProgramData\\Varda\\Connect\\installed.txt"));
    EXPECT_TRUE(TestFiles::Exists(cacheFolder + L"Installer\\Configuration.icf"));
    EXPECT_TRUE(TestFiles::Exists(cacheFolder + L"AppTests.exe")) << "the setup copies itself";
    EXPECT_TRUE(TestFiles::Exists(cacheFolder + L"Packages\\Orbilink\\Setup\\Orbilink.msi"));
    EXPECT_TRUE(TestFiles::Exists(cacheFolder + L"Orbilink.log")) << "each MSI package writes its log";

    // What the run remembers for the product.
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, kProductKey, KEY_QUERY_VALUE));
    DWORD language = 0;
    DWORD bytes = sizeof language;
    EXPECT_EQ(::RegQueryValueExW(key.Get(), L"LangID", nullptr, nullptr, reinterpret_cast<BYTE*>(&language), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(language, 2057u);
    key.Reset();

    // Maintenance of the same product: a repair keeps everything installed.
    {
        CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard, L"AppTests.exe /S=\"1\"");
        ASSERT_TRUE(app.PrepareRun());
        EXPECT_EQ(app.GetRunMode(), RunMode::SameProduct);
        app.StartRun(RunMode::ForcedRepair);
        RunUntilClosed(app, 240000);
        EXPECT_EQ(app.ExitCode(), ExitCode::Success);
    }
    EXPECT_TRUE(IsInstalled(kMainProduct));
    EXPECT_TRUE(IsInstalled(kDriverProduct));

    // And an uninstall, in reverse order.
    {
        CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard, L"AppTests.exe /S=\"1\"");
        ASSERT_TRUE(app.PrepareRun());
        EXPECT_EQ(app.GetRunMode(), RunMode::SameProduct);
        app.StartRun(RunMode::Maintenance);
        RunUntilClosed(app, 240000);
        EXPECT_EQ(app.ExitCode(), ExitCode::Success);
    }
    EXPECT_FALSE(IsInstalled(kMainProduct));
    EXPECT_FALSE(IsInstalled(kDriverProduct));
    EXPECT_TRUE(IsInstalled(kDialerProduct)) << "an uninstall run leaves add-on packages alone";
    EXPECT_FALSE(key.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Varda Networks", KEY_QUERY_VALUE))
        << "the emptied maker key is removed";
}

TEST_F(SampleRuns, AFailingPackageEndsTheRunWithItsCode)
{
    CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard, L"AppTests.exe /S=\"1\"");
    ASSERT_TRUE(app.PrepareRun());
    ASSERT_EQ(app.GetRunMode(), RunMode::Install);
    // The second package is given a property text its installer refuses.
    CPackage* second = nullptr;
    ASSERT_TRUE(app.Configuration()->GetPackage(1, second));
    second->customOptions = L"BROKEN=\"unbalanced";
    app.StartRun(RunMode::Install);
    RunUntilClosed(app, 240000);
    EXPECT_EQ(app.ExitCode(), static_cast<int>(ERROR_INVALID_COMMAND_LINE));
    EXPECT_FALSE(IsInstalled(kMainProduct)) << "the first package went in and was rolled back";
    EXPECT_FALSE(IsInstalled(kDialerProduct)) << "the third never started";
    EXPECT_EQ(ReadText(m_log).find("PostInstall.exe"), std::string::npos) << "the run did not finish";
}

// A package whose file cannot be queued for the cache (here: it has no
// name) cannot be cached, even when its small files could be; the run must
// end with a failure rather than install nothing or wait for ever.
TEST_F(SampleRuns, APackageWithNothingToCacheEndsTheRun)
{
    CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard, L"AppTests.exe /S=\"1\"");
    ASSERT_TRUE(app.PrepareRun());
    ASSERT_EQ(app.GetRunMode(), RunMode::Install);
    CPackage* first = nullptr;
    ASSERT_TRUE(app.Configuration()->GetPackage(0, first));
    first->packageName.clear();
    app.StartRun(RunMode::Install);
    RunUntilClosed(app, 60000);
    EXPECT_FALSE(::IsWindow(app.MainWindow())) << "the run waited for a package that never came";
    EXPECT_EQ(app.ExitCode(), static_cast<int>(ERROR_INSTALL_FAILURE));
    EXPECT_FALSE(IsInstalled(kMainProduct));
}

// The folder named by the TARGET option is where the packages go, and the
// main product remembers it for later updates.
TEST_F(SampleRuns, TheTargetOptionChoosesTheInstallFolder)
{
    const std::wstring target = L"C:\\VARDA TARGET TEST";
    {
        CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard,
                          L"AppTests.exe /S=\"1\" /EXCLUDE=\"Dialer.msi;ConnectSetup.exe\" /TARGET=\"" + target + L"\"");
        ASSERT_TRUE(app.PrepareRun());
        app.StartRun(RunMode::Install);
        RunUntilClosed(app, 240000);
        EXPECT_EQ(app.ExitCode(), ExitCode::Success);
    }
    EXPECT_TRUE(TestFiles::Exists(target + L"\\Orbilink.exe"));
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, kProductKey, KEY_QUERY_VALUE));
    wchar_t stored[MAX_PATH] = {};
    DWORD bytes = sizeof stored;
    EXPECT_EQ(::RegQueryValueExW(key.Get(), L"TargetFolder", nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(stored), target);
    key.Reset();
    SampleRuns::RemoveSampleProducts();
    // Wine's uninstall looks for the files in the default folder.
    for (const std::wstring& file : TestFiles::ListFiles(target))
        ::DeleteFileW((target + L"\\" + file).c_str());
    ::RemoveDirectoryW(target.c_str());
}

TEST_F(SampleRuns, CancellingBeforeAnyPackageRunsEndsTheRun)
{
    SampleRuns::RemoveSampleProducts();
    CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard, L"AppTests.exe /S=\"1\"");
    ASSERT_TRUE(app.PrepareRun());
    app.StartRun(RunMode::Install);
    app.CancelRun();
    RunUntilClosed(app, 120000);
    EXPECT_FALSE(::IsWindow(app.MainWindow())) << "the run ended instead of waiting forever";
    EXPECT_EQ(app.ExitCode(), ExitCode::Cancelled);
    EXPECT_FALSE(IsInstalled(kMainProduct));
}

TEST(SingleInstance, ASecondCopyEndsAtOnceWithItsCode)
{
    CUniqueHandle first(::CreateMutexW(nullptr, TRUE, kInstallerMutexName));
    ASSERT_TRUE(first);
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring installer(self);
    installer = installer.substr(0, installer.find_last_of(L'\\')) + L"\\..\\app\\Installer.exe";
    std::wstring commandLine = L"\"" + installer + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    CUniqueHandle process(started.hProcess);
    CUniqueHandle thread(started.hThread);
    ASSERT_EQ(::WaitForSingleObject(process.Get(), 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeProcess(process.Get(), &code);
    EXPECT_EQ(code, static_cast<DWORD>(ExitCode::AlreadyRunning));
}

namespace
{
const wchar_t kRunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

std::wstring RunOnceValue(const wchar_t* name)
{
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kRunOnceKey, KEY_QUERY_VALUE))
        return std::wstring();
    wchar_t value[1024] = {};
    DWORD bytes = sizeof value - sizeof(wchar_t);
    if (::RegQueryValueExW(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes) !=
        ERROR_SUCCESS)
        return std::wstring();
    return value;
}

void DeleteRunOnceValue(const wchar_t* name)
{
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kRunOnceKey, KEY_SET_VALUE))
        ::RegDeleteValueW(key.Get(), name);
}

// An elevated setup's view of the machine, with the desktop shell's window
// and elevation as the test says; the token and the start are real.
class CElevatedSetupLauncher : public CAutostartLauncher
{
public:
    CElevatedSetupLauncher(HWND shell, bool shellElevated) : m_shell(shell), m_shellElevated(shellElevated) {}

protected:
    bool IsSetupElevated() override { return true; }
    bool RightsKeptApart() override { return true; }
    HWND ShellWindow() override { return m_shell; }
    bool IsElevated(HANDLE) override { return m_shellElevated; }

private:
    HWND m_shell;
    bool m_shellElevated;
};

// A program of the desktop with a window of its own, standing in for the
// desktop's shell; ended with the object.
class CShellStandIn
{
public:
    CShellStandIn()
    {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring program(self);
        program = program.substr(0, program.find_last_of(L'\\') + 1) + L"..\\tests\\empty_window.exe";
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &started))
            return;
        m_process.Reset(started.hProcess);
        const CUniqueHandle thread(started.hThread);
        for (int i = 0; i < 200 && !m_window; ++i)
        {
            m_window = ::FindWindowW(L"EmptyWindow", nullptr);
            ::Sleep(50);
        }
    }
    ~CShellStandIn()
    {
        if (m_process)
        {
            ::TerminateProcess(m_process.Get(), 0);
            ::WaitForSingleObject(m_process.Get(), 5000);
        }
    }
    CShellStandIn(const CShellStandIn&) = delete;
    CShellStandIn& operator=(const CShellStandIn&) = delete;

    HWND Window() const { return m_window; }

private:
    CUniqueHandle m_process;
    HWND m_window = nullptr;
};

} // namespace

TEST_F(SampleRuns, TheEndOfTheWizardOffersARestartOrStartsTheProduct)
{
    {
        // The run goes on from the page shown first; its end moves past the
        // last page. Alerts are off, but the run is not silent (a silent
        // run starts nothing at its end).
        CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard, L"AppTests.exe /S=\"W\"");
        ASSERT_TRUE(app.PrepareRun());
        app.AddPage(std::make_unique<CInstallerPage>(L"CInterruptionPage"), RunMode::Install);
        app.AddPage(std::make_unique<CInstallerPage>(L"CProgressPage"), RunMode::Install);
        app.NextPage();
        app.StartRun(RunMode::Install);
        RunUntilClosed(app, 240000);
        ASSERT_EQ(app.ExitCode(), ExitCode::Success);
    }
    EXPECT_TRUE(ProductWindowAppears(15000)) << "the end of an install run starts the product";
    DeleteRunOnceValue(L"Orbilink.exe");

    // A restart: the product's program is registered for the next log-on and
    // the question asked; only Yes restarts Windows.
    struct Case
    {
        const wchar_t* commandLine;
        int answer;
        bool registered;
        bool restarted;
    } cases[] = {
        {L"AppTests.exe /S=\"E\"", IDNO, true, false},
        {L"AppTests.exe /S=\"E\"", IDYES, true, true},
        {L"AppTests.exe /S=\"E\" /DISABLE=\"AUTORUN\"", IDYES, false, true},
        {L"AppTests.exe /S=\"1\"", 0, true, false}, // alerts suppressed: no restart
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.commandLine << " answer " << c.answer);
        CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard, c.commandLine);
        ASSERT_TRUE(app.PrepareRun());
        std::wstring asked;
        UINT askedStyle = 0;
        app.SetAlertResponder([&](const std::wstring& text, UINT style) {
            asked = text;
            askedStyle = style;
            return c.answer;
        });
        bool restarted = false;
        app.SetRestartAction([&] { restarted = true; });
        app.OfferReboot();
        EXPECT_EQ(restarted, c.restarted);
        if (c.answer)
        {
            EXPECT_NE(asked.find(L"restart"), std::wstring::npos);
            EXPECT_EQ(askedStyle, static_cast<UINT>(MB_YESNO));
        }
        const std::wstring registered = RunOnceValue(L"Orbilink.exe");
        if (c.registered)
        {
            EXPECT_NE(registered.find(L"Orbilink.exe"), std::wstring::npos);
            EXPECT_EQ(registered.substr(registered.size() - 9), L" /welcome") << registered;
        }
        else
        {
            EXPECT_EQ(registered, L"");
        }
        DeleteRunOnceValue(L"Orbilink.exe");
        EXPECT_FALSE(ProductWindowAppears(0)) << "nothing is started now when a restart is due";
    }

    // Without a restart: the end of a run on an installed product starts
    // nothing; switching autostart off only concerns the restart.
    {
        CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard, L"AppTests.exe /S=\"1\"");
        ASSERT_TRUE(app.PrepareRun());
        ASSERT_EQ(app.GetRunMode(), RunMode::SameProduct);
        app.AddPage(std::make_unique<CInstallerPage>(L"CInterruptionPage"), RunMode::Maintenance);
        app.AddPage(std::make_unique<CInstallerPage>(L"InstallCompletePage"), RunMode::Maintenance);
        app.NextPage();
        ASSERT_TRUE(::IsWindow(app.MainWindow()));
        app.NextPage();
        RunUntilClosed(app, 10000);
        EXPECT_FALSE(ProductWindowAppears(3000)) << "a run on an installed product starts no program at its end";
    }
    {
        CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard,
                          L"AppTests.exe /S=\"1\" /DISABLE=\"AUTORUN\"");
        ASSERT_TRUE(app.PrepareRun());
        app.StartAutostartPrograms();
        EXPECT_TRUE(ProductWindowAppears(15000)) << "the installed product was not started";
        // The tests run under Wine, where every token reads as elevated.
        EXPECT_NE(ReadText(app.SetupLog().Path()).find("Orbilink.exe: started by the setup: this system keeps no "
                                                       "rights apart (Wine)"),
                  std::string::npos);
    }

    // An elevated setup starts the product with the rights of the desktop's
    // shell, or not at all.
    {
        const CShellStandIn standIn;
        ASSERT_TRUE(standIn.Window()) << "the stand-in for the desktop's shell did not start";
        enum Shell
        {
            StandIn,
            NoShell,
            TheSetup, // the shell's window is the setup's own
        };
        const struct
        {
            Shell shell;
            bool shellElevated;
            bool started;
            const char* logged;
        } cases[] = {
            {StandIn, false, true, "Orbilink.exe: started with the desktop shell's rights"},
            {StandIn, true, true, "Orbilink.exe: started with the desktop shell's rights, which are elevated too"},
            {NoShell, false, false, "Orbilink.exe: not started: the setup is elevated and no desktop shell runs"},
            {TheSetup, false, false, "Orbilink.exe: not started: the setup is elevated and is the desktop shell"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.logged);
            CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard, L"AppTests.exe /S=\"1\"");
            ASSERT_TRUE(app.PrepareRun());
            const HWND shellWindow =
                c.shell == StandIn ? standIn.Window() : c.shell == TheSetup ? app.MainWindow() : nullptr;
            app.SetAutostartLauncher(std::make_unique<CElevatedSetupLauncher>(shellWindow, c.shellElevated));
            app.StartAutostartPrograms();
            EXPECT_EQ(ProductWindowAppears(c.started ? 15000 : 3000), c.started);
            EXPECT_NE(ReadText(app.SetupLog().Path()).find(c.logged), std::string::npos)
                << ReadText(app.SetupLog().Path());
        }
    }

    // The end of the wizard with a restart due (files were in use): the
    // question is asked, or in a silent run the program registered without
    // one; the exit code says a restart is due; nothing starts now. Without
    // a restart, closing the completion page starts nothing either.
    struct Ending
    {
        const wchar_t* commandLine;
        bool restartDue;
        bool startPrograms;
        bool asked;
        bool registered;
        int exitCode;
    } endings[] = {
        {L"AppTests.exe /S=\"E\"", true, true, true, true, ExitCode::RestartRequired},
        {L"AppTests.exe /S=\"E\"", true, false, true, true, ExitCode::RestartRequired},
        {L"AppTests.exe /S=\"1\"", true, true, false, true, ExitCode::RestartRequired},
        {L"AppTests.exe /S=\"1\" /DISABLE=\"AUTORUN\"", true, true, false, false, ExitCode::RestartRequired},
        {L"AppTests.exe /S=\"E\"", false, false, false, false, ExitCode::Success},
    };
    for (const Ending& c : endings)
    {
        SCOPED_TRACE(testing::Message() << c.commandLine << (c.restartDue ? " restart due" : "")
                                        << (c.startPrograms ? " next" : " close"));
        CInstallerApp app(::GetModuleHandleW(nullptr), CInstallerApp::Parts::ForWizard, c.commandLine);
        ASSERT_TRUE(app.PrepareRun());
        app.ChooseRunMode(RunMode::Install);
        bool asked = false;
        app.SetAlertResponder([&](const std::wstring&, UINT) {
            asked = true;
            return IDNO;
        });
        app.SetRestartAction([] {});
        if (c.restartDue)
            ::SendMessageW(app.MainWindow(), AppMessage::FilesInUse, 0, 0);
        app.FinishWizard(c.startPrograms);
        RunUntilClosed(app, 10000);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(RunOnceValue(L"Orbilink.exe").empty(), !c.registered);
        EXPECT_EQ(app.ExitCode(), c.exitCode);
        DeleteRunOnceValue(L"Orbilink.exe");
        EXPECT_FALSE(ProductWindowAppears(c.restartDue ? 0 : 3000)) << "nothing started now";
    }
}

TEST(DownloadedSetup, FindsTheFilesNamedRelativeToWhereThisSetupStarted)
{
    // The downloaded setup starts in its own folder: names relative to the
    // folder this one was started in reach it as full paths.
    TestFiles::CTempFolder downloads;
    wchar_t saved[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(::SetCurrentDirectoryW(downloads.Path().c_str()));
    const std::wstring parameters =
        DownloadRestartParameters(L"Setup.exe /MERGE=extra.icf /P=Driver.msi;fix.msp /T=C:\\Apps", L"");
    ::SetCurrentDirectoryW(saved);
    wchar_t folder[MAX_PATH] = {};
    ::GetFullPathNameW(downloads.Path().c_str(), MAX_PATH, folder, nullptr);
    const std::wstring full = folder;
    EXPECT_EQ(parameters, L"/MERGE=\"" + full + L"extra.icf\" /P=\"Driver.msi;" + full +
                              L"fix.msp\" /T=\"C:\\Apps\" /DISABLE=\"WEBUPDATE\"");
}

TEST(DownloadedSetup, GetsTheOptionsOfTheRunningSetup)
{
    const struct
    {
        const wchar_t* commandLine;
        const wchar_t* merge;
        const wchar_t* expected;
    } cases[] = {
        {L"\"C:\\media\\Setup.exe\" /lang=1031", L"", L"/LANG=\"1031\" /DISABLE=\"WEBUPDATE\""},
        {L"Setup.exe", L"", L"/DISABLE=\"WEBUPDATE\""},
        {L"Setup.exe /S=\"1\"", L"C:\\Cache\\Installer\\Configuration.icf",
         L"/S=\"1\" /DISABLE=\"WEBUPDATE\" /MERGE=\"C:\\Cache\\Installer\\Configuration.icf\""},
        {L"Setup.exe /T=\"C:\\Program Files\\App\\\" /o=Tools.msi;A=1 /x  ", L"",
         L"/T=\"C:\\Program Files\\App\\\" /O=\"Tools.msi;A=1\" /X /DISABLE=\"WEBUPDATE\""},
        {L"Setup.exe /O=\"PROP=\\\"a b\\\"\"", L"", L"/O=\"PROP=\\\"a b\\\"\" /DISABLE=\"WEBUPDATE\""},
        // What the running setup did not read is left out: the added options
        // must not end up inside an unfinished value, or after the reading's end.
        {L"Setup.exe /S=\"1\" /E=\"Tools.msi;Docs", L"", L"/S=\"1\" /E=\"Tools.msi\" /DISABLE=\"WEBUPDATE\""},
        {L"Setup.exe /S=1 /E=1;2;3;4;5;6;7;8;9;10;11 /X", L"", L"/S=\"1\" /DISABLE=\"WEBUPDATE\""},
    };
    for (const auto& c : cases)
    {
        const std::wstring parameters = DownloadRestartParameters(c.commandLine, c.merge);
        EXPECT_EQ(parameters, c.expected) << c.commandLine;
        // The new setup reads what this one read, and the added options.
        const auto readAll = [](const std::wstring& line) {
            std::vector<std::pair<std::wstring, std::vector<std::wstring>>> options;
            CCommandLineReader reader(line);
            std::wstring name;
            std::vector<std::wstring> values;
            while (reader.NextOption(name, values) >= 0)
                options.emplace_back(name, values);
            return options;
        };
        auto expected = readAll(c.commandLine);
        expected.emplace_back(L"DISABLE", std::vector<std::wstring>{L"WEBUPDATE"});
        if (*c.merge)
            expected.emplace_back(L"MERGE", std::vector<std::wstring>{c.merge});
        EXPECT_EQ(readAll(L"\"C:\\Temp\\Setup.exe\" " + parameters), expected) << c.commandLine;
    }
}

TEST(DownloadedSetup, ItsLoggedOptionsHideSecretValues)
{
    const std::wstring commandLine =
        L"Setup.exe /S=1 /MSI_CUSTOM_OPTIONS=\"DB_PASSWORD=hunter2 USER=ann\" /O=\"API_KEY=k3y\"";
    const std::wstring logged = DownloadRestartParameters(commandLine, L"", ParameterUse::Log);
    EXPECT_EQ(logged.find(L"hunter2"), std::wstring::npos) << logged;
    EXPECT_EQ(logged.find(L"k3y"), std::wstring::npos) << logged;
    EXPECT_NE(logged.find(L"USER=ann"), std::wstring::npos) << logged;
    // What the new setup is given keeps the values.
    const std::wstring started = DownloadRestartParameters(commandLine, L"");
    EXPECT_NE(started.find(L"DB_PASSWORD=hunter2"), std::wstring::npos) << started;
}
