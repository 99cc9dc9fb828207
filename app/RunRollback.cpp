// The rollback of an install run that failed or was cancelled: the
// executor names what to undo, this file removes each package through the
// engine, as an uninstall run would, and says in the setup's log what
// became of each one.
#include "app/InstallerApp.h"

#include "app/RunLogText.h"
#include "base/AppMessages.h"

std::wstring CInstallerApp::RollbackLogPath(const CPackage& package) const
{
    if (m_configuration->IsLoggingOff())
        return std::wstring();
    return GetInstallationCacheFolder() + package.directory + L".rollback.log";
}

void CInstallerApp::BeginRollback(const std::vector<RollbackStep>& steps)
{
    Log(L"Rollback: the run stopped; undoing what it installed");
    // Those that stay are named at once: nothing is asked of the engine for them.
    for (const RollbackStep& step : steps)
    {
        const CPackage* package = RunPackage(step.package);
        const std::wstring name = package ? package->packageName : std::wstring(L"?");
        switch (step.action)
        {
        case RollbackAction::KeepInstalledBefore:
            Log(L"Rollback: " + name + L" was installed before this run: left as it is");
            break;
        case RollbackAction::KeepProgram:
            Log(L"Rollback: " + name + L" is a program package: it cannot be undone");
            break;
        case RollbackAction::Uninstall: break;
        }
    }
}

void CInstallerApp::StartRollbackStep(const RollbackStep& step)
{
    CPackage* package = RunPackage(step.package);
    if (!package)
    {
        ::PostMessageW(m_hwnd, AppMessage::UninstallFailed, ERROR_INSTALL_FAILURE, 0);
        return;
    }
    if (m_progress)
        m_progress->BeginUndo(step.package);
    const std::wstring log = RollbackLogPath(*package);
    Log(L"Rollback: removing " + package->packageName + L" (" + step.productCode + L")" +
        (log.empty() ? L"" : L", log " + log));
    if (!m_engine->RequestUninstall(step.productCode, log))
        ::PostMessageW(m_hwnd, AppMessage::UninstallFailed, ERROR_INSTALL_FAILURE, 0);
}

void CInstallerApp::OnRollbackStepEnded(unsigned code)
{
    const RollbackStep* step = m_executor.CurrentRollbackStep();
    const CPackage* package = step ? RunPackage(step->package) : nullptr;
    const std::wstring name = package ? package->packageName : std::wstring(L"?");
    const int result = static_cast<int>(code);
    if (code == 0 || code == ERROR_SUCCESS_REBOOT_REQUIRED || code == ERROR_SUCCESS_REBOOT_INITIATED)
    {
        Log(L"Rollback: " + name + L" removed (" + std::to_wstring(result) + L")");
        if (package)
            m_configuration->DeleteProductKey(package->productCode);
        if (code != 0)
            m_rebootRequired = true;
    }
    else
        Log(L"Rollback: " + name + L" could not be removed: " + ResultCodeText(result) + L"; the rollback goes on");
    m_executor.OnRollbackResult(code);
}
