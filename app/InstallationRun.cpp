// The installation run as the application carries it out: the plan is
// made from the packages left for the run, the executor walks it, and this
// file does what it asks for: packages into the cache, custom-action
// programs on the worker thread, steps in the package engine, and the end
// of the run on the pages.
#include "app/InstallerApp.h"

#include "app/RunLogText.h"
#include "base/AppMessages.h"
#include "base/ExitCodes.h"
#include "base/TextEncoding.h"
#include "engine/StartFolder.h"
#include "payload/EntryPath.h"
#include "payload/FileOps.h"
#include "payload/PayloadResult.h"

#include <cwchar>

namespace
{
// Fifteen minutes in milliseconds (15 × 60 × 1000 = 900000). RunProgram waits this long for a
// custom-action program, then logs and moves on without its exit code.
constexpr DWORD kCustomActionTimeoutMs = 15 * 60 * 1000;
// Resource text id that ShowFailure fetches; when the text cannot be had, ShowFailure shows no
// alert at all.
constexpr long kTextInstallationFailed = 1708;
// Queued once per setup, before the first package's own files, into the cache root (empty folder),
// with overwrite off.
const wchar_t kNoticesFile[] = L"Third party copyright license and acknowledgement notices.txt";
// Relative to the cache folder. ExtractPackageFiles writes the common pre and post programs here,
// and PerformAction runs them from cache plus this folder.
const wchar_t kCommonActionsFolder[] = L"Installer\\CommonCustomActions\\";

// The program file is the command up to its first blank: "PreInstall.exe /phase=pre" gives
// "PreInstall.exe". With no blank, find returns npos and substr keeps the whole command.
std::wstring ProgramOf(const CCustomAction& action) { return action.command.substr(0, action.command.find(L' ')); }
} // namespace

// Null when there is no configuration or GetPackage refuses the index; otherwise the package
// GetPackage filled in.
CPackage* CInstallerApp::PackageAt(size_t index) const
{
    CPackage* package = nullptr;
    return m_configuration && m_configuration->GetPackage(index, package) ? package : nullptr;
}

// Zero without a configuration, so loops bounded by it run no times.
size_t CInstallerApp::PackageCount() const { return m_configuration ? m_configuration->GetPackageCount() : 0; }

std::wstring CInstallerApp::DisplayName(const CPackage& package)
{
    // The name is prefilled with packageName and passed in and out, so whatever FetchPackageText
    // leaves in it is what the caller gets.
    std::wstring name = package.packageName;
    m_languages->FetchPackageText(package, 1, name);
    return name;
}

std::wstring CInstallerApp::PackageLogPath(const CPackage& package) const
{
    // An empty path means "no log". StartStep then leaves the log out of its step line. A package
    // directory "Redist" otherwise gives cache folder + "Redist.log".
    if (m_configuration->IsLoggingOff())
        return std::wstring();
    return GetInstallationCacheFolder() + package.directory + L".log";
}

CPackage* CInstallerApp::RunPackage(size_t position) const
{
    // Positions index m_runPackages, the list StartRun rebuilt after filtering. Out of range gives
    // null, and BeginStep skips its progress while StartStep fails the step.
    return position < m_runPackages.size() ? m_runPackages[position] : nullptr;
}

// --- Starting and cancelling ----------------------------------------------------------------

std::vector<PlanPackage> CInstallerApp::PlanInputs(RunOperation operation)
{
    // One input per run package, in the same order, so a step's package position maps straight
    // back through RunPackage.
    std::vector<PlanPackage> inputs;
    for (CPackage* package : m_runPackages)
    {
        PlanPackage input;
        input.kind = package->kind;
        input.installedState = package->installedState;
        input.productCode = package->productCode;
        std::vector<RelatedProduct> installed;
        // Related only when the package has an upgrade code, the query succeeds and it finds at
        // least one product.
        const bool related = !package->upgradeCode.empty() &&
                             m_engine->QueryRelatedProducts(package->upgradeCode, installed) && !installed.empty();
        if (related && operation != RunOperation::Install)
            input.installedProductCode = installed.front().productCode;
        // Counts as registered when a related product was found or the package's own state is
        // anything but NotInstalled.
        input.registeredBefore = related || package->installedState != NotInstalled;
        inputs.push_back(input);
    }
    return inputs;
}

