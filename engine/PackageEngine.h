// Installs, repairs and removes packages through the Windows Installer, runs
// program packages, and answers which products are installed and which
// packages may run. The long operations run one at a time on the engine's
// worker thread; results reach the main window as posted messages.
#pragma once

#include "base/Platform.h"
#include "base/UniqueHandle.h"
#include "engine/ProgressMapper.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CConfiguration;
class CPackage;
struct CVariant;

// What the main thread asks the worker thread to do. Written only while the
// worker is idle, read by it after the request's event.
struct EngineRequest
{
    std::wstring productCode;   // repair, uninstall
    std::wstring packagePath;   // install: the MSI file; process: the display name
    std::wstring properties;    // install, repair: property text; process: the command line
    std::wstring logPath;       // escaped; empty for no log
    std::wstring windowTitle;   // process: a window to wait for
    std::wstring programLogPath; // process: a file the outcome is appended to, as given; empty for none
    std::wstring startFolder;   // process: the working folder it starts in
    DWORD timeoutMs = 0;        // process: 0 means no limit
    bool logAppend = false;
    DWORD logMode = 0;
    HWND mainWindow = nullptr;
};

// One product registered for an upgrade code.
struct RelatedProduct
{
    std::wstring productName;
    std::wstring productCode;
    std::wstring versionString;
};

enum InstalledState
{
    NotInstalled = 0,
    OlderInstalled = 1,
    SameInstalled = 2,
    NewerInstalled = 3,
};

enum PackageAction
{
    ActionInstall = 0,
    ActionRequirementMissing = 1,
    ActionBlocked = 2,
    ActionSkip = 3,
};

class CPackageEngine
{
public:
    // With `fullConstruction` the Windows Installer's own UI is switched off,
    // the external UI handler registered and the worker thread started.
    CPackageEngine(HWND mainWindow, bool fullConstruction);
    virtual ~CPackageEngine();

    CPackageEngine(const CPackageEngine&) = delete;
    CPackageEngine& operator=(const CPackageEngine&) = delete;

    // Ends the worker thread (waits up to 10 s).
    void Stop();
    void SetLogSettings(bool append, DWORD mode);

    bool RequestInstall(const std::wstring& packagePath, const std::wstring& installFolder,
                        const std::wstring& cacheFolder, const std::wstring& installerFileName,
                        const std::wstring& baseProperties, const std::wstring& transforms,
                        const std::wstring& logPath);
    bool RequestRepair(const std::wstring& productCode, const std::wstring& reinstallMode,
                       const std::wstring& cacheFolder, const std::wstring& installerFileName,
                       const std::wstring& logPath);
    bool RequestUninstall(const std::wstring& productCode, const std::wstring& logPath);
    // A time-out of 0 waits without limit. With a log path, a line naming
    // the program, its command line and its exit code is appended there.
    // The program runs in the folder of `programFile` (the program, or the
    // MSI file the Windows Installer's program is given), or in the system
    // folder when none is named.
    bool RequestProcess(const std::wstring& displayName, const std::wstring& commandLine, DWORD timeoutMs,
                        const std::wstring& windowTitle, const std::wstring& logPath = std::wstring(),
                        const std::wstring& programFile = std::wstring());
    // The exit code of the last program package whose end was seen (0 before
    // any); read it after the program-done message.
    DWORD LastProgramExitCode() const { return m_lastProgramExitCode; }

    void SetCancel() { m_cancel = true; }
    void ClearCancel();
    bool IsCancelled();

    const EngineRequest& Request() const { return m_request; }
    const ProgressState& Progress() const { return m_progress.State(); }

    // --- Detection and rules -------------------------------------------------------
    virtual bool QueryRelatedProducts(const std::wstring& upgradeCode, std::vector<RelatedProduct>& products);
    virtual int GetOsKind();
    virtual bool GetOsVersion(OSVERSIONINFOEXW& version);
    virtual void QueryNativeSystemInfo(SYSTEM_INFO& info);
    // True on a 64-bit Windows: always for a 64-bit build, through
    // IsWow64Process for a 32-bit one.
    virtual bool IsWow64();
    static bool IsAdministrator();
    // The key path of a product's component; true when it is installed locally.
    static bool GetComponentPath(const std::wstring& productCode, const std::wstring& componentCode,
                                 std::wstring& path);

