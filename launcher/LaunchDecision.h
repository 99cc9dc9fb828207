// What the launcher does when the medium's autorun starts it: show the
// running product, leave a running setup alone, start the setup program
// (with update parameters when a driver or companion product is old), or
// start the installed product. The machine is reached through a small
// interface that tests replace.
#pragma once

#include <memory>
#include <string>

class CIniFile;

class ILauncherSystem
{
public:
    virtual ~ILauncherSystem() = default;
    virtual std::wstring ProductWindowClass() = 0;              // string resource 111
    virtual bool IsWindowClassPresent(const std::wstring& className) = 0;
    virtual void ActivateProductWindow(const std::wstring& className) = 0;
    virtual bool IsInstallerRunning() = 0;                      // takes the setup's mutex when free
    virtual void ReleaseInstallerMutex() = 0;
    virtual std::unique_ptr<CIniFile> ReadSettings() = 0;       // throws when it cannot
    virtual bool HasRelatedProduct(const std::wstring& upgradeCode) = 0;
    virtual std::wstring GetRelatedProduct(const std::wstring& upgradeCode, std::wstring& productCode) = 0;
    // The Windows Installer's state of the component and its path.
    virtual int GetComponentPath(const std::wstring& productCode, const std::wstring& componentCode, std::wstring& path) = 0;
    virtual void StartProgram(const std::wstring& path, const std::wstring& parameters) = 0;
    virtual void EnterProgramFolder(const std::wstring& path) = 0;
    virtual void ShowMessage(const std::wstring& text) = 0;
    virtual void DebugOutput(const std::wstring& text) = 0;
};

// The messages the launcher can show.
namespace LauncherMessage
{
constexpr wchar_t CannotLoadSettings[] = L"Cannot load Autorun.inf file.";
constexpr wchar_t InvalidGuidLength[] = L"Invalid GUID length in input file";
constexpr wchar_t NoInstallerPath[] = L"Installer path is not defined";
constexpr wchar_t ProductNotFound[] = L"Cannot find the Varda Orbilink executable";
} // namespace LauncherMessage

// Whether a setup runs, from the attempt to create its mutex: one that
// exists already, or one this user may not open (an elevated setup's), says
// it does.
bool MutexShowsASetup(bool created, unsigned long lastError);

// One run of the decision. The exit code is always 0.
int RunLauncher(ILauncherSystem& system);