void CInstallerApp::StartRun(int mode)
{
    // Does nothing without a configuration or engine, or while the executor still runs a plan, so
    // a second call cannot restart a live run.
    if (!m_configuration || !m_engine || m_executor.IsRunning())
        return;
    // A run works in the cache folder: never before the check's answer.
    if (!TakeCacheFolder())
        return;
    // The run starts from the whole package list, whatever an earlier run
    // of this wizard left out.
    m_configuration->RestorePackages();
    // Set before filtering and planning, so it stays set even when the plan turns out empty.
    m_runStarted = true;
    LogPackageActions();
    RunOperation operation = RunOperation::Install;
    // ForcedRepair plans a repair and Maintenance an uninstall. Any other mode installs. Each
    // filter narrows the configuration's package list for that operation.
    if (mode == RunMode::ForcedRepair)
    {
        operation = RunOperation::Repair;
        m_engine->FilterForRepair(*m_configuration);
    }
    else if (mode == RunMode::Maintenance)
    {
        operation = RunOperation::Uninstall;
        m_engine->FilterForUninstall(*m_configuration);
    }
    else
        m_engine->FilterForInstall(*m_configuration);
    // Rebuilt after the filter, so step positions refer to the filtered list and not to the one
    // before RestorePackages.
    m_runPackages.clear();
    for (size_t i = 0; i < PackageCount(); ++i)
        m_runPackages.push_back(PackageAt(i));

    // The plan chooses the install folder from the configured and the stored target folder. That
    // choice becomes m_targetFolder, which RecordStepDone writes for the main package.
    RunPlan plan = PlanRun(operation, PlanInputs(operation), m_configuration->GetTargetFolder(), m_storedTargetFolder);
    plan.rollback = m_configuration->GetRollback();
    // Each line of the plan's description is logged. A position with no run package is printed as
    // "?".
    for (const std::wstring& line : DescribePlan(plan, [this](size_t position) {
             const CPackage* package = RunPackage(position);
             return package ? package->packageName : std::wstring(L"?");
         }))
        Log(line);
    m_targetFolder = plan.installFolder;
    // The outcome state of an earlier run is cleared here, before the executor starts, because
    // RunEnded and the step handlers only add to it.
    m_exitCode = ExitCode::Success;
    m_exitNote.clear();
    m_interruption = RunInterruption();
    m_runSucceeded = false;
    m_rebootRequired = false;
    m_restartInitiated = false;
    m_operationState = OperationState::Running;
    // The setup and configuration go into the cache only when this run writes there: never for an
    // uninstall or an empty plan. WriteSetupIntoCache also does this at most once.
    if (operation != RunOperation::Uninstall && !plan.steps.empty())
        WriteSetupIntoCache();
    if (m_progress && !plan.steps.empty())
        m_progress->SetPackageCount(plan.steps.size());
    // End of session is refused only when the very first step is a Program step; RunEnded clears
    // the flag again.
    m_refuseEndOfSession = !plan.steps.empty() && plan.steps.front().operation == StepOperation::Program;
    // Started last, once every field above is reset, because the executor's callbacks read them.
    m_executor.Start(plan);
}

void CInstallerApp::CancelRun()
{
    // No effect when no run is going.
    if (!m_executor.IsRunning())
        return;
    // A rollback is never interrupted; the request is only logged.
    if (m_executor.IsRollingBack())
    {
        Log(L"Cancel asked for while the run rolls back: the rollback goes on");
        return;
    }
    // A Closing state is kept, so that RunEnded still closes the wizard once the cancel has gone
    // through.
    if (m_operationState != OperationState::Closing)
        m_operationState = OperationState::Cancelling;
    Log(L"Cancel asked for");
    m_executor.Cancel();
}

// Sets the engine's cancel for the step under way; the step's own result message then reports how
// it ended.
void CInstallerApp::CancelStep() { m_engine->SetCancel(); }

