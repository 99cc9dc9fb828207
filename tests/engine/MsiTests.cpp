// The engine against the real Windows Installer with packages built by wixl.
#include "engine/PackageEngine.h"

#include "tests/config/ConfigFixtures.h"
#include "tests/engine/EngineMessages.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <msi.h>
#include <msiquery.h>

#include <thread>

namespace
{
// Upgrade code shared by the App1 and App2 packages: once both are installed, a query by it
// returns two related products.
const wchar_t kAppUpgrade[] = L"{A1000000-0000-0000-0000-0000000000FF}";
const wchar_t kApp1[] = L"{A1000000-0000-0000-0000-000000000010}";
const wchar_t kApp2[] = L"{A1000000-0000-0000-0000-000000000020}";
const wchar_t kApp3[] = L"{A1000000-0000-0000-0000-000000000030}";
// Product code of the package whose install is refused; the suite teardown removes it along with
// the three App products in case it was left behind.
const wchar_t kRefused[] = L"{C3000000-0000-0000-0000-000000000010}";
// Each engine operation gets two minutes to post its result before Run records a failure.
constexpr DWORD kOperationTimeoutMs = 120000;

// The messages that end an install, repair or uninstall; WaitForResult pumps the sink until one of
// them arrives, gathering progress ranges and positions on the way.
const std::initializer_list<UINT> kResults = {
    AppMessage::InstallDone, AppMessage::InstallFailed, AppMessage::RepairDone,
    AppMessage::RepairFailed, AppMessage::UninstallDone, AppMessage::UninstallFailed};

// Packages lie in an msi subfolder of the test program folder, so Msi(L"App1") names <test
// folder>msi\App1.msi.
std::wstring Msi(const wchar_t* name) { return TestProgramFolder() + L"msi\\" + name + L".msi"; }

// Only INSTALLSTATE_DEFAULT counts as installed; any other state reads as not installed.
bool IsInstalled(const wchar_t* productCode) { return ::MsiQueryProductStateW(productCode) == INSTALLSTATE_DEFAULT; }

void RemoveQuietly(const wchar_t* productCode)
{
    // Products the installer does not know are skipped; the others are set absent with an empty
    // command line, and the result is ignored so cleanup goes on past a failed removal.
    if (::MsiQueryProductStateW(productCode) != INSTALLSTATE_UNKNOWN)
        ::MsiConfigureProductExW(productCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT, L"");
}

class MsiTest : public testing::Test
{
protected:
    // Cleaning up before the first test as well removes products left behind by an earlier run
    // that stopped midway, so each test starts with none of them installed.
    static void SetUpTestSuite() { TearDownTestSuite(); }
    static void TearDownTestSuite()
    {
        ::MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
        for (const wchar_t* product : {kApp1, kApp2, kApp3, kRefused})
            RemoveQuietly(product);
    }

    // Takes the bool from a Request* call; a refused request is recorded as a failure but the wait
    // still happens, and on a time-out the returned outcome is still default-constructed.
    EngineOutcome Run(bool requested)
    {
        EngineOutcome outcome;
        EXPECT_TRUE(requested);
        EXPECT_TRUE(WaitForResult(sink.Handle(), kResults, kOperationTimeoutMs, outcome));
        return outcome;
    }

    TestFiles::CTempFolder place;
    TestFiles::CMessageSink sink;
    // Declared after sink so that sink's window exists when the engine is given its handle;
    // members are destroyed in reverse order, so the engine goes before the sink.
    CPackageEngine engine{sink.Handle(), true};
};
} // namespace

