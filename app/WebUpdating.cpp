// The web update as the application sees it: started with the first page on
// a thread of its own, its report written to the setup's log, and its answer
// taken only while no run has started. A run that starts by itself (a silent
// run) waits for the answer, which the time-out bounds.
#include "app/InstallerApp.h"

#include "base/TextEncoding.h"
#include "config/Package.h"

void CInstallerApp::StartWebUpdate()
{
    if (!m_configuration || !m_configuration->IsWebUpdateConfigured())
        return;
    const WebUpdateSettings& settings = m_configuration->WebUpdate();
    WebUpdateRequest request;
    request.server = settings.server;
    request.fileName = settings.fileName;
    request.timeoutSeconds = settings.timeout;
    request.ownPath = RunningProgramPath();
    if (CPackage* main = PackageAt(m_configuration->GetMainPackageIndex()))
    {
        request.ownVersion = main->version;
        request.ownUpgradeCode = main->upgradeCode;
    }
    // Only the administrators may change the installation cache: nobody
    // else can swap what the elevated setup writes, checks and starts there.
    request.downloadParent = GetInstallationCacheFolder();
    request.notifyWindow = m_hwnd;
    m_webUpdate = std::make_unique<CWebUpdate>();
    if (!m_webUpdate->Start(request))
        LogWebUpdateReport();
}

void CInstallerApp::LogWebUpdateReport()
{
    if (!m_webUpdate)
        return;
    for (const std::wstring& line : m_webUpdate->TakeReport())
        Log(line);
}

void CInstallerApp::StartRunByItself()
{
    // A forced repair installs again at once; the update page set has no
    // page to start from.
    CreateRemainingPages();
    if (m_configuration->IsForceRepair())
        m_runMode = RunMode::Install;
    StartRun(RunMode::Install);
}

void CInstallerApp::OnWebUpdateDone()
{
    LogWebUpdateReport();
    if (m_wizardWaitsForWebUpdate)
    {
        m_wizardWaitsForWebUpdate = false;
        BeginWizard();
    }
    else if (m_runWaitsForWebUpdate)
    {
        m_runWaitsForWebUpdate = false;
        StartRunByItself();
    }
}

void CInstallerApp::OnDownloadedSetup(const std::wstring& path)
{
    LogWebUpdateReport();
    if (path.empty())
        return;
    if (m_runStarted || m_executor.IsRunning() || IsCancelling())
    {
        // Restarting now would leave a run half done.
        Log(L"Web update: not used, a run has started; " + path + L" is deleted");
        if (m_webUpdate)
            m_webUpdate->Discard();
        return;
    }
    m_wizardWaitsForWebUpdate = false;
    m_runWaitsForWebUpdate = false;
    RestartAfterDownload(path);
}