void CInstallerApp::RunEnded(const RunOutcome& outcome)
{
    // Read before the state is reset to Idle just below, because the page chosen later depends on
    // it.
    const bool closing = m_operationState == OperationState::Closing;
    // Any value other than NotTried means a rollback was attempted, whether it undid everything or
    // only part.
    const bool rolledBack = outcome.undone != UndoneChanges::NotTried;
    m_operationState = OperationState::Idle;
    m_refuseEndOfSession = false;
    // Restart flags only accumulate: a restart asked for by an earlier step is never cleared here.
    m_rebootRequired = m_rebootRequired || outcome.restartRequired;
    m_restartInitiated = m_restartInitiated || outcome.restartInitiated;
    m_exitCode = outcome.exitCode;
    m_interruption.failed = outcome.end == RunEnd::Failed;
    m_interruption.undone = outcome.undone;
    if (outcome.undone == UndoneChanges::All)
        Log(L"Rollback: everything this run installed is undone");
    else if (outcome.undone == UndoneChanges::Part)
        Log(L"Rollback: some changes of this run stay (named above)");
    // Appended to whichever end line is logged below.
    const std::wstring restart = outcome.restartRequired ? L"; Windows must restart to finish" : L"";
    switch (outcome.end)
    {
    case RunEnd::Succeeded:
        m_exitNote.clear();
        Log(L"Run succeeded" + restart);
        break;
    case RunEnd::Cancelled:
        m_exitNote.clear();
        Log(L"Run cancelled, exit code " + ExitCodeText(outcome.exitCode) + restart);
        break;
    case RunEnd::Failed:
        // A caching failure replaces any note. Otherwise the note LogStepEnd set for the failed
        // package is kept, and "a package failed" is used only when no step left a note.
        if (outcome.cachingFailed)
            m_exitNote = L"the package files could not be written into the cache";
        else if (m_exitNote.empty())
            m_exitNote = L"a package failed";
        Log(L"Run failed, exit code " + std::to_wstring(outcome.exitCode) + L": " + m_exitNote + restart);
        break;
    }
    // The second switch picks the page: finish, failure alert, interruption page, or closing the
    // wizard.
    switch (outcome.end)
    {
    case RunEnd::Succeeded:
    {
        // The restart is asked for (and the exit code set) at the end of the wizard.
        m_exitCode = ExitCode::Success;
        m_runSucceeded = true;
        // The language is stored under the main package's product code only after an install, not
        // after a repair or uninstall.
        CPackage* main = PackageAt(m_configuration->GetMainPackageIndex());
        if (main && m_executor.Plan().operation == RunOperation::Install)
            m_configuration->WriteLanguage(main->productCode, Language());
        if (m_progress)
            m_progress->FinishProgress();
        if (closing)
            CloseWizard();
        else
            NextPage();
        return;
    }
    case RunEnd::Failed:
        // A caching failure goes straight to the interruption page without an alert. A rollback
        // shows the alert and then the interruption page. Any other failure, or one while closing,
        // closes the wizard.
        if (!closing && outcome.cachingFailed)
            ShowInterruption(); // the run cannot go on without the package's files
        else if (!closing && rolledBack)
        {
            // The failure first, then what became of the run's changes,
            // with the offer to start again.
            ShowFailure(outcome.exitCode);
            ShowInterruption();
        }
        else
        {
            if (!closing)
                ShowFailure(outcome.exitCode);
            CloseWizard();
        }
        break;
    case RunEnd::Cancelled:
        // Without a rollback, a step that answered the cancel itself closes
        // the setup; a cancel between steps, or one the run undid, leaves
        // the wizard on its interruption page.
        if (closing || (outcome.stepCancelled && !m_restartPending && !rolledBack))
            CloseWizard();
        else
            ShowInterruption();
        break;
    }
    // Reached only after a failure or a cancel, since success returns above. The wizard restarts
    // unless it is closing.
    if (m_restartPending && !closing)
        RestartWizard();
}

void CInstallerApp::ShowFailure(int code)
{
    std::wstring text;
    if (m_resources->GetText(kTextInstallationFailed, text) != ResourceResult::Success)
        return;
    // The code is taken as a Windows error number. Zero adds nothing. A nonzero code with no
    // system text adds it in brackets: 1603 gives "\n(1603)".
    const DWORD error = static_cast<DWORD>(code);
    if (error != 0)
    {
        const std::wstring description = SystemErrorText(error, Language());
        text += description.empty() ? L"\n(" + std::to_wstring(error) + L")" : L"\n\n" + description;
    }
    ShowAlert(text, MB_OK);
}

