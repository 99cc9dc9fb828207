// The wizard's navigation over the page list, the alerts of the application
// and the ways out of the setup program.
#include "app/InstallerApp.h"

#include <algorithm>

#include "base/ExitCodes.h"
#include "controls/StepIndicator.h"
#include "engine/InstallerError.h"
#include "ui/AlertDialog.h"
#include "ui/InstallerPage.h"

namespace
{
constexpr long kTextWindowTitle = 40000;
constexpr long kTextProgramCancelled = 20288;
constexpr size_t kInterruptionPage = 0;

POINT TopLeft(const CInstallerPage* page)
{
    RECT rect{};
    if (page && page->Handle())
        ::GetWindowRect(page->Handle(), &rect);
    return POINT{rect.left, rect.top};
}
} // namespace

void CInstallerApp::AddPage(std::unique_ptr<CInstallerPage> page, int runMode)
{
    if (!page)
        return;
    page->CreatePage(m_hwnd, runMode);
    m_pages.push_back(std::move(page));
}

void CInstallerApp::AddPageLater(std::unique_ptr<CInstallerPage> page, int runMode)
{
    if (!page)
        return;
    m_pagesToCreate.emplace_back(page.get(), runMode);
    m_pages.push_back(std::move(page));
}

void CInstallerApp::CreatePageWindow(CInstallerPage* page)
{
    const auto pending = std::find_if(m_pagesToCreate.begin(), m_pagesToCreate.end(),
                                      [page](const auto& entry) { return entry.first == page; });
    if (pending == m_pagesToCreate.end())
        return;
    const int runMode = pending->second;
    m_pagesToCreate.erase(pending);
    page->CreatePage(m_hwnd, runMode);
}

void CInstallerApp::CreateNextPendingPage()
{
    if (m_pagesToCreate.empty())
        return;
    CreatePageWindow(m_pagesToCreate.front().first);
    // One page a message: the window answers in between, and posted
    // messages still come before any input.
    if (!m_pagesToCreate.empty())
        ::PostMessageW(m_hwnd, AppInternal::CreatePages, 0, 0);
}

void CInstallerApp::CreateRemainingPages()
{
    while (!m_pagesToCreate.empty())
        CreatePageWindow(m_pagesToCreate.front().first);
}

CInstallerPage* CInstallerApp::CurrentPage() const
{
    return m_currentPage < m_pages.size() ? m_pages[m_currentPage].get() : nullptr;
}

void CInstallerApp::SwitchPage(size_t from, size_t to)
{
    CInstallerPage* old = from < m_pages.size() ? m_pages[from].get() : nullptr;
    CInstallerPage* next = m_pages[to].get();
    CreatePageWindow(next);
    const POINT corner = TopLeft(old);
    if (old && old->Handle())
        next->Move(corner.x, corner.y);
    next->ShowPage(0, 0);
    if (old && old != next)
        old->HidePage();
}

void CInstallerApp::NextPage()
{
    if (m_pages.empty())
    {
        CloseWizard();
        return;
    }
    const size_t old = m_currentPage;
    ++m_currentPage;
    if (m_currentPage < m_pages.size())
    {
        if (m_steps)
            m_steps->Next();
        SwitchPage(old, m_currentPage);
        return;
    }
    FinishWizard(true);
}

void CInstallerApp::FinishWizard(bool startPrograms)
{
    m_refuseEndOfSession = false;
    if (m_rebootRequired)
    {
        if (m_exitCode == ExitCode::Success)
            m_exitCode = m_restartInitiated ? ExitCode::RestartInitiated : ExitCode::RestartRequired;
        // A silent run leaves the restart to whoever started it (the exit
        // code says that one is due); the programs still start after it.
        // With /NORESTART the caller restarts when it chooses; a package
        // that began the restart itself needs no question.
        const bool noRestart = m_configuration && m_configuration->IsRestartSuppressed();
        if (noRestart || m_restartInitiated)
            Log(m_restartInitiated ? L"Restart of Windows: a package has begun it; not offered"
                                   : L"Restart of Windows: not offered (/NORESTART); it is still needed");
        if (m_silent || noRestart || m_restartInitiated)
            RegisterAutostartForNextLogon();
        else
            OfferReboot();
    }
    else if (startPrograms && (m_runMode == RunMode::Install || m_runMode == RunMode::ForcedRepair) && !m_silent)
    {
        StartAutostartPrograms();
    }
    CloseWizard();
}

bool CInstallerApp::StartsRunByItself() const
{
    return (m_configuration && m_configuration->IsForceRepair()) || (m_updateMode && !m_switchedToUpdate);
}

void CInstallerApp::PreviousPage()
{
    if (m_currentPage <= kInterruptionPage + 1 || m_currentPage > m_pages.size())
    {
        // Back from the first page leaves the setup.
        CloseWizard();
        return;
    }
    const size_t old = m_currentPage;
    --m_currentPage;
    if (m_steps)
        m_steps->Previous();
    SwitchPage(old, m_currentPage);
}

