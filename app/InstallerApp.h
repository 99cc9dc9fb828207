// The setup program's application object: it owns the payload extractor,
// the resources, the configuration, the package engine, the main window
// (the invisible owner of the pages and the address every worker reports
// to) and the application worker thread that drives an install run.
#pragma once

#include "app/AutostartLauncher.h"
#include "app/LanguageSelection.h"
#include "app/SetupLog.h"
#include "base/ProgressListener.h"
#include "base/UniqueHandle.h"
#include "config/Configuration.h"
#include "engine/PackageEngine.h"
#include "payload/CacheFolderCheck.h"
#include "payload/PayloadExtractor.h"
#include "payload/WorkingFolders.h"
#include "resources/Resources.h"
#include "run/CacheQueue.h"
#include "run/RemovalCleanup.h"
#include "run/RunExecutor.h"
#include "ui/Wizard.h"
#include "update/WebUpdate.h"
#include "window/Window.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Messages the application posts to its own main window: the worker thread
// hands user-interface work back this way.
namespace AppInternal
{
constexpr UINT ActionsDone = WM_APP + 1;   // the worker ran the programs it was given
constexpr UINT PackageReady = WM_APP + 2;  // lParam: a package whose files were in the cache already
constexpr UINT CachePackages = WM_APP + 4; // take the packages into the cache ahead of the run
constexpr UINT CreatePages = WM_APP + 6;   // the next page window not made yet
} // namespace AppInternal

// Run modes.
namespace RunMode
{
constexpr int NoMainPackage = 0;
constexpr int NewerInstalled = 1;
constexpr int Install = 2;
constexpr int Maintenance = 4;
constexpr int ForcedRepair = 8;
constexpr int SameProduct = 12;
constexpr int UnpackOnly = 0x20;
} // namespace RunMode

namespace OperationState
{
constexpr int Idle = 0;
constexpr int Running = 1;
constexpr int Cancelling = 2;
constexpr int Closing = 3;
} // namespace OperationState

// The letters of the silent-mode string, one show flag each.
enum ShowFlag
{
    ShowS, ShowG, ShowE, ShowW, ShowL, ShowR, ShowM, ShowT, ShowP, ShowF, ShowI, ShowFlagCount
};

class CAlertDialog;
class CInstallerPage;
class CStepIndicator;

class CInstallerApp : public CWindow, public IWizard, private IRunHost
{
public:
    // What the constructor makes: the members alone (tests), what unpacking
    // needs (the payload's reader and the log), or the wizard's parts too
    // (the main window, the package engine and the worker thread).
    enum class Parts
    {
        MembersOnly,
        ForUnpacking,
        ForWizard
    };
    CInstallerApp(HINSTANCE instance, Parts parts, std::wstring commandLine = std::wstring());
    ~CInstallerApp() override;