// --- Caching ------------------------------------------------------------------------------

bool CInstallerApp::CopySelf(std::wstring& folder, std::wstring& name, bool overwrite)
{
    const std::wstring path = RunningProgramPath();
    // The file name is the running program's path with its folder cut off. It is shared with
    // StartStep, which passes it to the engine.
    m_installerFileName = path.substr(EntryPath::FolderOf(path).size());
    const std::wstring cache = GetInstallationCacheFolder();
    // With overwrite false, CopyFileW is told to fail if the target exists. An empty cache folder
    // fails before any copy is tried.
    if (cache.empty() || !::CopyFileW(path.c_str(), (cache + m_installerFileName).c_str(), overwrite ? FALSE : TRUE))
    {
        Log(L"Cache: the setup program could not be copied (" + std::to_wstring(::GetLastError()) + L")");
        return false;
    }
    Log(L"Cache: the setup program copied as " + cache + m_installerFileName);
    // The out parameters are set only on success and are left untouched on failure.
    folder = cache;
    name = m_installerFileName;
    return true;
}

// The configuration and the setup's own files, once: before the run when no
// installed product owns the cache, else when a run that writes it starts.
void CInstallerApp::WriteSetupIntoCache()
{
    // The flag is set before the work, so a later call never writes the configuration again, even
    // if the copies fail.
    if (m_setupCached || !m_configuration || !m_extractor)
        return;
    m_setupCached = true;
    m_configuration->WriteCachedConfiguration();
    Log(L"Cache: configuration written into " + GetInstallationCacheFolder() + L"; the setup's own files are being copied");
    StartCacheCopies();
}

void CInstallerApp::CachePackages()
{
    // Runs only when caching ahead is allowed.
    if (!m_mayCacheAhead || !m_extractor || !m_configuration)
        return;
    WriteSetupIntoCache();
    // Those an install would take, in the order it takes them.
    for (size_t i = 0; i < PackageCount(); ++i)
        if (PackageAt(i)->selected)
            m_cacheQueue.Ask(PackageAt(i));
    SendNextToCache();
}

void CInstallerApp::RequestCache(size_t position)
{
    CPackage* package = RunPackage(position);
    if (!package)
        return;
    // A package this setup already cached gets PackageReady posted at once and is not extracted a
    // second time.
    if (m_cacheQueue.StateOf(package) == CCacheQueue::Cached)
    {
        // Written by this setup already: it is not written again.
        ::PostMessageW(m_hwnd, AppInternal::PackageReady, 0, reinterpret_cast<LPARAM>(package));
        return;
    }
    // Asking the queue only registers the package; SendNextToCache starts whatever the queue hands
    // out.
    m_cacheQueue.Ask(package);
    SendNextToCache();
}

