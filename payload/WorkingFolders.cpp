/*
 * Builds the paths a run works in (the common data folder, the product cache under it, the folders
 * inside a package), copies unpacked setup files into that cache on background threads, provides a
 * usable temporary folder, and drives the unpack-only console mode. CCacheCopier keeps every
 * thread it starts in m_threads and joins them in WaitForAll, which its destructor also calls;
 * each thread works on its own copies of the strings it needs. CTempFolderSetting records in
 * m_mode what EnsureTempFolder changed, and RestoreTempSetting on the same object undoes only
 * that. RunUnpackMode feeds the extractor's progress through CUnpackProgress, which limits how
 * often it prints, then prints the result message.
 */
#include "payload/WorkingFolders.h"

#include "base/AppMessages.h"
#include "base/ConsoleOutput.h"
#include "base/RandomName.h"
#include "base/RegistryKey.h"
#include "base/UniqueHandle.h"
#include "payload/EntryPath.h"
#include "payload/FileOps.h"
#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"

#include <shlobj.h>

#include <vector>

namespace
{
// The setup folders copied into the cache when no package directory is given; each ends in a
// backslash so file names can be appended directly.
const wchar_t* const kInstallerFolders[] = {L"Installer\\Graphic\\", L"Installer\\Language\\", L"Installer\\Eula\\",
                                            L"Installer\\CommonCustomActions\\"};
const wchar_t kCacheFolderName[] = L"Installations\\";
// Stored unexpanded as REG_EXPAND_SZ in the user's TMP; RestoreTempSetting recognises its own
// change by comparing against this exact text.
const wchar_t kFallbackTemp[] = L"%USERPROFILE%\\Local Settings\\Temp";

std::wstring Join(const std::wstring& folder, const std::wstring& part)
{
    return EntryPath::WithTrailingBackslash(folder) + part;
}

std::wstring TempPath()
{
    wchar_t path[MAX_PATH + 1] = {};
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so any
    // result above MAX_PATH is treated like a failure and yields "".
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
    return length > 0 && length <= MAX_PATH ? std::wstring(path) : std::wstring();
}

void BroadcastEnvironmentChange()
{
    // Tells top-level windows that the user environment changed; SMTO_ABORTIFHUNG and the
    // one-second timeout keep a hung window from blocking the run.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                          SMTO_ABORTIFHUNG, 1000, &ignored);
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A missing path and a folder both give false.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

namespace WorkingFolders
{
std::wstring CommonDataFolder()
{
    wchar_t data[MAX_PATH] = {};
    // The existing folder is asked for first; only when that fails is it asked for again with
    // CSIDL_FLAG_CREATE, which creates it.
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, data)) &&
        FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_DEFAULT, data)))
        return std::wstring();
    return EntryPath::WithTrailingBackslash(data);
}

std::wstring CacheRoot()
{
    const std::wstring data = CommonDataFolder();
    return data.empty() ? data : data + kCacheFolderName;
}

ProtectedFolder::Result SecureCacheFolder(const std::wstring& productCode, std::wstring& refused)
{
    const std::wstring data = CommonDataFolder();
    // The product code must be a single path component inside the cache. On refusal `refused`
    // names the path that would have been used; with no data folder that is just the product code.
    if (data.empty() || productCode.find_first_of(L"\\/") != std::wstring::npos ||
        !EntryPath::IsContained(productCode))
    {
        refused = CacheRoot() + productCode;
        return ProtectedFolder::Result::Failed;
    }
    // The base `data` is passed separately from the relative "Installations\<code>\" part that is
    // to be secured.
    return ProtectedFolder::EnsurePath(data, kCacheFolderName + productCode + L"\\", ProtectedFolder::kCacheDescriptor,
                                       refused);
}

std::wstring PackagePath(const std::wstring& root, const std::wstring& packageDirectory)
{
    // For example, root "C:\Setup" and package "P1" give "C:\Setup\Packages\P1\".
    return EntryPath::WithTrailingBackslash(Join(Join(root, L"Packages"), packageDirectory));
}

