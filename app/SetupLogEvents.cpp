// What the application writes into the setup's own log at start-up and at
// the end: the setup itself, the options as read, detection, the rules'
// outcomes, and the exit code. The run's events are written where they
// happen.
#include "app/InstallerApp.h"

#include "app/RunLogText.h"
#include "base/TextEncoding.h"
#include "config/CommandLineReader.h"
#include "engine/PackageEngine.h"
#include "payload/EntryPath.h"

#include "InstallerVersion.h"

namespace
{
constexpr wchar_t kVersion[] = L"" INSTALLER_VERSION_TEXT;

// The product's name in file names: the main package's folder in the
// payload, which no language changes; the setup's own name without one.
std::wstring ProductNameForLog(const CConfiguration* configuration)
{
    CPackage* main = nullptr;
    if (configuration && configuration->GetPackage(configuration->GetMainPackageIndex(), main) && main)
    {
        if (!main->directory.empty())
            return main->directory;
        const size_t dot = main->packageName.find_last_of(L'.');
        if (!main->packageName.empty())
            return main->packageName.substr(0, dot);
    }
    const std::wstring program = RunningProgramPath();
    const std::wstring file = program.substr(EntryPath::FolderOf(program).size());
    return file.substr(0, file.find_last_of(L'.'));
}
} // namespace

void CInstallerApp::OpenLog()
{
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        return;
    m_log.Open(temp, ProductNameForLog(m_configuration.get()));
    OpenCallerLog();
}

// /LOG="<file>": the log also where the caller wants it; a relative path
// from the folder the setup was started in.
void CInstallerApp::OpenCallerLog()
{
    const std::wstring given = CConfiguration::LogFileOnCommandLine(m_commandLine);
    if (given.empty() || m_log.IsDisabled())
        return;
    wchar_t startedIn[MAX_PATH + 1] = {};
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH + 1, startedIn);
    const std::wstring folder = length > 0 && length <= MAX_PATH ? std::wstring(startedIn, length) : std::wstring();
    const std::wstring path =
        CConfiguration::OptionValuesFromFolder(L"LOG", {given}, folder).front();
    std::wstring problem;
    if (m_log.AlsoWriteTo(path, problem))
        Log(L"Log: also written to " + path);
    else
        Log(L"Log: " + path + L" cannot be written: " + problem + L"; the log stays in the temporary folder only");
}

void CInstallerApp::LogCommandLine()
{
    const CommandLineState& state = m_configuration->CommandLine();
    if (state.options.empty())
        Log(L"Command line: no options");
    for (const ReadOption& option : state.options)
    {
        const wchar_t* outcome = option.outcome == ReadOption::Unknown   ? L" (unknown option: ignored)"
                                 : option.outcome == ReadOption::Ignored ? L" (value not accepted: ignored)"
                                                                         : L"";
        Log(L"Option " + LoggedCommandLineOption(option.name, option.values) + outcome);
    }
    if (state.readingCutShort)
        Log(L"Command line: an option with more than 10 values ended the reading; what follows it is ignored");
}

void CInstallerApp::LogDetection()
{
    for (size_t i = 0; i < PackageCount(); ++i)
    {
        const CPackage* package = PackageAt(i);
        Log(L"Detected " + DescribePackage(*package) + L": " + InstalledStateText(package->installedState) +
            (package->selected ? L"" : L", not selected"));
    }
}

void CInstallerApp::LogPackageActions()
{
    for (size_t i = 0; i < PackageCount(); ++i)
    {
        const CPackage* package = PackageAt(i);
        std::wstring line = L"Rules: " + package->packageName + L": " + PackageActionText(package->action);
        std::wstring name;
        std::wstring version;
        if (package->action == ActionBlocked && !m_engine->FindBlockingProduct(*package, *m_configuration, name, version))
            line += L" (" + name + L" " + version + L")";
        if (package->action == ActionRequirementMissing)
            for (const CProductRule* rule : package->requiredRules)
                line += L" (needs " + rule->upgradeCode + L" " + (rule->versionMin.empty() ? L"any" : rule->versionMin) +
                        L" to " + (rule->versionMax.empty() ? L"any" : rule->versionMax) + L")";
        Log(line);
    }
}

void CInstallerApp::FinishLog(int exitCode)
{
    CopyPackageLogsForCaller(); // while the cache still holds them
    const bool cacheRemoved = CleanUpAfterRemoval();
    Log(L"Setup ended with exit code " +
        (m_exitNote.empty() ? ExitCodeText(exitCode) : std::to_wstring(exitCode) + L": " + m_exitNote));
    // Beside the package logs, where the next maintenance run's administrator
    // looks; only a run that wrote the cache leaves it there.
    const std::wstring cache = GetInstallationCacheFolder();
    if (m_setupCached && !cacheRemoved && !cache.empty())
        m_log.CopyPrivately(cache);
}

void CInstallerApp::StartLog()
{
    if (CConfiguration::LoggingOffOnCommandLine(m_commandLine))
    {
        m_log.Disable();
        return;
    }
    Log(std::wstring(L"Setup ") + kVersion + L" (" + (sizeof(void*) == 8 ? L"64" : L"32") + L"-bit) started: " +
        RunningProgramPath());
}
