// The end of a removal: once no package of the setup is installed any more,
// the product's installation cache and the setup's registry values for it
// go. While one stays, both stay: the Windows Installer repairs and removes
// it from its cached package.
#include "app/InstallerApp.h"

#include "app/PrivateLogFile.h"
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

std::vector<std::wstring> CInstallerApp::PackageLogNames(const std::wstring& cache) const
{
    std::vector<std::wstring> names;
    std::set<std::wstring> seen; // packages may share a folder, and so a log
    for (size_t i = 0; i < PackageCount(); ++i)
    {
        const std::wstring& directory = PackageAt(i)->directory;
        if (directory.empty() || !seen.insert(directory).second)
            continue;
        for (const wchar_t* suffix : {L".log", L".rollback.log"})
        {
            const DWORD attributes = ::GetFileAttributesW((cache + directory + suffix).c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(directory + suffix);
        }
    }
    return names;
}

// The package logs are the administrator's record of what the run did (of
// why a package failed, after a rollback): they go beside the setup's log
// in the temporary folder before the cache folder goes.
void CInstallerApp::KeepPackageLogs(const std::wstring& cache)
{
    for (const std::wstring& name : PackageLogNames(cache))
    {
        const std::wstring kept = m_log.KeepBeside(cache + name, name);
        Log(kept.empty() ? L"Log: " + cache + name + L" could not be kept beside the setup's log"
                         : L"Log: " + cache + name + L" kept as " + kept);
    }
}

// Beside the log file the caller named (/LOG="<file>"), each package log as
// "<file without its extension>_<package log name>".
void CInstallerApp::CopyPackageLogsForCaller()
{
    const std::wstring callerLog = m_log.CallerPath();
    const std::wstring cache = GetInstallationCacheFolder();
    if (callerLog.empty() || cache.empty())
        return;
    const size_t slash = callerLog.find_last_of(L'\\');
    const size_t dot = callerLog.find_last_of(L'.');
    const std::wstring stem = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)
                                  ? callerLog.substr(0, dot)
                                  : callerLog;
    for (const std::wstring& name : PackageLogNames(cache))
    {
        std::wstring problem;
        const std::wstring target = stem + L"_" + name;
        if (PrivateLogFile::Copy(cache + name, target, true, problem))
            Log(L"Log: " + cache + name + L" copied as " + target);
        else
            Log(L"Log: " + cache + name + L" cannot be copied as " + target + L": " + problem);
    }
}
