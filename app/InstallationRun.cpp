// The installation run: packages are extracted into the installation cache
// ahead of time, installed one after another by the worker thread (repaired
// and removed from the result messages), with custom-action programs around
// them.
#include "app/InstallerApp.h"

#include "app/AppMessages.h"
#include "app/ExitCodes.h"
#include "payload/EntryPath.h"
#include "payload/FileOps.h"
#include "payload/PayloadResult.h"

namespace
{
constexpr DWORD kCustomActionTimeoutMs = 15 * 60 * 1000;
constexpr long kTextInstallationFailed = 1708;
const wchar_t kNoticesFile[] = L"Third party copyright license and acknowledgement notices.txt";
const wchar_t kCommonActionsFolder[] = L"Installer\\CommonCustomActions\\";

std::wstring SystemErrorText(DWORD code, LANGID language)
{
    wchar_t text[701] = {};
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, language,
                                    text, 700, nullptr);
    if (length == 0)
        length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  700, nullptr);
    std::wstring message(text, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message;
}
} // namespace

CPackage* CInstallerApp::PackageAt(size_t index) const
{
    CPackage* package = nullptr;
    return m_configuration && m_configuration->GetPackage(index, package) ? package : nullptr;
}

size_t CInstallerApp::PackageCount() const { return m_configuration ? m_configuration->GetPackageCount() : 0; }

std::wstring CInstallerApp::DisplayName(const CPackage& package)
{
    std::wstring name = package.packageName;
    m_languages->FetchPackageText(package, 1, name);
    return name;
}

std::wstring CInstallerApp::PackageLogPath(const CPackage& package) const
{
    if (m_configuration->IsLoggingOff())
        return std::wstring();
    return GetInstallationCacheFolder() + package.directory + L".log";
}

// --- Starting and cancelling ----------------------------------------------------------------

void CInstallerApp::StartRun(int mode)
{
    m_currentPackage = 0;
    m_operationState = OperationState::Running;
    if (mode == RunMode::Install)
    {
        // The packages go into the configured folder (TARGETFOLDER, or the
        // TARGET option) unless an update found where the product already is.
        if (m_targetFolder.empty())
            m_targetFolder = m_configuration->GetTargetFolder();
        m_engine->FilterForInstall(*m_configuration);
        // The worker names program packages when it starts them; names come
        // from the language files, which only this thread reads.
        m_displayNames.clear();
        for (size_t i = 0; i < PackageCount(); ++i)
            m_displayNames.push_back(DisplayName(*PackageAt(i)));
        ::SetEvent(m_runStartEvent.Get());
        return;
    }
    if (mode == RunMode::ForcedRepair)
    {
        m_engine->FilterForRepair(*m_configuration);
        std::wstring folder;
        std::wstring name;
        CopySelf(folder, name, false);
        if (m_progress && PackageAt(0))
        {
            m_progress->SetPackageCount(PackageCount());
            m_progress->BeginPackage(0, PackageCount(), DisplayName(*PackageAt(0)));
        }
        m_rebootRequired = false;
        RunCommonActions(true);
        RepairCurrentPackage();
        return;
    }
    m_engine->FilterForUninstall(*m_configuration);
    if (PackageCount() == 0)
    {
        m_operationState = OperationState::Idle;
        NextPage();
        return;
    }
    m_currentPackage = PackageCount() - 1;
    m_rebootRequired = false;
    if (m_progress)
    {
        m_progress->SetPackageCount(PackageCount());
        m_progress->BeginPackage(0, PackageCount(), DisplayName(*PackageAt(m_currentPackage)));
    }
    RunCommonActions(true);
    UninstallCurrentPackage();
}

void CInstallerApp::CancelRun()
{
    m_operationState = OperationState::Cancelling;
    m_cancelRequested = true;
    if (m_runMode & RunMode::Install)
    {
        CPackage* package = nullptr;
        for (size_t i = 0; m_configuration->GetPackage(i, package); ++i)
        {
            ::SetEvent(package->startEvent.Get());
            ::SetEvent(package->doneEvent.Get());
        }
    }
    if (m_cacheCopyStarted)
    {
        m_cacheCopyStarted = false;
        m_packagesLeftToCache = 0;
    }
    m_engine->SetCancel();
    // With no package operation under way no result will come to end the
    // run: end it here, like any other cancel.
    if (!m_operationInFlight)
        ::PostMessageW(m_hwnd, AppInternal::RunCancelled, 0, 0);
}

