// Merging a second ICF file, and preparing the product's cache folder with
// the generated configuration.
#include "config/Configuration.h"

#include "config/TextFileDecoder.h"
#include "config/VersionNumber.h"
#include "payload/EntryPath.h"
#include "payload/FileOps.h"
#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"

#include <algorithm>

namespace
{
const wchar_t kConfigurationFile[] = L"Configuration.icf";
const wchar_t kInstallerFolder[] = L"Installer\\";

// These subfolders are created under the cache folder, but only while an archive is open.
const wchar_t* const kCacheFolders[] = {
    L"Packages\\",          L"Installer\\",       L"Installer\\Graphic\\", L"Installer\\Language\\",
    L"Installer\\Eula\\",   L"Installer\\CommonCustomActions\\",
};

bool SameText(const std::wstring& a, const std::wstring& b)
{
    // A length of -1 compares the whole null-terminated strings, ignoring case.
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

bool CConfiguration::MergeConfiguration(const std::wstring& path)
{
    if (!IsFile(path))
        return false;
    CPayloadExtractor reader;
    std::vector<std::uint8_t> bytes;
    // The file is read from disk through its own extractor, split into a folder and the name that
    // follows it.
    const std::wstring folder = EntryPath::FolderOf(path);
    if (reader.ReadFile(path.substr(folder.size()), folder, bytes, false) != PayloadResult::Success)
        return false;
    CConfiguration second(reader);
    // A merge file that lists only add-on packages keeps them add-ons.
    second.m_promoteFirstPackage = false;
    // Its verdict is not needed: packages not taken over do not matter, and
    // the caller checks the merged list as a whole.
    second.ReadConfiguration(bytes);

    // This loop works on a copy because TakePackageFrom erases from second.m_packages. Packages
    // not taken are freed when `second` goes out of scope.
    const std::vector<CPackage*> candidates = second.m_packages;
    for (CPackage* incoming : candidates)
    {
        // Only AddOn and External packages are taken over.
        if (incoming->kind != PackageKind::AddOn && incoming->kind != PackageKind::External)
            continue;
        CPackage* existing = nullptr;
        // A match is looked up by product or upgrade code first. The directory is used only when
        // both codes are empty, and a package with none of the three is always added.
        if (!incoming->productCode.empty() || !incoming->upgradeCode.empty())
            FindPackageByIdentity(incoming->productCode, incoming->upgradeCode, std::wstring(), existing);
        else if (!incoming->directory.empty())
            FindPackageByIdentity(std::wstring(), std::wstring(), incoming->directory, existing);
        if (existing)
        {
            // The main package is never replaced from outside: it names the
            // product and its cache folder.
            const bool newer = existing->kind != PackageKind::Main && !existing->version.empty() &&
                               !incoming->version.empty() &&
                               CompareVersionNumbers(existing->version, incoming->version) > 0;
            if (!newer)
                continue;
            // The replacement is appended at the end of the list, so it does not take the old
            // package's position.
            DestroyPackage(existing);
        }
        TakePackageFrom(second, incoming);
    }
    // A merge file with its own install source moves it here; one without
    // leaves the current install source in place.
    if (!reader.GetInstallSource().empty())
        m_extractor.SetInstallSource(reader.GetInstallSource());
    return true;
}

void CConfiguration::TakePackageFrom(CConfiguration& other, CPackage* package)
{
    // `package` must be owned by `other`'s store, because the search result is used without a
    // check.
    auto owned = std::find_if(other.m_packageStore.begin(), other.m_packageStore.end(),
                              [package](const std::unique_ptr<CPackage>& p) { return p.get() == package; });
    m_packageStore.push_back(std::move(*owned));
    other.m_packageStore.erase(owned);
    other.m_packages.erase(std::remove(other.m_packages.begin(), other.m_packages.end(), package),
                           other.m_packages.end());
    m_packages.push_back(package);

    // The package's rules come along, each record once.
    const auto moveRules = [](const std::vector<CProductRule*>& carried,
                              std::vector<std::unique_ptr<CProductRule>>& from,
                              std::vector<std::unique_ptr<CProductRule>>& to) {
        for (CProductRule* rule : carried)
        {
            auto it = std::find_if(from.begin(), from.end(),
                                   [rule](const std::unique_ptr<CProductRule>& r) { return r.get() == rule; });
            // A rule that two packages share is moved with the first of them. For the second it is
            // no longer in `from` and is skipped.
            if (it == from.end())
                continue;
            to.push_back(std::move(*it));
            from.erase(it);
        }
    };
    moveRules(package->requiredRules, other.m_requiredRules, m_requiredRules);
    moveRules(package->blockingRules, other.m_blockingRules, m_blockingRules);

    // Autostarts are tied to a package by exact product code, so a package without one brings
    // none.
    if (package->productCode.empty())
        return;
    auto& autostarts = other.m_autostarts;
    for (auto it = autostarts.begin(); it != autostarts.end();)
    {
        if (it->productGuid == package->productCode)
        {
            m_autostarts.push_back(std::move(*it));
            it = autostarts.erase(it);
        }
        else
            ++it;
    }
}

bool CConfiguration::PrepareWorkingLayout(std::wstring& folder)
{
    std::vector<std::uint8_t> bytes;
    const int read = m_extractor.ReadFile(kConfigurationFile, kInstallerFolder, bytes, false);
    if (read != PayloadResult::Success)
    {
        m_problem = ConfigurationProblem{std::wstring(kInstallerFolder) + kConfigurationFile, 0,
                                         read == PayloadResult::NotFound ? L"missing" : L"cannot be read from the payload"};
        return false;
    }
    ReadConfiguration(bytes);
    if (m_problem.Found())
    {
        // ReadConfiguration recorded the problem and its line. Only the file name is added here.
        m_problem.file = std::wstring(kInstallerFolder) + kConfigurationFile;
        return false;
    }

    // Run from an unpacked copy outside the working folder: the files stay
    // where they are, and the cache remembers where that is.
    const bool internalSettings = !m_extractor.IsArchiveOpen() && !m_extractor.IsWorkingInPlace();
    if (internalSettings)
        m_extractor.SetInstallSource(GetSetupFolder());

    // MergeConfiguration is only tried when the named file exists.
    const bool merged = HasMergeFile() && MergeConfiguration(m_commandLine.mergeFile);
    if (merged && !EveryInstallerPackageHasProductCode())
    {
        // The payload's own packages all have one: the package came from
        // the merge file.
        const auto lacking = std::find_if(m_packages.begin(), m_packages.end(), [](const CPackage* p) {
            return p->kind != PackageKind::External && p->productCode.empty();
        });
        m_problem = ConfigurationProblem{m_commandLine.mergeFile, (*lacking)->sectionLine,
                                         L"[PKG" + std::to_wstring((*lacking)->number) + L"] has no PRODUCTGUID"};
        return false;
    }

    CPackage* main = nullptr;
    // GetMainPackageIndex can return 0 for a package of another kind, so the kind is checked
    // again.
    if (!GetPackage(GetMainPackageIndex(), main) || main->kind != PackageKind::Main)
    {
        m_problem = ConfigurationProblem{std::wstring(kInstallerFolder) + kConfigurationFile, 0, L"no main package"};
        return false;
    }
    // For example, folder "C:\Cache" and product code "{P}" give "C:\Cache\{P}\".
    folder = EntryPath::WithTrailingBackslash(folder) + main->productCode + L"\\";
    // WriteCachedConfiguration reads this flag to decide whether to write the merged model.
    m_layoutMerged = merged;
    return true;
}

bool CConfiguration::UseCacheFolder(const std::wstring& folder)
{
    // The destination is set even when no folders need creating.
    m_extractor.SetDestination(folder);
    bool created = true;
    if (m_extractor.IsArchiveOpen())
    {
        for (const wchar_t* sub : kCacheFolders)
            created = FileOps::CreateFolderTree(folder + sub) && created;
    }
    return created;
}

bool CConfiguration::WriteCachedConfiguration()
{
    const std::wstring folder = m_extractor.GetDestination();
    // This needs UseCacheFolder to have set a destination first.
    if (folder.empty())
        return false;
    const bool internalSettings = !m_extractor.IsArchiveOpen() && !m_extractor.IsWorkingInPlace();
    std::vector<std::uint8_t> bytes;
    // The return value reports only this read of the payload's configuration.
    const bool result =
        m_extractor.ReadFile(kConfigurationFile, kInstallerFolder, bytes, internalSettings) == PayloadResult::Success;
    const std::wstring cached = folder + kInstallerFolder + kConfigurationFile;
    // Nothing is extracted when the cache folder is the setup folder itself.
    if (!SameText(folder, GetSetupFolder()))
        m_extractor.ExtractFile(kConfigurationFile, kInstallerFolder, true);
    FileOps::SetReadOnly(cached);
    if (internalSettings)
    {
        const std::wstring settings =
            L"\n//These are automatically generated internal settings.\n" + WriteInternalSettings();
        // The settings are appended as UTF-16: a file the author wrote in
        // another encoding is written again as UTF-16 first, so that the
        // cached file stays in one encoding.
        const DecodedTextFile source = TextFileDecoder::Decode(bytes.data(), bytes.size());
        // If the read failed, the settings are only appended.
        if (result && source.encoding != TextFileEncoding::Utf16LittleEndian)
            m_extractor.WriteTextFile(kConfigurationFile, kInstallerFolder, source.text + settings);
        else
            m_extractor.AppendTextFile(kConfigurationFile, kInstallerFolder, settings);
    }
    if (m_layoutMerged)
        m_extractor.WriteTextFile(kConfigurationFile, kInstallerFolder,
                                  L"//This is automatically generated configuration file.\n"
                                  L"//It is merged from two separate configuration files.\n" +
                                      WriteConfiguration());
    return result;
}