    int GetInstalledState(const CPackage& package);
    void DetectInstalledStates(CConfiguration& configuration, bool reset);
    int DetectMainProductState(CConfiguration& configuration);
    bool RequiredProductsSatisfied(const CPackage& package, CConfiguration& configuration);
    bool FindBlockingProduct(const CPackage& package, CConfiguration& configuration, std::wstring& name,
                             std::wstring& version);
    bool DependentPackageBlocked(const CPackage& package, CConfiguration& configuration);
    bool EvaluateRules(const CPackage* target, CConfiguration& configuration);
    bool UpdateAvailable(CConfiguration* configuration);
    size_t FilterForInstall(CConfiguration& configuration);
    size_t FilterForRepair(CConfiguration& configuration);
    size_t FilterForUninstall(CConfiguration& configuration);
    size_t RemoveForeignPlatformPackages(CConfiguration& configuration);

    const CVariant* SelectVariant(const CPackage& package, long language);
    bool GetTransformsRequired(const CPackage& package, long language);
    std::int64_t GetExeTimeout(const CPackage& package, long language);
    int GetEffectivePackageType(const CPackage& package, long language);
    std::wstring GetPackageRelativePath(const CPackage& package, long language);

private:
    enum EventIndex
    {
        SpareEvent = 0,
        InstallEvent = 1,
        UninstallEvent = 2,
        RepairEvent = 3,
        QuitEvent = 4,
        ProcessEvent = 5,
        EventCount = 6,
    };

    static DWORD WINAPI ThreadMain(LPVOID self);
    void RunThread();
    void RunInstall();
    void RunRepair();
    void RunUninstall();
    void RunProcess();
    void LogProgramExit(const std::wstring& outcome) const;
    std::wstring PrepareLog(const std::wstring& path) const;
    void EnableLog();
    void PostResult(UINT doneMessage, UINT failedMessage, UINT result);
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) const;
    void AppendProperty(const wchar_t* name, const std::wstring& value);
    void AppendText(const std::wstring& text);

    static INT CALLBACK ExternalUiHandler(LPVOID context, UINT messageType, LPCWSTR message);
    int HandleUiMessage(UINT messageType, const std::wstring& message);
    int HandleError(UINT messageType, const std::wstring& message);
    void PostProgress(const std::vector<ProgressPost>& posts) const;

    // Applies the product rules to one package; true when its action changed
    // because of them.
    bool EvaluatePackage(CPackage& package, CConfiguration& configuration);
    template <typename Condition>
    size_t RemoveFromRun(CConfiguration& configuration, bool keep, Condition remove);

    HWND m_mainWindow;
    HWND m_installerParent = nullptr; // handed to MsiSetInternalUI; must outlive the call
    EngineRequest m_request;
    std::atomic<bool> m_cancel{false};
    std::atomic<DWORD> m_lastProgramExitCode{0};
    CProgressMapper m_progress;
    CUniqueHandle m_events[EventCount];
    CUniqueHandle m_thread;
};

// The command line of a program package: the program in quotes, or, for an
// MSI file, the Windows Installer's own program from the system folder (never
// found by name, which would look beside the setup first), then the options.
std::wstring ProgramCommandLine(const std::wstring& file, bool msiFile, const std::wstring& systemFolder,
                                const std::wstring& options);

// A property value as the Windows Installer reads it from a property text:
// in quotes, with each quote inside doubled, so that blanks and quotes in
// paths and values cannot end the value or start another property.
std::wstring QuotePropertyValue(const std::wstring& value);

// A log path as the engine hands it on: every backslash doubled, at most
// 259 characters.
std::wstring EscapeLogPath(const std::wstring& path);