// A package's files go to the extraction threads as one queue, which answers
// with the package: first the small ones (transforms, programs run around it;
// a missing one does not fail the package), then the package files.
void CInstallerApp::ExtractPackageFiles(CPackage& package)
{
    const std::wstring cache = GetInstallationCacheFolder();
    std::vector<ExtractionRequest> queue;
    const auto optional = [&queue](const std::wstring& file, const std::wstring& folder, bool overwrite) {
        queue.push_back({file, folder, overwrite, false});
    };
    // Common files are queued with the first package's files only.
    if (!m_commonFilesCached)
    {
        m_commonFilesCached = true;
        optional(kNoticesFile, L"", false);
        // Post programs are queued before pre programs. Each common program is queued with
        // overwrite on.
        for (const auto* actions : {&m_configuration->General().postActions, &m_configuration->General().preActions})
            for (const CCustomAction& action : *actions)
                optional(ProgramOf(action), kCommonActionsFolder, true);
    }
    const std::wstring setupFolder = WorkingFolders::PackageSetupPath(L"", package.directory);
    FileOps::CreateFolderTree(cache + setupFolder);
    // External packages get no transform files.
    if (package.kind != PackageKind::External)
    {
        const auto transformsFor = [this, &optional](const std::wstring& folder) {
            // One transform per configured language: language 1033 gives "1033.mst".
            for (long language : m_configuration->General().languages)
                optional(std::to_wstring(language) + L".mst", folder, true);
        };
        if (package.transformsRequired)
            transformsFor(setupFolder);
        for (const auto& variant : package.variants)
        {
            // A variant's own transformsRequired, when set, overrides the package's value.
            const bool wanted = variant->transformsRequired ? *variant->transformsRequired : package.transformsRequired;
            if (!variant->directory.empty() && wanted)
                transformsFor(L"Packages\\" + package.directory + L"\\" + variant->directory + L"\\");
        }
    }
    const std::wstring actionsFolder = WorkingFolders::PackageCustomActionsPath(L"", package.directory);
    for (const auto* actions : {&package.preActions, &package.postActions})
        for (const CCustomAction& action : *actions)
            optional(ProgramOf(action), actionsFolder, true);

    // The package file itself goes to the package's setup folder with overwrite on. Unlike the
    // optional entries, it does not pass false as a fourth field.
    queue.push_back({package.packageName, setupFolder, true});
    for (const auto& variant : package.variants)
    {
        // Variants without a file name are skipped. A variant without a directory shares the
        // package's setup folder.
        if (variant->name.empty())
            continue;
        const std::wstring folder = variant->directory.empty()
                                        ? setupFolder
                                        : L"Packages\\" + package.directory + L"\\" + variant->directory + L"\\";
        queue.push_back({variant->name, folder, true});
    }
    size_t queued = 0;
    // The package's address is the tag, and the ExtractionDone or ExtractionFailed answer carries
    // it back to OnPackageCached.
    const int result = m_extractor->QueueExtraction(queue, reinterpret_cast<LPARAM>(&package), &queued);
    if (queued > 0)
    {
        Log(L"Cache: writing the files of " + package.packageName + L" into " + cache + setupFolder);
        return;
    }
    // Nothing for the extraction threads, so no answer from them: answer
    // here. Files that are all in the cache already count as cached; a
    // package without a file name (or no cache to put it in) cannot be
    // installed.
    if (result == PayloadResult::Exists && !package.packageName.empty())
        ::PostMessageW(m_hwnd, AppMessage::ExtractionDone, 0, reinterpret_cast<LPARAM>(&package));
    else
        ::PostMessageW(m_hwnd, AppMessage::ExtractionFailed, static_cast<WPARAM>(result),
                       reinterpret_cast<LPARAM>(&package));
}

void CInstallerApp::SendNextToCache()
{
    if (!m_extractor || !m_configuration)
        return;
    // Drains the queue until Next returns null, starting one extraction per package it hands out.
    while (const void* next = m_cacheQueue.Next())
        ExtractPackageFiles(*const_cast<CPackage*>(static_cast<const CPackage*>(next)));
}

void CInstallerApp::OnPackageCached(LPARAM tag, int result)
{
    const auto* package = reinterpret_cast<const CPackage*>(tag);
    // Only Success counts as cached from this answer. Each file's outcome for this tag is logged
    // first.
    bool cached = result == PayloadResult::Success;
    for (const ExtractionOutcome& outcome : m_extractor->TakeOutcomes(tag))
        Log(L"Cache: " + outcome.request.folder + outcome.request.fileName + L": " + PayloadResultText(outcome.result));
    if (package)
        Log(L"Cache: package files of " + package->packageName + L": " +
            (cached ? std::wstring(L"ready") : PayloadResultText(result)));
    // Answered before StateOf, so a package cached earlier through the PackageReady path still
    // counts as cached.
    m_cacheQueue.Answered(package, cached);
    if (m_cacheQueue.StateOf(package) == CCacheQueue::Cached)
        cached = true; // answered before (PackageReady), or just now
    // Only the first run position holding this package is told. A package cached ahead but not in
    // this run informs the executor of nothing.
    for (size_t position = 0; position < m_runPackages.size(); ++position)
    {
        if (m_runPackages[position] != package)
            continue;
        if (cached)
            m_executor.OnCached(position);
        else
            m_executor.OnCacheFailed(position);
        break;
    }
    // Moves on to the next queued package whether this one succeeded or failed.
    SendNextToCache();
}

// --- Custom actions and the worker thread -------------------------------------------------------