std::wstring PackageSetupPath(const std::wstring& root, const std::wstring& packageDirectory)
{
    return PackagePath(root, packageDirectory) + L"Setup\\";
}

std::wstring PackageGraphicPath(const std::wstring& root, const std::wstring& packageDirectory)
{
    return PackagePath(root, packageDirectory) + L"Graphic\\";
}

std::wstring PackageLanguagePath(const std::wstring& root, const std::wstring& packageDirectory)
{
    return PackagePath(root, packageDirectory) + L"Language\\";
}

std::wstring PackageCustomActionsPath(const std::wstring& root, const std::wstring& packageDirectory)
{
    return PackagePath(root, packageDirectory) + L"CustomActions\\";
}

bool CopyFolderFiles(const std::wstring& source, const std::wstring& target)
{
    const std::wstring from = EntryPath::WithTrailingBackslash(source);
    const std::wstring to = EntryPath::WithTrailingBackslash(target);
    // The source must already be a folder; the target tree is created before any file is copied.
    if (!FileOps::IsFolder(from) || !FileOps::CreateFolderTree(to))
        return false;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((from + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true; // an empty folder: nothing to copy
    bool copied = true;
    do
    {
        // Only files at the top level are copied: subfolders, including "." and "..", are skipped,
        // with no recursion.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // The call comes before `&& copied`, so one failed copy does not stop the later ones;
        // existing target files are overwritten.
        copied = ::CopyFileW((from + found.cFileName).c_str(), (to + found.cFileName).c_str(), FALSE) && copied;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return copied;
}
} // namespace WorkingFolders

// Joining here means no std::thread is destroyed while still joinable, which would call
// std::terminate.
CCacheCopier::~CCacheCopier() { WaitForAll(); }

void CCacheCopier::WaitForAll()
{
    // The joinable check lets WaitForAll run more than once; joined threads stay in the vector.
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

int CCacheCopier::StartCacheCopy(HWND notifyWindow, const std::wstring& cacheFolder,
                                 const std::wstring& packageDirectory, CPayloadExtractor& extractor)
{
    if (extractor.IsArchiveOpen())
        return ArchiveOpen;
    if (cacheFolder.empty())
        return NoCacheFolder;
    const std::wstring cache = EntryPath::WithTrailingBackslash(cacheFolder);
    // Read on the calling thread; the lambdas capture copies, so they do not depend on the
    // extractor or the caller's strings.
    const std::wstring setupFolder = extractor.GetSetupFolder();
    if (packageDirectory.empty())
    {
        m_threads.emplace_back([notifyWindow, cache, setupFolder] {
            bool copied = true;
            for (const wchar_t* folder : kInstallerFolders)
                copied = WorkingFolders::CopyFolderFiles(setupFolder + folder, cache + folder) && copied;
            const std::wstring configuration = L"Installer\\Configuration.icf";
            // The configuration file is copied only after every folder copy succeeded. CopyFileW
            // with TRUE refuses to overwrite, so one already in the cache is kept.
            if (copied && !IsFile(cache + configuration))
                copied = ::CopyFileW((setupFolder + configuration).c_str(), (cache + configuration).c_str(), TRUE) != FALSE;
            ::PostMessageW(notifyWindow, copied ? AppMessage::InstallerCopyDone : AppMessage::InstallerCopyFailed, 0, 0);
        });
        return Started;
    }
    std::wstring source = WorkingFolders::PackagePath(setupFolder, packageDirectory);
    // When the package is not in the setup folder, the install source's package folder is used
    // instead.
    if (!FileOps::IsFolder(source))
        source = WorkingFolders::PackagePath(extractor.GetInstallSource(), packageDirectory);
    const std::wstring target = WorkingFolders::PackagePath(cache, packageDirectory);
    m_threads.emplace_back([notifyWindow, source, target] {
        // The && short-circuits: Graphic is not copied when Language fails. Each thread posts
        // exactly one message.
        const bool copied = WorkingFolders::CopyFolderFiles(source + L"Language\\", target + L"Language\\") &&
                            WorkingFolders::CopyFolderFiles(source + L"Graphic\\", target + L"Graphic\\");
        ::PostMessageW(notifyWindow, copied ? AppMessage::PackageCopyDone : AppMessage::PackageCopyFailed, 0, 0);
    });
    return Started;
}

bool CTempFolderSetting::EnsureTempFolder()
{
    // Starts Unchanged, so finding a usable temp folder leaves nothing for RestoreTempSetting to
    // undo.
    m_mode = Unchanged;
    std::wstring temp = TempPath();
    if (!temp.empty() && FileOps::IsFolder(temp))
    {
        // A new file of a name nobody can guess, gone when closed: no file or
        // link another account placed in the folder is opened or deleted.
        const std::wstring probe = temp + L"i_" + RandomHexText(16) + L".tmp";
        // CREATE_NEW with no sharing fails on any existing name. Reset closes the handle, and the
        // delete-on-close flag removes the probe.
        CUniqueFile file(::CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (file)
        {
            file.Reset();
            return FileOps::CreateFolderTree(temp);
        }
    }
    CRegistryKey environment;
    if (environment.Open(HKEY_CURRENT_USER, L"Environment", KEY_QUERY_VALUE | KEY_SET_VALUE))
    {
        std::vector<wchar_t> saved(3000, L'\0');
        // One wchar_t is held back so the zero-filled buffer always ends in a terminator.
        DWORD bytes = static_cast<DWORD>((saved.size() - 1) * sizeof(wchar_t));
        DWORD type = 0;
        if (::RegQueryValueExW(environment.Get(), L"TMP", nullptr, &type, reinterpret_cast<BYTE*>(saved.data()),
                               &bytes) == ERROR_SUCCESS)
        {
            m_mode = ValueReplaced;
            m_savedValue = saved.data();
            // The type is kept so the value is put back as REG_SZ or REG_EXPAND_SZ, as it was.
            m_savedType = type;
        }
        else
            m_mode = HadNoValue;
        const std::wstring fallback = kFallbackTemp;
        ::RegSetValueExW(environment.Get(), L"TMP", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(fallback.c_str()),
                         static_cast<DWORD>((fallback.size() + 1) * sizeof(wchar_t)));
        BroadcastEnvironmentChange();
    }
    wchar_t expanded[MAX_PATH] = {};
    // The registry change does not reach this process's environment, so TMP is also set here,
    // expanded. GetTempPathW reads TMP first, and this step runs even when the key could not be
    // opened.
    if (::ExpandEnvironmentStringsW(kFallbackTemp, expanded, MAX_PATH) == 0)
        return false;
    ::SetEnvironmentVariableW(L"TMP", expanded);
    temp = TempPath();
    return !temp.empty() && FileOps::CreateFolderTree(temp);
}

void CTempFolderSetting::RestoreTempSetting()
{
    if (m_mode == Unchanged)
        return;
    CRegistryKey environment;
    if (environment.Open(HKEY_CURRENT_USER, L"Environment", KEY_QUERY_VALUE | KEY_SET_VALUE))
    {
        wchar_t current[3000] = {};
        // As in EnsureTempFolder, room is kept for the terminator.
        DWORD bytes = sizeof current - sizeof(wchar_t);
        // Only a value that still is ours is put back: the user or another
        // program may have changed it since.
        if (::RegQueryValueExW(environment.Get(), L"TMP", nullptr, nullptr, reinterpret_cast<BYTE*>(current), &bytes) ==
                ERROR_SUCCESS &&
            std::wstring(current) == kFallbackTemp)
        {
            if (m_mode == HadNoValue)
                ::RegDeleteValueW(environment.Get(), L"TMP");
            else
                ::RegSetValueExW(environment.Get(), L"TMP", 0, m_savedType,
                                 reinterpret_cast<const BYTE*>(m_savedValue.c_str()),
                                 static_cast<DWORD>((m_savedValue.size() + 1) * sizeof(wchar_t)));
            BroadcastEnvironmentChange();
        }
    }
    // Reset whether or not the value was put back, so a second call does nothing.
    m_mode = Unchanged;
    m_savedValue.clear();
}

std::wstring UnpackResultMessage(int result, bool waitsForKey)
{
    std::wstring message;
    switch (result)
    {
    case PayloadResult::WriteFailed: message = L"Unpacking failed. Writing file failed."; break;
    case PayloadResult::PathNotFound: message = L"Unpacking failed. Path not found."; break;
    case PayloadResult::NoArchive: message = L"Unpacking failed. Nothing to unpack."; break;
    case PayloadResult::OtherFailure: message = L"Unpacking failed. Unknown error."; break;
    case PayloadResult::TooLarge: message = L"Unpacking failed. A block of the payload is too large to unpack."; break;
    // Any other result gives "", which RunUnpackMode takes to mean nothing to print.
    default: return message;
    }
    return waitsForKey ? message + L" Press any key to continue..." : message;
}

std::wstring UnpackProgressText(std::uint64_t written, std::uint64_t total)
{
    const auto megabytes = [](std::uint64_t bytes) {
        wchar_t text[32] = {};
        ::swprintf(text, 32, L"%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
        return std::wstring(text);
    };
    // An empty total counts as 100 %, and the value is clamped to 100; e.g. 50 of 200 bytes gives
    // 25.
    const std::uint64_t percent = total ? std::min<std::uint64_t>(written * 100 / total, 100) : 100;
    return L"Unpacking: " + std::to_wstring(percent) + L" % (" + megabytes(written) + L" of " + megabytes(total) +
           L" MB)";
}

namespace
{
// Progress of a long unpack. A short one prints nothing between its first
// and its last line; a long one rewrites one line in place on a console,
// and writes a line every few seconds into a file or a pipe.
class CUnpackProgress
{
public:
    explicit CUnpackProgress(const CConsoleOutput& console)
        : m_console(console), m_inPlace(console.IsConsole()), m_started(::GetTickCount64())
    {
    }

    void Report(std::uint64_t written, std::uint64_t total)
    {
        const ULONGLONG now = ::GetTickCount64();
        // Nothing is printed during the first second, so a short unpack shows only its first and
        // last lines.
        if (now - m_started < kQuietMs)
            return;
        // Output is limited to every 250 ms on a console and every 5 s in a file or pipe, but the
        // report with written >= total is always printed.
        if (m_shown && now - m_lastShown < (m_inPlace ? kConsoleEveryMs : kFileEveryMs) && written < total)
            return;
        m_lastShown = now;
        m_shown = true;
        const std::wstring text = UnpackProgressText(written, total);
        m_console.Write(m_inPlace ? L"\r" + text : text + L"\n");
    }

    void Finish() const
    {
        // Ends the line that was being rewritten, so the result message starts on a fresh line.
        if (m_shown && m_inPlace)
            m_console.Write(L"\n");
    }

private:
    static constexpr ULONGLONG kQuietMs = 1000;
    static constexpr ULONGLONG kConsoleEveryMs = 250;
    static constexpr ULONGLONG kFileEveryMs = 5000;

    const CConsoleOutput& m_console;
    const bool m_inPlace;
    const ULONGLONG m_started;
    ULONGLONG m_lastShown = 0;
    bool m_shown = false;
};
} // namespace

int RunUnpackMode(CPayloadExtractor& extractor, const std::wstring& folder)
{
    // The destination must be set before ExtractAll runs.
    extractor.SetDestination(folder);
    const CConsoleOutput console;
    console.Write(L"Unpacking started. Please wait.\n");
    CUnpackProgress progress(console);
    const int result = extractor.ExtractAll(
        [&progress](std::uint64_t written, std::uint64_t total) { progress.Report(written, total); });
    progress.Finish();
    // Only a console of the setup's own waits for a key: in the caller's
    // console the read would compete with the shell for the user's next line.
    const std::wstring message = UnpackResultMessage(result, console.IsOwnConsole());
    if (!message.empty())
    {
        console.Write(message + L"\n");
        if (console.IsOwnConsole())
            console.WaitForKey();
    }
    return result;
}