    // The start-up sequence; every outcome ends by closing the main window
    // unless a page is shown or a run started.
    int Initialize();
    // The whole run when the command line asks to unpack (/UNPACK, without
    // /X): the payload, its configuration (the log is named after the
    // product) and the command line are read, then the payload is written
    // into the folder and reported on a console. An application made for
    // such a command line has no window, engine or worker thread.
    void Unpack();
    // The steps of Initialize up to the page set: payload, configuration,
    // command line, detection, run mode, language, resources, silent mode,
    // administrator check; then the cache folder's check is started. False
    // when the setup must end (already closing).
    bool PrepareRun();
    // The cache folder's check, waited for once: true when the folder is
    // the run's; otherwise its refusal is shown and the setup ends.
    bool TakeCacheFolder();
    void RefuseSilentRemoval();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Navigation over the page list (element 0 is the interruption page;
    // the wizard starts on element 1) and alerts.
    void NextPage() override;
    void PreviousPage() override;
    void RestartWizard() override;
    void CloseWizard() override;
    void FinishWizard(bool startPrograms) override;
    void ActivateLastPage() override;
    bool TakeOverCancel() override;
    void ShowInterruption();
    void SwitchToUpdate();
    int ShowAlert(const std::wstring& text, UINT style);

    // Adds a page at the end of the list and creates its window for a run
    // mode; the page shown last is the last page window.
    void AddPage(std::unique_ptr<CInstallerPage> page, int runMode);
    // Adds a page whose window is made when it is first shown, or by
    // CreateRemainingPages, whichever comes first.
    void AddPageLater(std::unique_ptr<CInstallerPage> page, int runMode);
    void CreateRemainingPages();
    // The first page window not made yet; the next one follows from the
    // message loop.
    void CreateNextPendingPage();
    CInstallerPage* CurrentPage() const;
    size_t CurrentPageIndex() const { return m_currentPage; }
    size_t PageCount() const { return m_pages.size(); }
    CStepIndicator* Steps() const { return m_steps.get(); }

    // The end of the wizard, and the restart from a downloaded setup.
    void StartAutostartPrograms();
    void OfferReboot();
    // The autostart programs, registered to start once at the next log-on.
    void RegisterAutostartForNextLogon();
    void RestartAfterDownload(const std::wstring& downloadedSetup);
    // Called just before the downloaded setup starts, so that it does not
    // find this one still holding the single-instance lock.
    void SetInstanceRelease(std::function<void()> release) { m_releaseInstance = std::move(release); }
    // The downloaded setup this one restarted into, or an empty handle.
    CUniqueHandle TakeSuccessor() { return std::move(m_successor); }

    // Test seams: what answers the alerts in place of the dialog, and what
    // happens in place of restarting Windows.
    void SetAlertResponder(std::function<int(const std::wstring& text, UINT style)> responder)
    {
        m_alertResponder = std::move(responder);
    }
    void SetRestartAction(std::function<void()> action) { m_restartWindows = std::move(action); }
    // What reads the desktop's rights and starts the programs at the end
    // of an install, in place of the one that asks Windows.
    void SetAutostartLauncher(std::unique_ptr<CAutostartLauncher> launcher) { m_autostartLauncher = std::move(launcher); }

    // The installation run.
    void StartRun(int mode) override;
    void CancelRun() override;
    void ChooseRunMode(int mode) override;
    void CloseBlocked() override;
    bool IsUpdateMode() const override { return m_updateMode; }
    RunInterruption LastInterruption() const override { return m_interruption; }
    bool IsCancelling() const override;
    std::wstring LicenceFile() override;
    std::wstring PackageDisplayName(const CPackage& package) override { return DisplayName(package); }
    LANGID InterfaceLanguage() const override { return Language(); }
    // Asks for every package's files in the cache ahead of the run, when the
    // cache may be written before one starts.
    void CachePackages();
    bool CopySelf(std::wstring& folder, std::wstring& name, bool overwrite);
    std::wstring GetCacheRoot() const { return WorkingFolders::CacheRoot(); }
    std::wstring GetInstallationCacheFolder() const;

    // The setup's own log: any thread may write; FinishLog ends it with the
    // exit code and leaves a copy in the cache when this run wrote there;
    // after a removal that took the cache away, only the one in the
    // temporary folder stays.
    void Log(const std::wstring& text) { m_log.Write(text); }
    const CSetupLog& SetupLog() const { return m_log; }
    void FinishLog(int exitCode);

    void SetProgressListener(IProgressListener* listener) { m_progress = listener; }
    bool IsRunning() const { return m_executor.IsRunning(); }
    HWND MainWindow() const { return m_hwnd; }
    int GetRunMode() const { return m_runMode; }
    int GetOperationState() const { return m_operationState; }
    int ExitCode() const { return m_exitCode; }
    bool IsSilent() const { return m_silent; }
    bool RebootRequired() const { return m_rebootRequired; }
    LANGID Language() const { return m_languages ? m_languages->Selected() : 0; }
    CConfiguration* Configuration() const { return m_configuration.get(); }
    CPackageEngine* Engine() const { return m_engine.get(); }
    CPayloadExtractor* Extractor() const { return m_extractor.get(); }

private:
    void CreatePageWindow(CInstallerPage* page);
    // The page set and navigation.
    void BuildPages(int runMode);
    void AddProgressPage(int runMode, bool unattended);
    // Where the installed related product went, for an update to follow.
    void ReadInstalledTargetFolder();
    void SwitchPage(size_t from, size_t to);
    // The update page set and a forced repair start their run by themselves.
    bool StartsRunByItself() const;
    void DestroyPageWindows();

    // Start-up.
    void Fail(const std::wstring& why);
    // "Installer\Language\Installer_ger.txt (language 1031): missing".
    std::wstring LanguageFileFailure(LANGID language) const;
    // The first steps of a run: payload, working folders, configuration and
    // the log named after the product. False when the configuration cannot
    // drive a run (Problem() says why).
    bool ReadPayloadAndConfiguration();
    // The payload into the folder /UNPACK names, reported on a console; then
    // the run ends.
    void UnpackOnly();
    void StartLog();
    void OpenLog();
    void LogCommandLine();
    void LogDetection();
    void LogPackageActions();
    // The web update: started with the first page (before it, in a silent
    // run), once the cache folder is the run's; answered by
    // RestartAfterDownload or WebUpdateDone.
    void StartWebUpdate();
    void LogWebUpdateReport();
    void OnWebUpdateDone();
    void OnDownloadedSetup(const std::wstring& path);
    void StartRunByItself();
    // The pages, from the first on (after the start-up checks).
    void BeginWizard();
    int ChooseRunModeFromOptions() const;
    void ReadSilentMode();
    bool ChooseInstallLanguage();
    bool LoadLanguageFile(LANGID language);
    void StartCacheCopies();

    // The run.
    static DWORD WINAPI WorkerMain(LPVOID self);
    void RunWorker();
    void RunProgram(const std::wstring& folder, const CCustomAction& action);
    void PerformAction(const RunAction& action);
    std::vector<PlanPackage> PlanInputs(RunOperation operation);
    void WriteSetupIntoCache();
    void SendNextToCache();
    void ExtractPackageFiles(CPackage& package);
    void StartProgram(CPackage& package, const std::wstring& relative);
    std::wstring PackageLogPath(const CPackage& package) const;
    std::wstring DisplayName(const CPackage& package);
    CPackage* PackageAt(size_t index) const;
    size_t PackageCount() const;
    CPackage* RunPackage(size_t position) const;
    void RecordStepDone(bool restart);
    // After a removal: the cache and the registry values go when no package
    // of the setup is installed any more. True when they were to go.
    RemovalCleanupFacts ReadRemovalCleanupFacts();
    bool CleanUpAfterRemoval();
    void KeepPackageLogs(const std::wstring& cache);
    std::vector<std::wstring> PackageLogNames(const std::wstring& cache) const;
    void CopyPackageLogsForCaller();
    void OpenCallerLog();
    void ShowFailure(int code);

    // IRunHost: the executor's requests.
    void RequestCache(size_t package) override;
    void RunActions(const std::vector<RunAction>& actions) override;
    void BeginStep(const RunStep& step, size_t position, size_t count) override;
    void StartStep(const RunStep& step, const RunPlan& plan) override;
    void CancelStep() override;
    void BeginRollback(const std::vector<RollbackStep>& steps) override;
    void StartRollbackStep(const RollbackStep& step) override;
    void RunEnded(const RunOutcome& outcome) override;

    // Results of the workers, on the main thread.
    void OnStepDone(WPARAM restart);
    void OnStepFailed(WPARAM code);
    // `result`: a PayloadResult code, Success when the files are ready.
    void OnPackageCached(LPARAM tag, int result);
    void LogStepEnd(unsigned code, bool restart);
    void OnRollbackStepEnded(unsigned code);
    std::wstring RollbackLogPath(const CPackage& package) const;

    std::wstring m_commandLine;
    CSetupLog m_log;
    ULONGLONG m_stepStarted = 0; // when the step in the engine started
    std::wstring m_exitNote;     // what the exit code of a failed run stands for
    RunInterruption m_interruption; // how the last run that did not succeed ended
    std::unique_ptr<CPayloadExtractor> m_extractor;
    std::unique_ptr<CResources> m_resources;
    std::unique_ptr<CConfiguration> m_configuration;
    std::unique_ptr<CPackageEngine> m_engine;
    std::unique_ptr<CLanguageSelector> m_languages;
    CCacheCopier m_cacheCopier;
    CTempFolderSetting m_tempFolder;
    IProgressListener* m_progress = nullptr;

    bool m_silent = false;
    bool m_passive = false; // silent, but the progress page shows
    CInstallerPage* m_progressPage = nullptr;
    bool m_show[ShowFlagCount] = {};
    CUniqueHandle m_quitEvent;
    CUniqueHandle m_actionsEvent;
    CUniqueHandle m_worker;
    std::vector<RunAction> m_actions; // for the worker: written before m_actionsEvent is set
    std::wstring m_installerFileName;
    std::wstring m_targetFolder;
    std::wstring m_storedTargetFolder; // where an update found the installed product
    CRunExecutor m_executor{*this};
    std::vector<CPackage*> m_runPackages; // the run's packages, by position
    CCacheQueue m_cacheQueue;
    // The cache may be written before a run starts: no installed product
    // owns it. Otherwise it waits for a run that installs or repairs.
    bool m_mayCacheAhead = false;
    bool m_setupCached = false;    // configuration and setup files are in the cache
    CCacheFolderCheck m_cacheFolderCheck;
    bool m_cacheFolderTaken = false; // TakeCacheFolder has its answer
    bool m_cacheSecured = false;     // this run made the cache folder its own (TakeCacheFolder)
    Parts m_parts = Parts::MembersOnly;
    bool m_commonFilesCached = false;
    bool m_restartPending = false; // start again once the ending run has stopped
    bool m_rebootRequired = false;
    bool m_restartInitiated = false; // a package started the restart itself (1641)
    int m_runMode = RunMode::NoMainPackage;
    std::atomic<int> m_operationState{OperationState::Idle};
    bool m_refuseEndOfSession = false;
    int m_exitCode = 0;
    std::vector<std::unique_ptr<CInstallerPage>> m_pages;
    size_t m_currentPage = 0;
    std::vector<std::pair<CInstallerPage*, int>> m_pagesToCreate; // with their run modes
    std::unique_ptr<CStepIndicator> m_steps;
    std::unique_ptr<CAlertDialog> m_alert;
    bool m_switchedToUpdate = false;
    bool m_updateMode = false;
    bool m_runSucceeded = false; // a run ended without failing or being cancelled
    std::function<int(const std::wstring&, UINT)> m_alertResponder;
    std::function<void()> m_restartWindows;
    std::unique_ptr<CAutostartLauncher> m_autostartLauncher; // made when first needed
    std::unique_ptr<CWebUpdate> m_webUpdate;
    bool m_wizardWaitsForWebUpdate = false; // a silent run starts after the check
    bool m_runWaitsForWebUpdate = false;    // a run that starts by itself waits for the check
    bool m_runStarted = false;
    std::function<void()> m_releaseInstance;
    CUniqueHandle m_successor;
};

// The name of the single-instance mutex, shared with the autorun launcher.
constexpr wchar_t kInstallerMutexName[] = L"VardaOrbilinkInstaller";