TEST_F(MsiTest, InstallDetectRepairAndUninstall)
{
    engine.SetLogSettings(false, 0x1FDF);
    // The first argument false makes each run start its log anew; the mask is passed through
    // unchanged.
    const std::wstring log = place / L"logs\\App1.log";
    ::CreateDirectoryW((place / L"logs").c_str(), nullptr);
    // The arguments are the package, target folder, setup folder, setup program name, extra
    // properties, transforms and log path, in that order; an empty target folder adds no
    // INSTALLDIR.
    EngineOutcome installed = Run(engine.RequestInstall(Msi(L"App1"), L"", place.Path(), L"Setup.exe", L"", L"", log));
    // On failure wParam carries the installer's error code, so it is printed with the message.
    EXPECT_EQ(installed.message, AppMessage::InstallDone) << installed.wParam;
    EXPECT_EQ(installed.wParam, 0u);
    EXPECT_TRUE(IsInstalled(kApp1));
    EXPECT_TRUE(TestFiles::Exists(log)) << "the package log is written";
    ASSERT_FALSE(installed.ranges.empty()) << "the progress bar gets a range";
    EXPECT_FALSE(installed.positions.empty()) << "and moves";
    // A setup folder was given, so the property list holds INSTALLEREXEDIR.
    EXPECT_NE(engine.Request().properties.find(L"INSTALLEREXEDIR=\""), std::wstring::npos);

    // Detection sees it, by upgrade code.
    std::vector<RelatedProduct> products;
    ASSERT_TRUE(engine.QueryRelatedProducts(kAppUpgrade, products));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].productCode, kApp1);
    EXPECT_EQ(products[0].versionString, L"1.0.0");
    EXPECT_EQ(products[0].productName, L"Installer Test App1");
    ReadConfig read(std::wstring(L"[PKG1]\nPACKAGENAME=App2.msi\nVERSION=2.0.0\nUPGRADECODE=") + kAppUpgrade +
                    L"\nPRODUCTGUID=" + kApp2 + L"\n");
    // The package describes version 2.0.0 under the same upgrade code, while 1.0.0 is installed,
    // so the state is OlderInstalled.
    EXPECT_EQ(engine.GetInstalledState(*read.Package(0)), OlderInstalled);
    EXPECT_EQ(engine.DetectMainProductState(read.config), 2) << "an older version of the main product";

    // A repair is asked for by product code with a reinstall mode, and it needs no package path.
    EngineOutcome repaired = Run(engine.RequestRepair(kApp1, L"omus", place.Path(), L"Setup.exe", L""));
    EXPECT_EQ(repaired.message, AppMessage::RepairDone) << repaired.wParam;

    // A second version beside the first: two related products.
    EngineOutcome second = Run(engine.RequestInstall(Msi(L"App2"), L"", L"", L"", L"", L"", L""));
    // App2 installs beside App1 without removing it, so the upgrade code now finds two products.
    EXPECT_EQ(second.message, AppMessage::InstallDone) << second.wParam;
    products.clear();
    ASSERT_TRUE(engine.QueryRelatedProducts(kAppUpgrade, products));
    EXPECT_EQ(products.size(), 2u);

    for (const wchar_t* product : {kApp1, kApp2})
    {
        EngineOutcome removed = Run(engine.RequestUninstall(product, L""));
        EXPECT_EQ(removed.message, AppMessage::UninstallDone) << removed.wParam;
        // Whatever the install passed, the uninstall's property list is exactly this one entry.
        EXPECT_EQ(engine.Request().properties, L"EXTUI=1") << "an uninstall passes no other property";
        EXPECT_FALSE(IsInstalled(product));
    }
    products.clear();
    // With nothing related installed the query returns false and leaves the list empty.
    EXPECT_FALSE(engine.QueryRelatedProducts(kAppUpgrade, products));
    EXPECT_EQ(engine.GetInstalledState(*read.Package(0)), NotInstalled);
}

TEST_F(MsiTest, CancelEndsWithUserExitAndNothingInstalled)
{
    // The request returns before the install finishes, so the cancel set next reaches the running
    // install.
    const bool requested = engine.RequestInstall(Msi(L"App3"), L"", L"", L"", L"", L"", L"");
    engine.SetCancel();
    EngineOutcome cancelled = Run(requested);
    EXPECT_EQ(cancelled.message, AppMessage::InstallFailed);
    // A cancel is reported as the user ending the install, not as a general failure.
    EXPECT_EQ(cancelled.wParam, static_cast<WPARAM>(ERROR_INSTALL_USEREXIT));
    EXPECT_FALSE(IsInstalled(kApp3));
}