void CInstallerApp::RunProgram(const std::wstring& folder, const CCustomAction& action)
{
    // The entry is the program's file name, optionally followed by its
    // arguments ("PreInstall.exe /phase=pre").
    const size_t blank = action.command.find(L' ');
    const std::wstring file = action.command.substr(0, blank);
    const std::wstring arguments = blank == std::wstring::npos ? std::wstring() : action.command.substr(blank + 1);
    const std::wstring program = folder + file;
    // The program path is quoted and the arguments follow after a blank. Folder "C:\\Cache\\",
    // "Pre.exe /q" gives "\"C:\\Cache\\Pre.exe\" /q".
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // An empty start folder passes null, so CreateProcessW uses the setup's current directory.
    const std::wstring startFolder = ProgramStartFolder(program);
    Log(L"Program " + program + L" started");
    // The command line goes in as a writable buffer because CreateProcessW may change it in place.
    if (!::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          startFolder.empty() ? nullptr : startFolder.c_str(), &startup, &started))
    {
        Log(L"Program " + program + L" could not be started: " + ResultCodeText(static_cast<int>(::GetLastError())));
        return;
    }
    CUniqueHandle process(started.hProcess);
    CUniqueHandle thread(started.hThread);
    // A timeout and a failed wait both take this branch. The program is not ended here; the run
    // goes on.
    if (::WaitForSingleObject(process.Get(), kCustomActionTimeoutMs) != WAIT_OBJECT_0)
    {
        Log(L"Program " + program + L" did not end in time; the run goes on");
        return;
    }
    // The exit code is only logged and never changes the run's result.
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.Get(), &exitCode);
    Log(L"Program " + program + L" ended with " + std::to_wstring(static_cast<int>(exitCode)));
}

// On the worker thread: the configuration and the run's package list do not
// change while a run is under way.
void CInstallerApp::PerformAction(const RunAction& action)
{
    const std::wstring cache = GetInstallationCacheFolder();
    switch (action.kind)
    {
    case RunAction::CopySetup:
    {
        std::wstring folder;
        std::wstring name;
        // The copy overwrites a setup program already in the cache.
        CopySelf(folder, name, true);
        return;
    }
    case RunAction::CommonPre:
    case RunAction::CommonPost:
        // Common programs run in their listed order.
        for (const CCustomAction& program : action.kind == RunAction::CommonPre ? m_configuration->General().preActions
                                                                              : m_configuration->General().postActions)
            RunProgram(cache + kCommonActionsFolder, program);
        return;
    case RunAction::PackagePre:
    case RunAction::PackagePost:
    {
        const CPackage* package = RunPackage(action.package);
        if (!package)
            return;
        const std::wstring folder = WorkingFolders::PackageCustomActionsPath(cache, package->directory);
        const std::vector<CCustomAction>& programs =
            action.kind == RunAction::PackagePre ? package->preActions : package->postActions;
        // Package programs run from last to first, unlike the common ones.
        for (auto it = programs.rbegin(); it != programs.rend(); ++it)
            RunProgram(folder, *it);
        return;
    }
    }
}

void CInstallerApp::RunActions(const std::vector<RunAction>& actions)
{
    // The list is stored before the event is set, because the worker reads m_actions once it
    // wakes.
    m_actions = actions;
    ::SetEvent(m_actionsEvent.Get());
}

DWORD WINAPI CInstallerApp::WorkerMain(LPVOID self)
{
    static_cast<CInstallerApp*>(self)->RunWorker();
    return 0;
}

