// The end of a removal: once no package of the setup is installed any more,
// the product's installation cache and the setup's registry values for it
// go. While one stays, both stay: the Windows Installer repairs and removes
// it from its cached package.
#include "app/InstallerApp.h"

#include "payload/FolderRemoval.h"
#include "run/RemovalCleanup.h"

#include <msi.h>

#include <set>

namespace
{
// Installed, advertised, or installed for another user: the Windows
// Installer may still ask for its cached package.
bool ProductRegistered(const std::wstring& productCode)
{
    if (productCode.empty())
        return false;
    const INSTALLSTATE state = ::MsiQueryProductStateW(productCode.c_str());
    return state == INSTALLSTATE_DEFAULT || state == INSTALLSTATE_ADVERTISED || state == INSTALLSTATE_ABSENT;
}
} // namespace

RemovalCleanupFacts CInstallerApp::ReadRemovalCleanupFacts()
{
    RemovalCleanupFacts facts;
    facts.removalRun = m_runStarted && m_executor.Plan().operation == RunOperation::Uninstall;
    facts.rolledBack = m_runStarted && m_executor.Plan().operation == RunOperation::Install &&
                       m_interruption.undone != UndoneChanges::NotTried;
    facts.cacheSecured = m_cacheSecured;
    if ((!facts.removalRun && !facts.rolledBack) || !m_configuration || !m_engine)
        return facts;
    // Every package of the setup, not only those the removal took.
    m_configuration->RestorePackages();
    for (size_t i = 0; i < PackageCount(); ++i)
    {
        const CPackage& package = *PackageAt(i);
        RemainingPackage remaining;
        remaining.name = package.packageName;
        remaining.detectable = !package.upgradeCode.empty() || !package.productCode.empty();
        std::vector<RelatedProduct> related;
        remaining.registered = ProductRegistered(package.productCode) ||
                               (!package.upgradeCode.empty() &&
                                m_engine->QueryRelatedProducts(package.upgradeCode, related) && !related.empty());
        facts.packages.push_back(remaining);
    }
    return facts;
}

bool CInstallerApp::CleanUpAfterRemoval()
{
    const RemovalCleanupFacts facts = ReadRemovalCleanupFacts();
    if (!facts.removalRun && !facts.rolledBack)
        return false;
    const RemovalCleanupDecision decision = DecideRemovalCleanup(facts);
    if (!decision.remove)
    {
        Log(L"Cache and registry values kept: " + decision.why);
        return false;
    }
    Log(L"Cache and registry values removed: " + decision.why);
    for (size_t i = 0; i < PackageCount(); ++i)
        if (!PackageAt(i)->productCode.empty())
            m_configuration->DeleteProductKey(PackageAt(i)->productCode);
    const std::wstring cache = GetInstallationCacheFolder();
    // Nothing may still be writing into it.
    if (m_extractor)
        m_extractor->StopExtractionThreads();
    m_cacheCopier.WaitForAll();
    KeepPackageLogs(cache);
    const FolderRemoval::Result removed = FolderRemoval::RemoveTree(cache);
    if (removed.removed)
        Log(L"Cache: " + cache + L" removed");
    else
        for (const std::wstring& left : removed.left)
            Log(L"Cache: could not be removed: " + cache + left);
    return true;
}

// The package logs are the administrator's record of what the run did (of
// why a package failed, after a rollback): they go beside the setup's log
// in the temporary folder before the cache folder goes.
void CInstallerApp::KeepPackageLogs(const std::wstring& cache)
{
    std::set<std::wstring> seen; // packages may share a folder, and so a log
    for (size_t i = 0; i < PackageCount(); ++i)
    {
        const std::wstring& directory = PackageAt(i)->directory;
        if (directory.empty() || !seen.insert(directory).second)
            continue;
        for (const wchar_t* suffix : {L".log", L".rollback.log"})
        {
            const std::wstring name = directory + suffix;
            const DWORD attributes = ::GetFileAttributesW((cache + name).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            const std::wstring kept = m_log.KeepBeside(cache + name, name);
            Log(kept.empty() ? L"Log: " + cache + name + L" could not be kept beside the setup's log"
                             : L"Log: " + cache + name + L" kept as " + kept);
        }
    }
}