TEST_F(MsiTest, AFailingPackageReportsItsCode)
{
    EngineOutcome failed = Run(engine.RequestInstall(Msi(L"Refused"), L"", L"", L"", L"", L"", L""));
    EXPECT_EQ(failed.message, AppMessage::InstallFailed);
    // A package whose install fails reports the installer's own error code in wParam.
    EXPECT_EQ(failed.wParam, static_cast<WPARAM>(ERROR_INSTALL_FAILURE)) << "its launch condition is false";
    EXPECT_FALSE(IsInstalled(kRefused));

    // A package path that does not exist is accepted as a request and then fails with some
    // non-zero code.
    EngineOutcome missing = Run(engine.RequestInstall(place / L"missing.msi", L"", L"", L"", L"", L"", L""));
    EXPECT_EQ(missing.message, AppMessage::InstallFailed);
    EXPECT_NE(missing.wParam, 0u);
}

TEST_F(MsiTest, InstallerErrorsAreAnsweredByTheMainWindow)
{
    // An error raised inside a Windows Installer session reaches the
    // engine's handler, which hands it to the main window and waits.
    MSIHANDLE session = 0;
    // Opening the package gives a session to raise messages in without installing anything.
    ASSERT_EQ(::MsiOpenPackageW(Msi(L"Other").c_str(), &session), static_cast<UINT>(ERROR_SUCCESS));
    // Field 0 is the template that fields 1 and 2 fill; the error type is combined with
    // MB_RETRYCANCEL, and MsiProcessMessage returns the button the handler chose.
    const auto raise = [session](int id, const wchar_t* field) {
        const MSIHANDLE record = ::MsiCreateRecord(2);
        ::MsiRecordSetStringW(record, 0, L"1: [1] 2: [2]");
        ::MsiRecordSetInteger(record, 1, id);
        ::MsiRecordSetStringW(record, 2, field);
        const int answer = ::MsiProcessMessage(session, static_cast<INSTALLMESSAGE>(INSTALLMESSAGE_ERROR | MB_RETRYCANCEL), record);
        ::MsiCloseHandle(record);
        return answer;
    };
    int answer = 0;
    // MsiProcessMessage blocks until the main window answers, so it runs on its own thread while
    // this thread pumps the sink.
    std::thread installer([&] { answer = raise(1309, L"C:\\media\\data1.cab"); });
    // Up to 200 rounds of 50 ms, about ten seconds, stopping once an error is recorded; no result
    // message is expected, and IDRETRY is the answer the pump gives.
    EngineOutcome outcome;
    // The sink's pump answers; no result message follows.
    for (int i = 0; i < 200 && outcome.errors.empty(); ++i)
        WaitForResult(sink.Handle(), {}, 50, outcome, IDRETRY);
    // Joining first makes sure the thread has finished before answer is read.
    installer.join();
    EXPECT_EQ(answer, IDRETRY);
    ASSERT_EQ(outcome.errors.size(), 1u);
    // The error's second field, the cabinet path, appears in the text the main window receives.
    EXPECT_NE(outcome.errors[0].find(L"data1.cab"), std::wstring::npos) << testing::PrintToString(outcome.errors[0]);

    // Raised on the test thread with nothing pumping, this can only return because the handler
    // answers it without the main window.
    EXPECT_EQ(raise(kSilentInstallerError, L"x"), IDIGNORE) << "answered at once, nothing shown";
    ::MsiCloseHandle(session);
}

