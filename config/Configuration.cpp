/*
 * Holds the configuration's plain accessors and the bookkeeping of its package list. Every package
 * is owned by m_packageStore; m_packages (the ordered list), m_sideSlot and m_snapshot only point
 * into it, so DestroyPackage clears all three before it frees anything. The index getters return
 * false past the end, so callers can loop from 0 until they get false. SnapshotPackages,
 * RestorePackages and DiscardSnapshot let a caller change the list and then go back to the saved
 * list or keep the new one.
 */
#include "config/Configuration.h"

#include "payload/EntryPath.h"
#include "payload/PayloadExtractor.h"

#include <algorithm>

CConfiguration::CConfiguration(CPayloadExtractor& extractor) : m_extractor(extractor)
{
    // Replaces the header's black default with the system's gray-text colour when the object is
    // built.
    m_general.dimmedTextColor = ::GetSysColor(COLOR_GRAYTEXT);
}

CConfiguration::~CConfiguration() = default;

// --- General settings ------------------------------------------------------------

std::wstring CConfiguration::GetSetupFolder() const
{
    // Worked out on the first call and cached in the mutable member. If both sources give nothing,
    // it stays empty and the next call tries again.
    if (m_setupFolder.empty())
    {
        m_setupFolder = m_extractor.GetSetupFolder();
        if (m_setupFolder.empty())
        {
            wchar_t path[MAX_PATH] = {};
            const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
            // A result equal to MAX_PATH means the path was cut short, so only a shorter length is
            // taken. A null module handle names the running executable.
            if (length > 0 && length < MAX_PATH)
                m_setupFolder = EntryPath::FolderOf(path);
        }
    }
    return m_setupFolder;
}

std::wstring CConfiguration::GetInstallSource() const { return m_extractor.GetInstallSource(); }

void CConfiguration::GetFont(std::wstring& font, std::wstring& fontFile) const
{
    font = m_general.font;
    fontFile = m_general.fontFile;
}

bool CConfiguration::GetLanguageOverride(long& language) const
{
    // -1 is the value meaning no language was given on the command line.
    if (m_commandLine.languageOverride == -1)
        return false;
    language = m_commandLine.languageOverride;
    return true;
}

// Moves the caller's index forward. With languages {1033, 1031}, index 0 gives 1033, index 1 gives
// 1031, and index 2 returns false.
bool CConfiguration::NextLanguage(size_t& index, long& language) const
{
    if (index >= m_general.languages.size())
        return false;
    language = m_general.languages[index++];
    return true;
}

bool CConfiguration::GetPreAction(size_t index, CCustomAction& action) const
{
    if (index >= m_general.preActions.size())
        return false;
    action = m_general.preActions[index];
    return true;
}

bool CConfiguration::GetPostAction(size_t index, CCustomAction& action) const
{
    if (index >= m_general.postActions.size())
        return false;
    action = m_general.postActions[index];
    return true;
}

bool CConfiguration::GetAutostart(size_t index, CAutostart& autostart) const
{
    if (index >= m_autostarts.size())
        return false;
    autostart = m_autostarts[index];
    return true;
}

bool CConfiguration::GetUnpackRequest(std::wstring& folder) const
{
    // `folder` is left untouched when no unpack was asked for.
    if (m_commandLine.unpackRequested)
        folder = m_commandLine.unpackFolder;
    return m_commandLine.unpackRequested;
}

bool CConfiguration::GetMergeFile(std::wstring& path) const
{
    // Always overwrites `path`, even with an empty value. HasMergeFile also checks that the file
    // exists.
    path = m_commandLine.mergeFile;
    return !path.empty();
}