void CInstallerApp::OnRunCancelled()
{
    if (m_operationInFlight)
        return; // a result is on its way after all
    m_exitCode = ExitCode::Cancelled;
    ShowInterruption();
}

// --- Caching ------------------------------------------------------------------------------

bool CInstallerApp::CopySelf(std::wstring& folder, std::wstring& name, bool overwrite)
{
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring path(program);
    m_installerFileName = path.substr(EntryPath::FolderOf(path).size());
    const std::wstring cache = GetInstallationCacheFolder();
    if (cache.empty() || !::CopyFileW(program, (cache + m_installerFileName).c_str(), overwrite ? FALSE : TRUE))
        return false;
    folder = cache;
    name = m_installerFileName;
    return true;
}

void CInstallerApp::CachePackages()
{
    if (!m_extractor || !m_configuration || m_packagesLeftToCache <= 0)
        return;
    const bool overwrite = !m_restarted;
    const std::wstring cache = GetInstallationCacheFolder();
    if (!m_cacheCopyStarted)
    {
        m_cacheCopyStarted = true;
        m_extractor->ExtractFile(kNoticesFile, L"", false);
        for (const auto* actions : {&m_configuration->General().postActions, &m_configuration->General().preActions})
            for (const CCustomAction& action : *actions)
                m_extractor->ExtractFile(action.command.substr(0, action.command.find(L' ')), kCommonActionsFolder,
                                         overwrite);
    }
    const size_t count = PackageCount();
    const size_t index = static_cast<size_t>(m_packagesLeftToCache) > count
                             ? 0
                             : count - static_cast<size_t>(m_packagesLeftToCache);
    CPackage* package = PackageAt(index);
    --m_packagesLeftToCache;
    if (!package)
        return;
    const std::wstring setupFolder = WorkingFolders::PackageSetupPath(L"", package->directory);
    FileOps::CreateFolderTree(cache + setupFolder);
    if (package->kind != PackageKind::External)
    {
        const auto transformsFor = [this, overwrite](const std::wstring& folder) {
            for (long language : m_configuration->General().languages)
                m_extractor->ExtractFile(std::to_wstring(language) + L".mst", folder, overwrite);
        };
        if (package->transformsRequired)
            transformsFor(setupFolder);
        for (const auto& variant : package->variants)
        {
            const bool wanted = variant->transformsRequired ? *variant->transformsRequired : package->transformsRequired;
            if (!variant->directory.empty() && wanted)
                transformsFor(L"Packages\\" + package->directory + L"\\" + variant->directory + L"\\");
        }
    }
    const std::wstring actionsFolder = WorkingFolders::PackageCustomActionsPath(L"", package->directory);
    for (const auto* actions : {&package->preActions, &package->postActions})
        for (const CCustomAction& action : *actions)
            m_extractor->ExtractFile(action.command.substr(0, action.command.find(L' ')), actionsFolder, overwrite);

    std::vector<ExtractionRequest> queue = {{package->packageName, setupFolder, overwrite}};
    for (const auto& variant : package->variants)
    {
        if (variant->name.empty())
            continue;
        const std::wstring folder = variant->directory.empty()
                                        ? setupFolder
                                        : L"Packages\\" + package->directory + L"\\" + variant->directory + L"\\";
        queue.push_back({variant->name, folder, overwrite});
    }
    // The package travels with the queue, so the answer names it even when
    // the package list changes meanwhile.
    size_t queued = 0;
    const int result = m_extractor->QueueExtraction(queue, reinterpret_cast<LPARAM>(package), &queued);
    if (queued > 0)
        return;
    // Nothing for the extraction thread, so no answer from it: answer here,
    // or the run would wait for this package for ever. Files that are all
    // in the cache already count as cached; a package without a file name
    // (or no cache to put it in) cannot be installed.
    if (result == PayloadResult::Exists && !package->packageName.empty())
        ::PostMessageW(m_hwnd, AppMessage::ExtractionDone, 0, reinterpret_cast<LPARAM>(package));
    else
        ::PostMessageW(m_hwnd, AppMessage::ExtractionFailed, static_cast<WPARAM>(result),
                       reinterpret_cast<LPARAM>(package));
}