void CInstallerApp::RunWorker()
{
    // Quit comes first. When both events are signalled the wait reports the lower index, so quit
    // wins, and any other wait result also ends the loop.
    const HANDLE events[2] = {m_quitEvent.Get(), m_actionsEvent.Get()};
    while (::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
    {
        for (const RunAction& action : m_actions)
            PerformAction(action);
        ::PostMessageW(m_hwnd, AppInternal::ActionsDone, 0, 0);
    }
}

// --- Steps ------------------------------------------------------------------------------------

void CInstallerApp::BeginStep(const RunStep& step, size_t position, size_t count)
{
    // Progress shows the package's display name only when a progress page and the package both
    // exist.
    CPackage* package = RunPackage(step.package);
    if (m_progress && package)
        m_progress->BeginPackage(position, count, DisplayName(*package));
}

void CInstallerApp::StartStep(const RunStep& step, const RunPlan& plan)
{
    CPackage* package = RunPackage(step.package);
    // A step without a run package fails at once with ERROR_INSTALL_FAILURE.
    if (!package)
    {
        ::PostMessageW(m_hwnd, AppMessage::InstallFailed, ERROR_INSTALL_FAILURE, 0);
        return;
    }
    // Derived here as well, in case CopySelf has not run yet in this setup.
    if (m_installerFileName.empty())
    {
        const std::wstring path = RunningProgramPath();
        m_installerFileName = path.substr(EntryPath::FolderOf(path).size());
    }
    const std::wstring cache = GetInstallationCacheFolder();
    const LANGID language = Language();
    // The start time that LogStepEnd subtracts from to show the step's length.
    m_stepStarted = ::GetTickCount64();
    const std::wstring log = PackageLogPath(*package);
    Log(L"Package " + DescribePackage(*package) + L": " + StepOperationText(step.operation) + L" started" +
        (log.empty() ? L"" : L", log " + log));
    // A request the engine refuses has no result to wait for: it fails here.
    const auto refused = [this](bool accepted) {
        if (!accepted)
            ::PostMessageW(m_hwnd, AppMessage::InstallFailed, ERROR_INSTALL_FAILURE, 0);
    };
    // Repair, Uninstall and Program hand off and return. Only Install goes on to build the
    // property line below.
    switch (step.operation)
    {
    case StepOperation::Repair:
        refused(m_engine->RequestRepair(step.productCode, m_configuration->GetReinstallMode(), cache,
                                        m_installerFileName, PackageLogPath(*package)));
        return;
    case StepOperation::Uninstall:
        refused(m_engine->RequestUninstall(step.productCode, PackageLogPath(*package)));
        return;
    case StepOperation::Program:
        StartProgram(*package, m_engine->GetPackageRelativePath(*package, language));
        return;
    case StepOperation::Install: break;
    }
    // Padded with a blank on each side so the options never run into each other or into the PATCH
    // property.
    std::wstring properties = L" " + m_configuration->GetCommonCustomOptions() + L" " + package->customOptions + L" ";
    if (!package->patches.empty())
    {
        std::wstring patches;
        // Patches are joined with ";", e.g. "a.msp;b.msp", and the whole list is quoted as a
        // single property value.
        for (size_t i = 0; i < package->patches.size(); ++i)
            patches += (i ? L";" : L"") + package->patches[i];
        properties += L"PATCH=" + QuotePropertyValue(patches) + L" ";
    }
    // A transform name is passed only when the engine says this package needs one in the current
    // language.
    const std::wstring transforms =
        m_engine->GetTransformsRequired(*package, language) ? std::to_wstring(language) + L".mst" : std::wstring();
    refused(m_engine->RequestInstall(cache + m_engine->GetPackageRelativePath(*package, language), plan.installFolder,
                                     cache, m_installerFileName, properties, transforms, PackageLogPath(*package)));
}

void CInstallerApp::StartProgram(CPackage& package, const std::wstring& relative)
{
    const LANGID language = Language();
    const std::wstring cache = GetInstallationCacheFolder();
    // From a payload the program was extracted into the cache: a file of the
    // same name beside the setup (a download folder) is never the one run.
    // Without a payload it lies beside the setup or in its install source.
    std::wstring file = cache + relative;
    // The other places are tried only when no archive is open: first the setup's folder, then the
    // install source. If neither has the file, the cache path stays.
    if (!m_extractor->IsArchiveOpen())
    {
        const std::wstring source = m_configuration->GetInstallSource();
        if (::GetFileAttributesW((m_configuration->GetSetupFolder() + relative).c_str()) != INVALID_FILE_ATTRIBUTES)
            file = m_configuration->GetSetupFolder() + relative;
        else if (!source.empty() && ::GetFileAttributesW((source + relative).c_str()) != INVALID_FILE_ATTRIBUTES)
            file = source + relative;
    }
    // The system folder goes into ProgramCommandLine together with whether the package's effective
    // type is Msi.
    wchar_t systemFolder[MAX_PATH] = {};
    ::GetSystemDirectoryW(systemFolder, MAX_PATH);
    const std::wstring commandLine = ProgramCommandLine(
        file, m_engine->GetEffectivePackageType(package, language) == static_cast<int>(PackageType::Msi), systemFolder,
        package.customOptions);
    const CVariant* variant = m_engine->SelectVariant(package, language);
    // A variant's wait window, when set, overrides the package's.
    const std::wstring window = variant && !variant->waitForWindow.empty() ? variant->waitForWindow : package.waitForWindow;
    // The timeout is clamped to 0..0xFFFFFFFE, so -5 becomes 0 and the value always stays below
    // INFINITE.
    const std::int64_t timeout = m_engine->GetExeTimeout(package, language);
    if (!m_engine->RequestProcess(DisplayName(package), commandLine,
                                  static_cast<DWORD>(std::min<std::int64_t>(std::max<std::int64_t>(timeout, 0), 0xFFFFFFFE)),
                                  window, PackageLogPath(package), file))
        ::PostMessageW(m_hwnd, AppMessage::InstallFailed, 0, 0);
}

// --- Results ------------------------------------------------------------------------------------

// The registry values and restart wishes of the step that just succeeded.
void CInstallerApp::RecordStepDone(bool restart)
{
    const RunStep* step = m_executor.CurrentStep();
    CPackage* package = step ? RunPackage(step->package) : nullptr;
    if (!package)
        return;
    // The restart flag comes from the package's requireReboot or from the step's own request, and
    // is never cleared here.
    if (package->requireReboot || restart)
        m_rebootRequired = true;
    switch (step->operation)
    {
    // Install and Program write the compatible version, and for the main package also the target
    // folder. Uninstall deletes the product key. Repair writes nothing.
    case StepOperation::Install:
    case StepOperation::Program:
        m_configuration->WriteBackwardsCompatibleVersion(package->productCode, package->backwardCompatibleToVersion);
        if (package->kind == PackageKind::Main)
            m_configuration->WriteTargetFolder(package->productCode, m_targetFolder);
        break;
    case StepOperation::Uninstall: m_configuration->DeleteProductKey(package->productCode); break;
    case StepOperation::Repair: break;
    }
}

void CInstallerApp::LogStepEnd(unsigned code, bool restart)
{
    const RunStep* step = m_executor.CurrentStep();
    const CPackage* package = step ? RunPackage(step->package) : nullptr;
    wchar_t seconds[32] = {};
    // Milliseconds since StartStep shown with one decimal: 12500 ms gives "12.5 s".
    std::swprintf(seconds, 32, L"%.1f s", static_cast<double>(::GetTickCount64() - m_stepStarted) / 1000.0);
    const std::wstring name = package ? package->packageName : std::wstring(L"?");
    Log(L"Package " + name + L": " + (step ? StepOperationText(step->operation) : L"step") + L" ended with " +
        ResultCodeText(static_cast<int>(code)) + L" after " + seconds +
        (restart ? L"; it asks for a restart of Windows" : L""));
    // A nonzero code sets the note that RunEnded prints when the run fails.
    if (code != 0)
        m_exitNote = L"package " + name + L" failed with " + ResultCodeText(static_cast<int>(code));
}

void CInstallerApp::OnStepDone(WPARAM restart)
{
    // A late message with no step in flight is ignored.
    if (!m_executor.IsStepInFlight())
        return;
    if (m_executor.IsRollingBack())
    {
        // During a rollback, step ends go to the rollback handler, not to the normal result path.
        OnRollbackStepEnded(0);
        return;
    }
    const bool restartAsked = restart != StepRestart::None;
    LogStepEnd(0, restartAsked);
    CConfiguration::RefreshPath();
    RecordStepDone(restartAsked);
    // A restart already begun is passed on as ERROR_SUCCESS_REBOOT_INITIATED; any other success as
    // 0.
    m_executor.OnStepResult(restart == StepRestart::Begun ? ERROR_SUCCESS_REBOOT_INITIATED : 0, restartAsked);
}

void CInstallerApp::OnStepFailed(WPARAM code)
{
    if (!m_executor.IsStepInFlight())
        return;
    // A program that could not be started reports no code of its own.
    const unsigned result = code != 0 ? static_cast<unsigned>(code) : ERROR_INSTALL_FAILURE;
    if (m_executor.IsRollingBack())
    {
        OnRollbackStepEnded(result);
        return;
    }
    LogStepEnd(result, false);
    // A failure never asks for a restart, so false is passed for it.
    m_executor.OnStepResult(result, false);
}
