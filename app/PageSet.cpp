// The wizard's pages for the run mode: maintenance, install or update.
#include "app/InstallerApp.h"

#include "controls/StepIndicator.h"
#include "ui/InstallCompletePage.h"
#include "ui/InterruptionPage.h"
#include "ui/LicencePage.h"
#include "ui/MaintenancePage.h"
#include "ui/ProgressPage.h"

namespace
{
constexpr int kMaintenanceBits = 4 | 8 | 16;
} // namespace

void CInstallerApp::AddProgressPage(int runMode, bool unattended)
{
    auto progress = std::make_unique<CProgressPage>();
    m_progress = progress.get();
    m_progressPage = progress.get();
    progress->SetUnattended(unattended);
    AddPageLater(std::move(progress), runMode);
}

void CInstallerApp::ReadInstalledTargetFolder()
{
    m_storedTargetFolder.clear();
    CPackage* main = m_configuration ? PackageAt(m_configuration->GetMainPackageIndex()) : nullptr;
    if (!main)
        return;
    // The folder the user chose is stored under the installed product's
    // code, which an update does not carry.
    std::vector<RelatedProduct> installed;
    if (m_engine && m_engine->QueryRelatedProducts(main->upgradeCode, installed))
        for (const RelatedProduct& product : installed)
            if (m_configuration->ReadTargetFolder(product.productCode, m_storedTargetFolder) &&
                !m_storedTargetFolder.empty())
                return;
    m_configuration->ReadTargetFolder(main->productCode, m_storedTargetFolder);
}

void CInstallerApp::BuildPages(int runMode)
{
    const bool forceRepair = m_configuration && m_configuration->IsForceRepair();
    std::wstring pageSet = L"none";
    if (runMode & kMaintenanceBits)
    {
        pageSet = forceRepair ? L"maintenance (forced repair): interruption, progress"
                              : L"maintenance: interruption, maintenance choice, progress, completion";
        AddPageLater(std::make_unique<CInterruptionPage>(), runMode);
        if (!forceRepair)
            AddPageLater(std::make_unique<MaintenancePage>(), runMode);
        AddProgressPage(runMode, false);
        if (!forceRepair)
            AddPageLater(std::make_unique<InstallCompletePage>(), runMode);
    }
    else if (runMode & RunMode::Install)
    {
        pageSet = L"install: interruption, licence, progress";
        AddPageLater(std::make_unique<CInterruptionPage>(), runMode);
        AddPageLater(std::make_unique<LicencePage>(), runMode);
        AddProgressPage(runMode, false);
    }
    else if (runMode & RunMode::NewerInstalled)
    {
        // An older version is installed and this setup updates it: no
        // licence, no choice; the pages run unattended unless asked for.
        m_runMode = RunMode::Install;
        ChooseRunMode(RunMode::Install);
        m_updateMode = true;
        pageSet = L"update: interruption, progress, completion";
        auto interruption = std::make_unique<CInterruptionPage>();
        interruption->SetUnattended(!m_show[ShowI]);
        AddPageLater(std::move(interruption), RunMode::Install);
        ReadInstalledTargetFolder();
        AddProgressPage(RunMode::Install, !m_show[ShowP]);
        auto complete = std::make_unique<InstallCompletePage>();
        complete->SetUnattended(!m_show[ShowF]);
        AddPageLater(std::move(complete), RunMode::Install);
    }
    if (m_silent)
    {
        // A silent run shows no window at all: every page goes on by itself.
        // A passive one shows the progress page, which asks nothing.
        for (const auto& page : m_pages)
            if (!(m_passive && page.get() == m_progressPage))
                page->SetUnattended();
    }
    Log(L"Pages: " + pageSet +
        (m_passive  ? L" (passive: only the progress page shows)"
         : m_silent ? L" (silent: every page goes on by itself)"
                    : L""));
    if (m_steps)
        m_steps->SetCount(m_pages.empty() ? 0 : static_cast<int>(m_pages.size()) - 1);
    for (const auto& page : m_pages)
        page->RefreshFonts();
}
