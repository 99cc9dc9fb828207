// The folders a run works in: the machine-wide base of all installation
// caches, the paths inside a package folder, the background copy of an
// unpacked setup's files into the cache, and a usable temporary folder.
#pragma once

#include "base/Platform.h"
#include "payload/ProtectedFolder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CPayloadExtractor;

namespace WorkingFolders
{
// The common application data folder ("" when Windows names none).
std::wstring CommonDataFolder();
// CommonDataFolder() plus "Installations\": where the product caches lie.
// Nothing is created: see SecureCacheFolder.
std::wstring CacheRoot();
// Makes Installations\ and the product's folder in it folders only the
// administrators may change (created when missing). Meant for elevated runs
// only. Ready, or why the folder named in `refused` cannot be used.
ProtectedFolder::Result SecureCacheFolder(const std::wstring& productCode, std::wstring& refused);

// Paths inside a package folder under `root`, each ending in "\".
std::wstring PackagePath(const std::wstring& root, const std::wstring& packageDirectory);
std::wstring PackageSetupPath(const std::wstring& root, const std::wstring& packageDirectory);
std::wstring PackageGraphicPath(const std::wstring& root, const std::wstring& packageDirectory);
std::wstring PackageLanguagePath(const std::wstring& root, const std::wstring& packageDirectory);
std::wstring PackageCustomActionsPath(const std::wstring& root, const std::wstring& packageDirectory);

// Copies every file of `source` into `target` (created); true when all went.
bool CopyFolderFiles(const std::wstring& source, const std::wstring& target);
} // namespace WorkingFolders

// Copies an unpacked setup's files into the installation cache in the
// background, one thread per request; each thread posts one message when
// done. Threads still running are waited for on destruction.
class CCacheCopier
{
public:
    static constexpr int Started = 0;
    static constexpr int NoCacheFolder = 8;
    static constexpr int ArchiveOpen = 9; // nothing to copy: the files come from the payload

    CCacheCopier() = default;
    ~CCacheCopier();
    CCacheCopier(const CCacheCopier&) = delete;
    CCacheCopier& operator=(const CCacheCopier&) = delete;

    // Without a package directory the setup's own files are copied
    // (InstallerCopyDone/Failed), with one that package's language and
    // graphic files (PackageCopyDone/Failed).
    int StartCacheCopy(HWND notifyWindow, const std::wstring& cacheFolder, const std::wstring& packageDirectory,
                       CPayloadExtractor& extractor);
    // Returns once every copy started has ended.
    void WaitForAll();

private:
    std::vector<std::thread> m_threads;
};

// Makes sure the process has a writable temporary folder; when it has none,
// points the user's TMP at one and can put the old value back.
class CTempFolderSetting
{
public:
    bool EnsureTempFolder();
    void RestoreTempSetting();

private:
    enum RestoreMode
    {
        Unchanged = 0,
        HadNoValue = 1,
        ValueReplaced = 2,
    };
    RestoreMode m_mode = Unchanged;
    std::wstring m_savedValue;
    DWORD m_savedType = REG_EXPAND_SZ;
};

// Unpack-only mode: writes the whole payload into `folder` and reports in a
// console (the caller's, when it has one). Returns the extractor's result.
int RunUnpackMode(CPayloadExtractor& extractor, const std::wstring& folder);
// The console message for an unpack result ("" for none); one shown in a
// console of the setup's own asks for a key.
std::wstring UnpackResultMessage(int result, bool waitsForKey);
// "Unpacking: 45 % (12.3 of 27.1 MB)".
std::wstring UnpackProgressText(std::uint64_t written, std::uint64_t total);
