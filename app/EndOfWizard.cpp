/*
 * Finishes a run that has passed the wizard's last page. OfferReboot registers the autostart
 * programs for the next log-on before asking, then restarts Windows through m_restartWindows or
 * RestartWindows. StartAutostartPrograms reads the launcher's facts once and starts each program
 * the chosen way. RestartAfterDownload rebuilds the command line for a downloaded setup, stops
 * this setup's extraction and releases its instance before starting the copy, then keeps the
 * copy's process handle and closes the wizard. Texts missing from the resources fall back to
 * built-in English strings.
 */
#include "app/EndOfWizard.h"

#include "app/InstallerApp.h"
#include "base/UniqueHandle.h"
#include "config/CommandLineReader.h"
#include "engine/InstallerError.h"
#include "engine/StartFolder.h"

#include <shellapi.h>

namespace
{
constexpr long kTextRestartQuestion = 40604;
constexpr long kTextDownloadRestart = 20263;
constexpr long kTextWindowTitle = 40000;
const wchar_t kRestartQuestion[] = L"You must restart your system for the configuration changes to take effect. "
                                   L"Click Yes to restart now, or No if you want to restart later.";
const wchar_t kDownloadRestart[] = L"Download complete. Installation needs to restart. Click Ok to continue.";
constexpr DWORD kRestartReason = 0x00030002; // operating system: upgrade
} // namespace

// The options are written anew from what the reader took from them, so the
// new setup reads the same options (and stops where this one stopped), and
// the added ones are not swallowed by an unfinished value. The new setup
// starts in its own folder: file names are made full against this one's.
std::wstring DownloadRestartParameters(const std::wstring& commandLine, const std::wstring& mergeConfiguration,
                                       ParameterUse use)
{
    wchar_t startedIn[MAX_PATH] = {};
    // GetCurrentDirectoryW returns the size it needs when the buffer is too small, so a length of
    // MAX_PATH or more, like zero, leaves the folder empty.
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, startedIn);
    const std::wstring folder = length > 0 && length < MAX_PATH ? startedIn : L"";
    std::wstring parameters;
    CCommandLineReader reader(commandLine);
    std::wstring name;
    std::vector<std::wstring> values;
    // For a command line with two options, the loop adds two written options, each followed by a
    // space, so DISABLE below is appended without a separator of its own.
    while (reader.NextOption(name, values) >= 0)
    {
        const std::vector<std::wstring> full = CConfiguration::OptionValuesFromFolder(name, values, folder);
        parameters += (use == ParameterUse::Log ? LoggedCommandLineOption(name, full)
                                                : WriteCommandLineOption(name, full)) +
                      L" ";
    }
    parameters += WriteCommandLineOption(L"DISABLE", {L"WEBUPDATE"});
    // MERGE comes last, and only when there is a configuration to merge.
    if (!mergeConfiguration.empty())
        parameters += L" " + WriteCommandLineOption(L"MERGE", {mergeConfiguration});
    return parameters;
}

bool RestartWindows()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    CUniqueHandle owned(token);
    TOKEN_PRIVILEGES privileges{};
    if (!::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid))
        return false;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges can succeed without enabling the privilege, so the last error is
    // checked as well.
    if (!::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) ||
        ::GetLastError() != ERROR_SUCCESS)
        return false;
    return ::ExitWindowsEx(EWX_REBOOT, kRestartReason) != FALSE;
}

namespace
{
// Calls `use` with each autostart program's installed path and command line.
// A component that is not installed gives an empty path, with which starting
// or registering fails quietly.
template <typename Use>
void ForEachAutostartProgram(const CConfiguration& configuration, Use use)
{
    for (size_t i = 0; i < configuration.GetAutostartCount(); ++i)
    {
        CAutostart autostart;
        // An entry that cannot be read is skipped, so `use` may be called fewer times than
        // GetAutostartCount.
        if (!configuration.GetAutostart(i, autostart))
            continue;
        std::wstring path;
        CPackageEngine::GetComponentPath(autostart.productGuid, autostart.componentGuid, path);
        use(path, autostart.commandLine);
    }
}
} // namespace