TEST(EngineRequests, PropertiesAreBuiltAndBounded)
{
    // A null window handle: only the request building is tested here, nothing is run.
    CPackageEngine engine(nullptr, false);
    // An empty package path refuses the request, and no properties are built even though extra
    // ones were given.
    EXPECT_FALSE(engine.RequestInstall(L"", L"C:\\x", L"", L"", L"A=1", L"", L""));
    EXPECT_TRUE(engine.Request().properties.empty());
    TestFiles::CTempFolder logs;
    const std::wstring log = logs / L"p.log";
    engine.RequestInstall(L"C:\\p.msi", L"C:\\Target", L"C:\\Cache\\", L"Setup.exe", L"ALLUSERS=1", L"1031.mst", log);
    // The extra properties come first, then INSTALLDIR, Transforms, INSTALLEREXEDIR and
    // INSTALLEREXE, each value quoted.
    EXPECT_EQ(engine.Request().properties, L"ALLUSERS=1 INSTALLDIR=\"C:\\Target\" Transforms=\"1031.mst\" "
                                           L"INSTALLEREXEDIR=\"C:\\Cache\\\" INSTALLEREXE=\"Setup.exe\"");
    EXPECT_EQ(engine.Request().logPath, EscapeLogPath(log));
    // The log file already exists once the request returns.
    EXPECT_TRUE(TestFiles::Exists(log)) << "the log is made (private) before the package runs";
    engine.RequestInstall(L"C:\\p.msi", L"", L"", L"", std::wstring(6000, L'A'), L"", logs / L"missing\\p.log");
    // A 6000-character extra property is cut so the whole list is 4999 characters long.
    EXPECT_EQ(engine.Request().properties.size(), 4999u);
    EXPECT_TRUE(engine.Request().logPath.empty()) << "a log that cannot be made private is not written";
    // 300 backslashes would double to 600, but the escaped path is cut at 258 characters.
    EXPECT_EQ(EscapeLogPath(std::wstring(300, L'\\')).size(), 258u) << "doubled backslashes stop before 260";
    engine.RequestRepair(L"{CODE}", L"vomus", L"", L"", L"");
    // With no extra properties the list still begins with the separating space.
    EXPECT_EQ(engine.Request().properties, L" REINSTALLMODE=\"vomus\"");
    EXPECT_EQ(EscapeLogPath(L""), L"");

    // Values are quoted, quotes inside them doubled.
    const struct
    {
        const wchar_t* value;
        const wchar_t* quoted;
    } values[] = {{L"C:\\Target", L"\"C:\\Target\""},
                  {L"C:\\My Patches\\a.msp;C:\\b.msp", L"\"C:\\My Patches\\a.msp;C:\\b.msp\""},
                  {L"say \"hi\"", L"\"say \"\"hi\"\"\""},
                  {L"", L"\"\""}};
    // Each value is wrapped in quotes and each quote inside it doubled; an empty value becomes a
    // pair of quotes.
    for (const auto& v : values)
        EXPECT_EQ(QuotePropertyValue(v.value), v.quoted) << v.value;

    // Program packages: msiexec from the system folder, never by name.
    const struct
    {
        bool msi;
        const wchar_t* folder;
        const wchar_t* options;
        const wchar_t* commandLine;
    } programs[] = {
        {false, L"C:\\Windows\\system32", L"", L"\"C:\\Cache\\p.exe\""},
        {false, L"C:\\Windows\\system32", L"/quiet", L"\"C:\\Cache\\p.exe\" /quiet"},
        {true, L"C:\\Windows\\system32", L"", L"\"C:\\Windows\\system32\\msiexec.exe\" /i \"C:\\Cache\\p.exe\""},
        {true, L"C:\\Windows\\system32\\", L"/qn", L"\"C:\\Windows\\system32\\msiexec.exe\" /i \"C:\\Cache\\p.exe\" /qn"},
    };
    // For an MSI file, msiexec is named by full path from the given folder, whose trailing
    // separator is not doubled, and /i is followed by the quoted package; options are appended
    // after a space only when present.
    for (const auto& p : programs)
        EXPECT_EQ(ProgramCommandLine(L"C:\\Cache\\p.exe", p.msi, p.folder, p.options), p.commandLine) << p.options;
    engine.RequestInstall(L"C:\\p.msi", L"C:\\A \"B\"", L"", L"", L"", L"", L"");
    // The target folder's quotes are doubled inside the quoted INSTALLDIR value, and the leading
    // space comes from the empty extra properties.
    EXPECT_EQ(engine.Request().properties, L" INSTALLDIR=\"C:\\A \"\"B\"\"\"");
}