void CInstallerApp::OnPackageCached(LPARAM tag)
{
    if (m_cancelRequested)
        return;
    auto* package = reinterpret_cast<CPackage*>(tag);
    if (package)
        ::SetEvent(package->startEvent.Get());
    if (m_packagesLeftToCache < 1)
        m_cacheCopyStarted = false;
    else
        CachePackages();
}

void CInstallerApp::OnCachingFailed()
{
    m_cacheCopyStarted = false;
    // The run cannot go on without the package's files.
    if (m_exitCode == ExitCode::Success)
        m_exitCode = static_cast<int>(ERROR_INSTALL_FAILURE);
    ShowInterruption();
}

// --- Custom actions ---------------------------------------------------------------------------

void CInstallerApp::RunProgram(const std::wstring& folder, const CCustomAction& action)
{
    // The entry is the program's file name, optionally followed by its
    // arguments ("PreInstall.exe /phase=pre").
    const size_t blank = action.command.find(L' ');
    const std::wstring file = action.command.substr(0, blank);
    const std::wstring arguments = blank == std::wstring::npos ? std::wstring() : action.command.substr(blank + 1);
    const std::wstring program = folder + file;
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started))
        return;
    CUniqueHandle process(started.hProcess);
    CUniqueHandle thread(started.hThread);
    ::WaitForSingleObject(process.Get(), kCustomActionTimeoutMs);
}

void CInstallerApp::RunCommonActions(bool pre)
{
    const std::wstring folder = GetInstallationCacheFolder() + kCommonActionsFolder;
    for (const CCustomAction& action : pre ? m_configuration->General().preActions : m_configuration->General().postActions)
        RunProgram(folder, action);
}

void CInstallerApp::RunPackageActions(size_t index, bool pre)
{
    CPackage* package = PackageAt(index);
    if (!package)
        return;
    const std::wstring folder = WorkingFolders::PackageCustomActionsPath(GetInstallationCacheFolder(), package->directory);
    const std::vector<CCustomAction>& actions = pre ? package->preActions : package->postActions;
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        RunProgram(folder, *it);
}

// --- The worker thread --------------------------------------------------------------------

DWORD WINAPI CInstallerApp::WorkerMain(LPVOID self)
{
    static_cast<CInstallerApp*>(self)->RunWorker();
    return 0;
}

void CInstallerApp::RunWorker()
{
    const HANDLE events[3] = {m_quitEvent.Get(), m_runFinishedEvent.Get(), m_runStartEvent.Get()};
    for (;;)
    {
        switch (::WaitForMultipleObjects(3, events, FALSE, INFINITE))
        {
        case WAIT_OBJECT_0 + 1: FinishInstallRun(); break;
        case WAIT_OBJECT_0 + 2: RunInstallLoop(); break;
        default: return; // quit, or the wait failed
        }
    }
}

void CInstallerApp::RunInstallLoop()
{
    if (m_restarted)
        ::PostMessageW(m_hwnd, AppInternal::CachePackages, 0, 0);
    const size_t count = PackageCount();
    for (size_t i = 0; i < count; ++i)
    {
        CPackage* package = PackageAt(i);
        if (!package)
            break;
        if (i == 0)
            ::WaitForSingleObject(package->startEvent.Get(), INFINITE);
        else
        {
            CPackage* previous = PackageAt(i - 1);
            const HANDLE both[2] = {package->startEvent.Get(), previous ? previous->doneEvent.Get() : nullptr};
            ::WaitForMultipleObjects(previous ? 2 : 1, both, TRUE, INFINITE);
        }
        if (m_cancelRequested)
            return;
        if (i == 0)
            RunCommonActions(true);
        else
        {
            RunPackageActions(i - 1, false);
            ::PostMessageW(m_hwnd, AppInternal::BeginPackage, i, static_cast<LPARAM>(count));
        }
        RunPackageActions(i, true);
        StartCurrentPackage();
    }
}