bool CConfiguration::HasMergeFile() const
{
    if (m_commandLine.mergeFile.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(m_commandLine.mergeFile.c_str());
    // A directory with the given name does not count as a merge file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CConfiguration::IsWorkingInPlace() const { return m_extractor.IsWorkingInPlace(); }

// --- Package store --------------------------------------------------------------------

CPackage* CConfiguration::AddPackage(std::unique_ptr<CPackage> package)
{
    m_packageStore.push_back(std::move(package));
    // The store keeps ownership. The raw pointer returned here is what the list, side slot and
    // snapshot hold.
    return m_packageStore.back().get();
}

// Every reference is removed before the store frees the package, so no dangling pointer remains.
void CConfiguration::DestroyPackage(CPackage* package)
{
    m_packages.erase(std::remove(m_packages.begin(), m_packages.end(), package), m_packages.end());
    m_snapshot.erase(std::remove(m_snapshot.begin(), m_snapshot.end(), package), m_snapshot.end());
    if (m_sideSlot == package)
        m_sideSlot = nullptr;
    m_packageStore.remove_if([package](const std::unique_ptr<CPackage>& owned) { return owned.get() == package; });
}

bool CConfiguration::IsListed(const CPackage* package) const
{
    return std::find(m_packages.begin(), m_packages.end(), package) != m_packages.end();
}

// --- Packages ---------------------------------------------------------------------------

bool CConfiguration::GetPackage(size_t index, CPackage*& package) const
{
    // kSideSlot returns the side-slot package only while one is set. Otherwise the bounds check
    // below rejects it.
    if (index == kSideSlot && m_sideSlot)
    {
        package = m_sideSlot;
        return true;
    }
    if (index >= m_packages.size())
        return false;
    package = m_packages[index];
    return true;
}

size_t CConfiguration::GetMainPackageIndex() const
{
    const auto main = std::find_if(m_packages.begin(), m_packages.end(),
                                   [](const CPackage* package) { return package->kind == PackageKind::Main; });
    // A Main package at position 0 is treated like no Main package at all. For example, Main at 2
    // gives 2, and Main at 0 gives kSideSlot if the side slot is set, or else 0.
    if (main != m_packages.end() && main != m_packages.begin())
        return static_cast<size_t>(main - m_packages.begin());
    return m_sideSlot ? kSideSlot : 0;
}

size_t CConfiguration::CountKind(PackageKind kind) const
{
    // Only listed packages are counted. A package in the side slot is not.
    return static_cast<size_t>(std::count_if(m_packages.begin(), m_packages.end(),
                                             [kind](const CPackage* package) { return package->kind == kind; }));
}

size_t CConfiguration::CountMainAndStandardPackages() const
{
    return CountKind(PackageKind::Main) + CountKind(PackageKind::Standard);
}

std::vector<size_t> CConfiguration::ListKind(PackageKind kind) const
{
    std::vector<size_t> positions;
    // The positions are valid GetPackage indexes only until the list next changes.
    for (size_t i = 0; i < m_packages.size(); ++i)
        if (m_packages[i]->kind == kind)
            positions.push_back(i);
    return positions;
}

// Package names are file names and product codes are GUIDs: neither depends
// on case, and the command line hands them over as the administrator typed
// them.
bool CConfiguration::FindPackage(const std::wstring& nameOrProductCode, CPackage*& package) const
{
    const auto same = [&nameOrProductCode](const std::wstring& value) {
        // An empty field never matches, and the comparison ignores case. The first package in list
        // order wins.
        return !value.empty() && ::CompareStringOrdinal(value.c_str(), static_cast<int>(value.size()),
                                                        nameOrProductCode.c_str(),
                                                        static_cast<int>(nameOrProductCode.size()), TRUE) == CSTR_EQUAL;
    };
    for (CPackage* candidate : m_packages)
    {
        if (same(candidate->packageName) || same(candidate->productCode))
        {
            package = candidate;
            return true;
        }
    }
    return false;
}

bool CConfiguration::FindPackageByIdentity(const std::wstring& productCode, const std::wstring& upgradeCode,
                                           const std::wstring& directory, CPackage*& package) const
{
    for (CPackage* candidate : m_packages)
    {
        // These comparisons are exact and case-sensitive, and empty arguments are skipped. If all
        // three are empty, nothing matches.
        if ((!productCode.empty() && candidate->productCode == productCode) ||
            (!upgradeCode.empty() && candidate->upgradeCode == upgradeCode) ||
            (!directory.empty() && candidate->directory == directory))
        {
            package = candidate;
            return true;
        }
    }
    return false;
}

void CConfiguration::ExcludePackage(const std::wstring& nameOrProductCode)
{
    CPackage* found = nullptr;
    if (!FindPackage(nameOrProductCode, found))
        return;
    CPackage* main = nullptr;
    // The package GetMainPackageIndex resolves to, which may be the side slot, is never excluded.
    if (GetPackage(GetMainPackageIndex(), main) && main == found)
        return;
    DestroyPackage(found);
}

bool CConfiguration::RemovePackageAt(size_t index, bool keep)
{
    if (index >= m_packages.size())
        return false;
    CPackage* package = m_packages[index];
    m_packages.erase(m_packages.begin() + static_cast<std::ptrdiff_t>(index));
    // A removed Main package moves into the side slot whatever `keep` says, replacing any package
    // already there without freeing it. With `keep` set, other kinds stay in the store but leave
    // the list.
    if (package->kind == PackageKind::Main)
        m_sideSlot = package;
    else if (!keep)
        DestroyPackage(package);
    return true;
}

void CConfiguration::RemovePackage(CPackage* package, bool keep)
{
    // Packages that are not listed, such as one held only by the side slot, are left alone.
    if (!IsListed(package))
        return;
    m_packages.erase(std::remove(m_packages.begin(), m_packages.end(), package), m_packages.end());
    if (!keep)
        DestroyPackage(package);
}

void CConfiguration::SnapshotPackages()
{
    // Packages that only the old snapshot still referenced are freed before it is replaced.
    DiscardSnapshot();
    m_snapshot = m_packages;
}

void CConfiguration::RestorePackages()
{
    // An empty snapshot leaves the current list as it is. After a restore, every snapshot package
    // is listed again, so the discard below frees none of them.
    if (!m_snapshot.empty())
        m_packages = m_snapshot;
    DiscardSnapshot();
}

void CConfiguration::DiscardSnapshot()
{
    const std::vector<CPackage*> snapshot = std::move(m_snapshot);
    // The loop works on the local copy because DestroyPackage also edits m_snapshot. The clear
    // makes the moved-from member empty for certain.
    m_snapshot.clear();
    for (CPackage* package : snapshot)
        if (!IsListed(package) && package != m_sideSlot)
            DestroyPackage(package);
}
