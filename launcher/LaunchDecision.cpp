/*
 * Reads the installer keys of autorun.inf and decides, through ILauncherSystem, between showing
 * the running product, leaving a running setup alone, starting the setup program and starting the
 * installed product. RunLauncher first looks for the product's window and then for a setup's
 * mutex. Only when neither is found does Decide read the settings, check the installed product's
 * version and then each companion's version, and finally ask the Windows Installer for the
 * component's path. Each path through Decide ends in at most one message or one program start. The
 * mutex taken by IsInstallerRunning is released before a setup starts and again when RunLauncher
 * returns.
 */
#include "launcher/LauncherPlatform.h"

#include "launcher/LaunchDecision.h"

#include "launcher/IniFile.h"
#include "launcher/Versions.h"

#include <exception>

namespace
{
// The length of a GUID in its braced text form (32 hex digits, 4 hyphens, 2 braces); shorter
// values are refused below, longer ones pass.
constexpr size_t kGuidLength = 38;
// The Windows Installer's INSTALLSTATE_LOCAL, meaning the component is installed on this machine.
constexpr int kInstallStateLocal = 3;

struct Settings
{
    std::wstring productGuid, componentGuid, installerExe, productVersion, productUpgradeCode, productClassName,
        launchParameters, driverGuid, driverUpgradeCode, driverVersion, updateCommand, tesselGuid,
        tesselUpgradeCode, tesselVersion;
};

Settings ReadKeys(const CIniFile& ini)
{
    // Every key comes from the installer section and is converted from UTF-8 to wide text.
    const auto get = [&ini](const char* key) { return Utf8ToWide(ini.GetValue("installer", key)); };
    Settings s;
    s.productGuid = get("productGUID");
    s.componentGuid = get("componentGUID");
    s.installerExe = get("installerEXE");
    s.productVersion = get("productVersion");
    s.productUpgradeCode = get("productUpgradeCode");
    s.productClassName = get("productClassName");
    s.launchParameters = get("launchParameters");
    s.driverGuid = get("driverGUID");
    s.driverUpgradeCode = get("driverUpgradeCode");
    s.driverVersion = get("driverVersion");
    s.updateCommand = get("updateCommand");
    s.tesselGuid = get("tesselGUID");
    s.tesselUpgradeCode = get("tesselUpgradeCode");
    s.tesselVersion = get("tesselVersion");
    return s;
}

// Releases the setup's mutex before the setup program starts, so that the
// new setup does not find it held by the launcher.
void StartSetup(ILauncherSystem& system, const Settings& settings, const std::wstring& parameters)
{
    system.ReleaseInstallerMutex();
    system.StartProgram(settings.installerExe, parameters);
}

void Decide(ILauncherSystem& system)
{
    std::unique_ptr<CIniFile> ini;
    try
    {
        ini = system.ReadSettings();
    }
    catch (const std::exception&)
    {
        system.ShowMessage(LauncherMessage::CannotLoadSettings);
        return;
    }
    const Settings settings = ReadKeys(*ini);
    // Only a minimum length is checked, and only for these two keys; productGuid, driverGUID and
    // tesselGUID are read but not checked.
    if (settings.productUpgradeCode.size() < kGuidLength || settings.componentGuid.size() < kGuidLength)
    {
        system.ShowMessage(LauncherMessage::InvalidGuidLength);
        return;
    }
    if (settings.installerExe.empty())
    {
        system.ShowMessage(LauncherMessage::NoInstallerPath);
        return;
    }
    // No product with this upgrade code is installed, so the setup starts with no parameters.
    if (!system.HasRelatedProduct(settings.productUpgradeCode))
    {
        StartSetup(system, settings, L"");
        return;
    }
    std::wstring productCode;
    // productCode is filled here; GetComponentPath needs it further down.
    const std::wstring installed = system.GetRelatedProduct(settings.productUpgradeCode, productCode);
    system.DebugOutput(productCode + L"\r\n");
    // An empty version on either side compares as -2 and so also starts the setup. For example,
    // installed 2.1.9 against 2.1.14 gives -1 at the build field.
    if (CompareVersions(installed, settings.productVersion) < 0)
    {
        StartSetup(system, settings, L"");
        return;
    }
    // The driver is checked first, then the other companion. The first one whose installed version
    // is older starts the setup with updateCommand as its parameters, and the product is not
    // started.
    for (const auto& companion : {std::make_pair(settings.driverUpgradeCode, settings.driverVersion),
                                  std::make_pair(settings.tesselUpgradeCode, settings.tesselVersion)})
    {
        std::wstring companionCode;
        const std::wstring version = system.GetRelatedProduct(companion.first, companionCode);
        system.DebugOutput(companionCode + L"\r\n");
        if (CompareVersions(version, companion.second) < 0)
        {
            StartSetup(system, settings, settings.updateCommand);
            return;
        }
    }
    std::wstring path;
    const int state = system.GetComponentPath(productCode, settings.componentGuid, path);
    system.DebugOutput(settings.componentGuid + L"\r\n");
    system.DebugOutput(path);
    // Any state other than installed-locally ends with the message, and the product is not
    // started.
    if (state != kInstallStateLocal)
    {
        system.ShowMessage(LauncherMessage::ProductNotFound);
        return;
    }
    // The product already has a window, so no second copy is started.
    if (system.IsWindowClassPresent(settings.productClassName))
        return;
    // The program's folder becomes the current directory before the program starts.
    system.EnterProgramFolder(path);
    system.StartProgram(path, settings.launchParameters);
}
} // namespace

int RunLauncher(ILauncherSystem& system)
{
    const std::wstring productClass = system.ProductWindowClass();
    // A running product is brought to the front and nothing else happens.
    if (system.IsWindowClassPresent(productClass))
    {
        system.ActivateProductWindow(productClass);
        return 0;
    }
    // When the mutex is free, IsInstallerRunning takes it, so the launcher holds it while it
    // decides.
    if (system.IsInstallerRunning())
        return 0;
    try
    {
        Decide(system);
    }
    catch (...)
    {
        // Any other failure ends the launcher quietly.
    }
    // Reached after every return from Decide and after any exception it throws.
    system.ReleaseInstallerMutex();
    return 0;
}

// CreateMutex returns a handle to an existing mutex and sets ERROR_ALREADY_EXISTS. It returns no
// handle and sets ERROR_ACCESS_DENIED when the mutex exists but cannot be opened. Any other
// outcome counts as no setup running.
bool MutexShowsASetup(bool created, unsigned long lastError)
{
    if (!created)
        return lastError == ERROR_ACCESS_DENIED;
    return lastError == ERROR_ALREADY_EXISTS;
}