void CInstallerApp::FinishInstallRun()
{
    if (PackageCount() > 0)
        RunPackageActions(PackageCount() - 1, false);
    RunCommonActions(false);
    CPackage* main = PackageAt(m_configuration->GetMainPackageIndex());
    if (main)
        m_configuration->WriteLanguage(main->productCode, Language());
    ::PostMessageW(m_hwnd, AppInternal::RunFinished, 0, 0);
}

void CInstallerApp::StartCurrentPackage()
{
    const size_t current = m_currentPackage;
    CPackage* package = PackageAt(current);
    if (m_cancelRequested || !package)
        return;
    if (current == 0)
    {
        std::wstring folder;
        std::wstring name;
        CopySelf(folder, name, true);
        ::PostMessageW(m_hwnd, AppInternal::SetPackageCount, PackageCount(), 0);
        m_refuseEndOfSession = package->kind == PackageKind::External;
        ::PostMessageW(m_hwnd, AppInternal::BeginPackage, 0, static_cast<LPARAM>(PackageCount()));
        m_rebootRequired = false;
    }
    std::wstring properties = L" " + m_configuration->GetCommonCustomOptions() + L" " + package->customOptions + L" ";
    if (!package->patches.empty())
    {
        properties += L"PATCH=";
        for (size_t i = 0; i < package->patches.size(); ++i)
            properties += (i ? L";" : L"") + package->patches[i];
        properties += L" ";
    }
    const LANGID language = Language();
    const std::wstring relative = m_engine->GetPackageRelativePath(*package, language);
    const std::wstring logPath = PackageLogPath(*package);
    const std::wstring cache = GetInstallationCacheFolder();
    const std::wstring transforms =
        m_engine->GetTransformsRequired(*package, language) ? std::to_wstring(language) + L".mst" : std::wstring();
    if (package->kind == PackageKind::External)
    {
        std::wstring file = m_configuration->GetSetupFolder() + relative;
        if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        {
            // Without a payload the package lies beside the setup or in its
            // install source; from the payload it was extracted into the cache.
            const std::wstring source = m_configuration->GetInstallSource();
            file = !source.empty() && ::GetFileAttributesW((source + relative).c_str()) != INVALID_FILE_ATTRIBUTES
                       ? source + relative
                       : cache + relative;
        }
        std::wstring commandLine = m_engine->GetEffectivePackageType(*package, language) == static_cast<int>(PackageType::Msi)
                                       ? L"msiexec /i "
                                       : L"";
        commandLine += L"\"" + file + L"\"";
        if (!package->customOptions.empty())
            commandLine += L" " + package->customOptions;
        const CVariant* variant = m_engine->SelectVariant(*package, language);
        const std::wstring window = variant && !variant->waitForWindow.empty() ? variant->waitForWindow : package->waitForWindow;
        const std::int64_t timeout = m_engine->GetExeTimeout(*package, language);
        m_operationInFlight = true;
        m_engine->RequestProcess(current < m_displayNames.size() ? m_displayNames[current] : package->packageName,
                                 commandLine,
                                 static_cast<DWORD>(std::min<std::int64_t>(std::max<std::int64_t>(timeout, 0), 0xFFFFFFFE)),
                                 window);
        return;
    }
    m_operationInFlight = true;
    m_engine->RequestInstall(cache + relative, m_targetFolder, cache, m_installerFileName, properties, transforms, logPath);
    // A request clears the engine's cancel flag: a cancel that came in the
    // meantime is passed on again.
    if (m_cancelRequested)
        m_engine->SetCancel();
}