void CInstallerApp::StartAutostartPrograms()
{
    if (!m_configuration || m_configuration->GetAutostartCount() == 0)
        return;
    // Created once and kept, so a launcher put in place beforehand is used instead.
    if (!m_autostartLauncher)
        m_autostartLauncher = std::make_unique<CAutostartLauncher>();
    CAutostartLauncher& launcher = *m_autostartLauncher;
    // The facts are read and the way is chosen once for all programs; the failure text is also
    // built once, as " (call: error n)" or empty.
    const AutostartChoice choice = ChooseAutostartWay(launcher.ReadFacts());
    const std::wstring failure = launcher.Failure().empty() ? std::wstring() : L" (" + launcher.Failure() + L")";
    ForEachAutostartProgram(*m_configuration, [&](const std::wstring& path, const std::wstring& commandLine) {
        if (path.empty())
        {
            Log(L"Autostart: a program whose component is not installed: not started");
            return;
        }
        // NotStarted is logged for each program, with the reason and any failing call.
        if (choice.way == AutostartWay::NotStarted)
        {
            Log(L"Autostart: " + path + L": not started: " + choice.how + failure);
            return;
        }
        DWORD error = 0;
        // Each program starts in the folder ProgramStartFolder gives for its path.
        if (launcher.Start(choice.way, path, commandLine, ProgramStartFolder(path), error))
            Log(L"Autostart: " + path + L": started " + choice.how);
        else
            Log(L"Autostart: " + path + L": could not be started " + choice.how + L" (error " +
                std::to_wstring(error) + L")");
    });
}

void CInstallerApp::RegisterAutostartForNextLogon()
{
    // Nothing is registered when autostart is disabled or a restart is suppressed.
    if (!m_configuration || m_configuration->IsAutostartDisabled() || m_configuration->IsRestartSuppressed())
        return;
    ForEachAutostartProgram(*m_configuration, [this](const std::wstring& path, const std::wstring& commandLine) {
        Log(L"Autostart at the next log-on: " + (path.empty() ? std::wstring(L"(component not installed)") : path));
        // Called for empty paths too; the log marks them as not installed.
        CConfiguration::RegisterRunOnce(path, commandLine);
    });
}

void CInstallerApp::OfferReboot()
{
    // Registered before the question, so the programs are set for the next log-on even when the
    // restart is declined.
    RegisterAutostartForNextLogon();
    std::wstring question;
    // The built-in English question stands in when the text is missing or empty.
    if (!m_resources || m_resources->GetText(kTextRestartQuestion, question) != ResourceResult::Success ||
        question.empty())
        question = kRestartQuestion;
    const bool accepted = ShowAlert(question, MB_YESNO) == IDYES;
    Log(accepted ? L"Restart of Windows: accepted" : L"Restart of Windows: declined; it is still needed");
    if (!accepted)
        return;
    // A function set in m_restartWindows is called in place of RestartWindows.
    if (m_restartWindows)
        m_restartWindows();
    else
        RestartWindows();
}

void CInstallerApp::RestartAfterDownload(const std::wstring& downloadedSetup)
{
    if (downloadedSetup.empty())
        return;
    std::wstring merge;
    // A configuration to merge is named only when no payload archive is open and the setup does
    // not work in place; the copy then reads Installer\Configuration.icf from the installation
    // cache.
    if (m_extractor && !m_extractor->IsArchiveOpen() && m_configuration && !m_configuration->IsWorkingInPlace())
        merge = GetInstallationCacheFolder() + L"Installer\\Configuration.icf";
    // Built twice from the same command line: this form to start the copy with, and the masked
    // form only for the log.
    const std::wstring parameters = DownloadRestartParameters(::GetCommandLineW(), merge);

    std::wstring title;
    if (!m_resources || m_resources->GetText(kTextWindowTitle, title) != ResourceResult::Success || title.empty())
        title = L"Installation";
    std::wstring format;
    if (!m_resources || m_resources->GetText(kTextDownloadRestart, format) != ResourceResult::Success ||
        format.empty())
        format = kDownloadRestart;
    // The window title, or "Installation", fills the message's placeholder.
    ShowAlert(FormatWithArgument(format, title), MB_OK);

    Log(L"Restarting from the downloaded setup " + downloadedSetup + L" " +
        DownloadRestartParameters(::GetCommandLineW(), merge, ParameterUse::Log));
    // The new setup must not find this one still running; this one stays
    // (without a window) to hand the new one's exit code to its caller.
    // Nor may this one still be writing into the installation cache the
    // files the new one writes there.
    if (m_extractor)
        m_extractor->StopExtractionThreads();
    if (m_releaseInstance)
        m_releaseInstance();
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof start;
    // NOCLOSEPROCESS hands back the copy's process handle, which is kept in m_successor; NOASYNC
    // makes ShellExecuteExW finish before it returns; NO_UI keeps Windows from showing its own
    // error messages.
    start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.lpVerb = L"open";
    start.lpFile = downloadedSetup.c_str();
    start.lpParameters = parameters.c_str();
    const std::wstring startFolder = ProgramStartFolder(downloadedSetup);
    start.lpDirectory = startFolder.empty() ? nullptr : startFolder.c_str();
    start.nShow = SW_SHOWNORMAL;
    // Only a handle that came back is kept; otherwise the failure is logged, and the wizard closes
    // all the same.
    if (::ShellExecuteExW(&start) && start.hProcess)
        m_successor.Reset(start.hProcess);
    else
        Log(L"The downloaded setup cannot be started (error " + std::to_wstring(::GetLastError()) + L")");
    CloseWizard();
}