void CInstallerApp::RestartWizard()
{
    if (m_executor.IsRunning())
    {
        // The run that was interrupted is still winding down (a program
        // package cannot be stopped): start again once it has ended.
        m_restartPending = true;
        return;
    }
    m_restartPending = false;
    if (m_configuration)
    {
        m_configuration->RestorePackages();
        if (m_engine)
            m_engine->DetectInstalledStates(*m_configuration, true);
    }
    // Called from the interruption page, element 0, which is shown now.
    m_currentPage = kInterruptionPage;
    m_rebootRequired = false;
    m_restartInitiated = false;
    // A new run, with an exit code of its own.
    m_exitCode = ExitCode::Success;
    m_runSucceeded = false;
    if (m_progress)
        m_progress->ResetProgress();
    if (m_steps)
        m_steps->Reset();
    NextPage();
    // Where the wizard starts on the progress page, nothing else would
    // start the run again.
    if (StartsRunByItself())
        StartRun(RunMode::Install);
}

void CInstallerApp::ShowInterruption()
{
    if (m_operationState == OperationState::Closing)
    {
        CloseWizard();
        return;
    }
    if (m_pages.empty())
    {
        // Without an interruption page the run has nowhere to go on.
        CloseWizard();
        return;
    }
    if (m_currentPage != kInterruptionPage)
    {
        SwitchPage(m_currentPage, kInterruptionPage);
        m_currentPage = kInterruptionPage;
    }
    else
        m_pages.front()->Invalidate(true); // shown after an answered error: now it tells how the run ended
}

void CInstallerApp::CloseWizard()
{
    if (m_executor.IsRunning())
    {
        // A run is going on: cancel it; its end comes back here and closes.
        m_operationState = OperationState::Closing;
        if (CInstallerPage* page = CurrentPage())
            page->HidePage();
        if (m_hwnd)
            ::ShowWindow(m_hwnd, SW_HIDE);
        m_executor.Cancel();
        return;
    }
    m_operationState = OperationState::Closing;
    // Leaving the wizard before any run finished is a cancel.
    if (!m_pages.empty() && !m_runSucceeded && m_exitCode == ExitCode::Success)
        m_exitCode = ExitCode::Cancelled;
    if (m_hwnd)
        ::PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
    else
        ::PostQuitMessage(m_exitCode); // no window to close: the message loop ends all the same
}

void CInstallerApp::DestroyPageWindows()
{
    for (const auto& page : m_pages)
        if (page->Handle() && ::IsWindow(page->Handle()))
            ::DestroyWindow(page->Handle());
}

void CInstallerApp::ActivateLastPage()
{
    for (auto page = m_pages.rbegin(); page != m_pages.rend(); ++page)
    {
        if ((*page)->Handle() && ::IsWindow((*page)->Handle()))
        {
            ::SetActiveWindow((*page)->Handle());
            return;
        }
    }
}

bool CInstallerApp::TakeOverCancel()
{
    const RunStep* step = m_executor.CurrentStep();
    CPackage* package = step ? RunPackage(step->package) : nullptr;
    if (!package || step->operation != StepOperation::Program || !m_executor.IsStepInFlight())
        return false;
    CancelRun();
    std::wstring format;
    if (m_resources)
        m_resources->GetText(kTextProgramCancelled, format);
    const std::wstring name = DisplayName(*package);
    ShowAlert(FormatWithArgument(FormatWithArgument(format, name), name), MB_OK);
    ShowInterruption();
    return true;
}

void CInstallerApp::ChooseRunMode(int mode)
{
    // The pages' mode only: a choice on the maintenance page is the run's
    // operation, and the application's run mode (which decides, say, whether
    // the installed programs start at the end) stays what start-up found.
    Wizard::SetRunMode(mode);
}

void CInstallerApp::CloseBlocked()
{
    LogPackageActions();
    Log(L"Refused: incompatible software is installed");
    if (m_exitCode == ExitCode::Success)
        m_exitCode = ExitCode::Blocked;
    CloseWizard();
}

bool CInstallerApp::IsCancelling() const
{
    return m_executor.IsRunning() &&
           (m_operationState == OperationState::Cancelling || m_operationState == OperationState::Closing);
}

std::wstring CInstallerApp::LicenceFile()
{
    if (!m_languages)
        return std::wstring();
    std::wstring folder, name;
    m_languages->PrepareLicenceFile(folder, name, true);
    return folder + name;
}

void CInstallerApp::SwitchToUpdate()
{
    if (m_switchedToUpdate || m_pages.size() < 2)
        return;
    m_switchedToUpdate = true;
    m_updateMode = true;
    m_runMode = RunMode::Install;
    ChooseRunMode(RunMode::Install);
    std::unique_ptr<CInstallerPage> complete = std::move(m_pages.back());
    m_pages.pop_back();
    std::unique_ptr<CInstallerPage> progress = std::move(m_pages.back());
    m_pages.pop_back();
    if (m_resources && m_configuration && m_languages)
        m_resources->ChooseFont(m_languages->Selected(), *m_configuration);
    ReadInstalledTargetFolder();
    for (auto* page : {&progress, &complete})
    {
        if ((*page)->Handle())
            ::DestroyWindow((*page)->Handle());
        AddPage(std::move(*page), RunMode::Install);
    }
    if (m_steps)
        m_steps->SetCount(2);
    for (const auto& page : m_pages)
        page->RefreshFonts();
}

int CInstallerApp::ShowAlert(const std::wstring& text, UINT style)
{
    if (!m_show[ShowE])
        return 0;
    if (m_alertResponder)
        return m_alertResponder(text, style);
    std::wstring title;
    if (m_resources)
        m_resources->GetText(kTextWindowTitle, title);
    if (!m_alert)
        m_alert = std::make_unique<CAlertDialog>();
    return m_alert->RunModal(m_hwnd, text, title, style);
}