void CInstallerApp::RepairCurrentPackage()
{
    m_operationState = OperationState::Running;
    const size_t current = m_currentPackage;
    CPackage* package = PackageAt(current);
    if (m_progress && package)
        m_progress->BeginPackage(current, PackageCount(), DisplayName(*package));
    if (!package)
        return;
    if (package->installedState == SameInstalled)
    {
        wchar_t program[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, program, MAX_PATH);
        const std::wstring path(program);
        m_operationInFlight = true;
        m_engine->RequestRepair(package->productCode, m_configuration->GetReinstallMode(), GetInstallationCacheFolder(),
                                path.substr(EntryPath::FolderOf(path).size()), PackageLogPath(*package));
        return;
    }
    StartCurrentPackage();
}

void CInstallerApp::UninstallCurrentPackage()
{
    const size_t current = m_currentPackage;
    CPackage* package = PackageAt(current);
    if (!package)
        return;
    if (m_progress)
        m_progress->BeginPackage(PackageCount() - 1 - current, PackageCount(), DisplayName(*package));
    m_operationInFlight = true;
    m_engine->RequestUninstall(package->productCode, PackageLogPath(*package));
}

// --- Results ------------------------------------------------------------------------------------

void CInstallerApp::OnInstallDone(WPARAM restart)
{
    CConfiguration::RefreshPath();
    if (!(m_runMode & RunMode::Install))
    {
        OnRepairDone(restart);
        return;
    }
    const size_t current = m_currentPackage;
    CPackage* package = PackageAt(current);
    if (package)
    {
        if (package->requireReboot)
            m_rebootRequired = true;
        m_configuration->WriteBackwardsCompatibleVersion(package->productCode, package->backwardCompatibleToVersion);
        if (package->kind == PackageKind::Main)
            m_configuration->WriteTargetFolder(package->productCode, m_targetFolder);
    }
    if (restart == 1)
        m_rebootRequired = true;
    m_currentPackage = current + 1;
    if (current + 1 < PackageCount())
        ::SetEvent(package->doneEvent.Get());
    else if (current + 1 == PackageCount())
        ::SetEvent(m_runFinishedEvent.Get());
}

void CInstallerApp::OnRepairDone(WPARAM restart)
{
    CPackage* package = PackageAt(m_currentPackage);
    if ((package && package->requireReboot) || restart == 1)
        m_rebootRequired = true;
    m_currentPackage = m_currentPackage + 1;
    if (m_currentPackage < PackageCount())
    {
        RepairCurrentPackage();
        return;
    }
    FinishMaintenanceRun();
}

void CInstallerApp::OnUninstallDone(WPARAM restart)
{
    CPackage* package = PackageAt(m_currentPackage);
    if (package)
    {
        if (package->requireReboot)
            m_rebootRequired = true;
        m_configuration->DeleteProductKey(package->productCode);
    }
    if (restart == 1)
        m_rebootRequired = true;
    if (m_currentPackage > 0)
    {
        m_currentPackage = m_currentPackage - 1;
        UninstallCurrentPackage();
        return;
    }
    FinishMaintenanceRun();
}

// After the last package of a repair or uninstall run: the common programs
// that follow the run, then the wizard moves on.
void CInstallerApp::FinishMaintenanceRun()
{
    RunCommonActions(false);
    if (m_progress)
        m_progress->FinishProgress();
    m_operationState = OperationState::Idle;
    m_runSucceeded = true;
    NextPage();
}

void CInstallerApp::OnOperationFailed(WPARAM code)
{
    const DWORD error = static_cast<DWORD>(code);
    if (error == ERROR_INSTALL_USEREXIT || m_cancelRequested)
        m_exitCode = ExitCode::Cancelled;
    else
    {
        m_exitCode = error != 0 ? static_cast<int>(error) : static_cast<int>(ERROR_INSTALL_FAILURE);
        std::wstring text;
        if (m_resources->GetText(kTextInstallationFailed, text) == ResourceResult::Success)
        {
            if (error != 0)
            {
                const std::wstring description = SystemErrorText(error, Language());
                text += description.empty() ? L"\n(" + std::to_wstring(error) + L")" : L"\n\n" + description;
            }
            ShowAlert(text, MB_OK);
        }
    }
    m_operationState = OperationState::Idle;
    CloseWizard();
}
