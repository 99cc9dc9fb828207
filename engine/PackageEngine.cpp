/*
 * Runs Windows Installer installs, repairs and uninstalls, and external programs, on a worker
 * thread. The main window's thread fills m_request through the Request methods and signals one
 * auto-reset event. RunThread wakes on that event, and the matching Run method passes the request
 * to the Msi API and posts a done or failed message to the main window. While the installer runs,
 * it calls ExternalUiHandler on that worker thread. Progress is relayed through m_progress as
 * posted messages. Errors become ErrorRequests that the worker blocks on until the main window
 * answers. The cancel flag, m_cancel, is read by the handler and set from outside.
 */
#include "engine/PackageEngine.h"

#include "base/AppMessages.h"
#include "engine/InstallerError.h"
#include "engine/StartFolder.h"
#include "payload/ProtectedFolder.h"

#include <msi.h>

namespace
{
// Field sizes of the request block, in characters with the terminator.
constexpr size_t kProductCodeSize = 39;
// Sizes count the terminator, so Bounded keeps at most 259 path characters.
constexpr size_t kPathSize = 260;
constexpr size_t kPropertiesSize = 5000;

// Message types the external UI handler asks for: fatal exit, error,
// warning, user, files in use, resolve source, out of disk space, action
// start, progress, initialize, terminate, show dialog, restart-manager
// files in use.
constexpr DWORD kMessageFilter = 0x020075EF;
// How long Stop waits for the worker thread before terminating it.
constexpr DWORD kStopTimeoutMs = 10000;
// How long the engine waits for the user's answer to an installer error.
constexpr DWORD kErrorAnswerTimeoutMs = 15 * 60 * 1000;

std::wstring Bounded(const std::wstring& text, size_t size)
{
    // Keeps at most size - 1 characters, leaving room for a terminator; a 300-character path
    // becomes 259. size must be at least 1, and every caller passes a constant.
    return text.size() < size ? text : text.substr(0, size - 1);
}

bool IsSuccess(UINT result)
{
    // The two reboot results also count as success; PostResult reports which one occurred through
    // StepRestart.
    return result == ERROR_SUCCESS || result == ERROR_SUCCESS_REBOOT_INITIATED || result == ERROR_SUCCESS_REBOOT_REQUIRED;
}
} // namespace

std::wstring EscapeLogPath(const std::wstring& path)
{
    std::wstring escaped;
    for (wchar_t c : path)
    {
        const size_t needed = c == L'\\' ? 2 : 1;
        // Stops before a character that would not fit, so a doubled backslash is never split and
        // the result stays within 259 characters: "C:\a.log" becomes "C:\\a.log".
        if (escaped.size() + needed > kPathSize - 1)
            break;
        escaped += c;
        if (c == L'\\')
            escaped += L'\\';
    }
    return escaped;
}

CPackageEngine::CPackageEngine(HWND mainWindow, bool fullConstruction) : m_mainWindow(mainWindow)
{
    m_request.mainWindow = mainWindow;
    // A partial engine makes no events, thread or handler, so Stop returns at once for it.
    if (!fullConstruction)
        return;
    // Passed as the parent window to MsiSetInternalUI. The destructor treats a set value as the
    // sign that the external handler was registered.
    m_installerParent = mainWindow;
    ::MsiSetInternalUI(INSTALLUILEVEL_NONE, &m_installerParent);
    ::MsiSetExternalUIW(&CPackageEngine::ExternalUiHandler, kMessageFilter, this);
    for (CUniqueHandle& event : m_events)
        event.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    DWORD threadId = 0;
    // The thread starts only after the events exist, because RunThread copies their handles once
    // on entry.
    m_thread.Reset(::CreateThread(nullptr, 0, &CPackageEngine::ThreadMain, this, 0, &threadId));
}

CPackageEngine::~CPackageEngine()
{
    // The worker is stopped before the handler is unregistered.
    Stop();
    // The handler must not reach a destroyed engine.
    if (m_installerParent)
        ::MsiSetExternalUIW(nullptr, 0, nullptr);
}

void CPackageEngine::Stop()
{
    // A partial or already stopped engine has nothing to stop.
    if (!m_thread || !m_events[QuitEvent])
        return;
    ::SetEvent(m_events[QuitEvent].Get());
    // If the thread has not returned within kStopTimeoutMs it is terminated.
    if (::WaitForSingleObject(m_thread.Get(), kStopTimeoutMs) != WAIT_OBJECT_0)
        ::TerminateThread(m_thread.Get(), 1);
    m_thread.Reset();
    // The events are closed only once the thread is gone, because RunThread holds raw copies of
    // them.
    for (CUniqueHandle& event : m_events)
        event.Reset();
}

void CPackageEngine::SetLogSettings(bool append, DWORD mode)
{
    // logAppend also decides whether PrepareLog empties an existing log.
    m_request.logAppend = append;
    m_request.logMode = mode;
}

void CPackageEngine::ClearCancel()
{
    // The handler reads this flag on the worker thread.
    m_cancel = false;
    // The handler's copy lives in the progress state; it is refreshed with
    // every progress record.
}

bool CPackageEngine::IsCancelled() { return m_cancel.load(); }

bool CPackageEngine::GetComponentPath(const std::wstring& productCode, const std::wstring& componentCode,
                                      std::wstring& path)
{
    wchar_t buffer[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    const INSTALLSTATE state = ::MsiGetComponentPathW(productCode.c_str(), componentCode.c_str(), buffer, &length);
    // path is set from the buffer whatever the state, but only a locally installed component
    // returns true.
    path = buffer;
    return state == INSTALLSTATE_LOCAL;
}

void CPackageEngine::AppendText(const std::wstring& text)
{
    // Capped at 4999 characters; text beyond the cap is dropped.
    m_request.properties = Bounded(m_request.properties + text, kPropertiesSize);
}

std::wstring ProgramCommandLine(const std::wstring& file, bool msiFile, const std::wstring& systemFolder,
                                const std::wstring& options)
{
    std::wstring commandLine;
    if (msiFile)
    {
        std::wstring folder = systemFolder;
        if (!folder.empty() && folder.back() != L'\\')
            folder += L'\\';
        // For "C:\p.msi", system folder "C:\Windows\System32" and options "/qn", the result is
        // "C:\Windows\System32\msiexec.exe" /i "C:\p.msi" /qn, with quotes around both paths.
        commandLine = L"\"" + folder + L"msiexec.exe\" /i ";
    }
    commandLine += L"\"" + file + L"\"";
    if (!options.empty())
        commandLine += L" " + options;
    return commandLine;
}

std::wstring QuotePropertyValue(const std::wstring& value)
{
    std::wstring quoted = L"\"";
    for (wchar_t c : value)
    {
        // Embedded quotes are doubled: ab"c becomes "ab""c".
        if (c == L'"')
            quoted += L'"';
        quoted += c;
    }
    return quoted + L"\"";
}

void CPackageEngine::AppendProperty(const wchar_t* name, const std::wstring& value)
{
    // An empty value adds nothing, not even the name.
    if (!value.empty())
        AppendText(L" " + std::wstring(name) + L"=" + QuotePropertyValue(value));
}

bool CPackageEngine::RequestInstall(const std::wstring& packagePath, const std::wstring& installFolder,
                                    const std::wstring& cacheFolder, const std::wstring& installerFileName,
                                    const std::wstring& baseProperties, const std::wstring& transforms,
                                    const std::wstring& logPath)
{
    // Cancel is cleared before validation, so a rejected request also resets it.
    ClearCancel();
    if (packagePath.empty())
    {
        m_request.properties.clear();
        return false;
    }
    m_request.packagePath = Bounded(packagePath, kPathSize);
    m_request.properties.clear();
    // baseProperties is appended as given, without quoting.
    AppendText(baseProperties);
    AppendProperty(L"INSTALLDIR", installFolder);
    AppendProperty(L"Transforms", transforms);
    AppendProperty(L"INSTALLEREXEDIR", cacheFolder);
    AppendProperty(L"INSTALLEREXE", installerFileName);
    // PrepareLog returns an empty path when the log cannot be made private, and EnableLog then
    // turns logging off.
    m_request.logPath = PrepareLog(logPath);
    ::SetEvent(m_events[InstallEvent].Get());
    return true;
}

bool CPackageEngine::RequestRepair(const std::wstring& productCode, const std::wstring& reinstallMode,
                                   const std::wstring& cacheFolder, const std::wstring& installerFileName,
                                   const std::wstring& logPath)
{
    ClearCancel();
    m_request.productCode = Bounded(productCode, kProductCodeSize);
    m_request.properties.clear();
    if (!reinstallMode.empty())
        AppendProperty(L"REINSTALLMODE", reinstallMode);
    AppendProperty(L"INSTALLEREXEDIR", cacheFolder);
    AppendProperty(L"INSTALLEREXE", installerFileName);
    m_request.logPath = PrepareLog(logPath);
    ::SetEvent(m_events[RepairEvent].Get());
    return true;
}

bool CPackageEngine::RequestUninstall(const std::wstring& productCode, const std::wstring& logPath)
{
    ClearCancel();
    m_request.productCode = Bounded(productCode, kProductCodeSize);
    // Properties are left alone here; RunUninstall replaces them.
    m_request.logPath = PrepareLog(logPath);
    ::SetEvent(m_events[UninstallEvent].Get());
    return true;
}

bool CPackageEngine::RequestProcess(const std::wstring& displayName, const std::wstring& commandLine,
                                    DWORD timeoutMs, const std::wstring& windowTitle, const std::wstring& logPath,
                                    const std::wstring& programFile)
{
    ClearCancel();
    if (displayName.empty())
        return false;
    m_request.packagePath = Bounded(displayName, kPathSize);
    m_request.properties = Bounded(commandLine, kPropertiesSize);
    m_request.windowTitle = Bounded(windowTitle, kPathSize);
    // Kept or started anew as the Windows Installer logs are (PrepareLog).
    m_request.programLogPath =
        logPath.empty() || !ProtectedFolder::MakePrivateFile(logPath, !m_request.logAppend) ? std::wstring() : logPath;
    m_request.startFolder = ProgramStartFolder(programFile);
    m_request.timeoutMs = timeoutMs;
    ::SetEvent(m_events[ProcessEvent].Get());
    return true;
}

DWORD WINAPI CPackageEngine::ThreadMain(LPVOID self)
{
    static_cast<CPackageEngine*>(self)->RunThread();
    return 0;
}

void CPackageEngine::RunThread()
{
    HANDLE events[EventCount];
    for (int i = 0; i < EventCount; ++i)
        events[i] = m_events[i].Get();
    for (;;)
    {
        const DWORD signalled = ::WaitForMultipleObjects(EventCount, events, FALSE, INFINITE);
        // The result minus WAIT_OBJECT_0 is the index of the signalled event, and the lowest index
        // wins when several are set. QuitEvent and WAIT_FAILED both fall to default, ending the
        // thread.
        switch (signalled - WAIT_OBJECT_0)
        {
        case InstallEvent: RunInstall(); break;
        case UninstallEvent: RunUninstall(); break;
        case RepairEvent: RunRepair(); break;
        case ProcessEvent: RunProcess(); break;
        // The spare event is consumed and nothing is run.
        case SpareEvent: break;
        default: return; // quit, or the wait failed
        }
    }
}

// A package log holds every property value of the run (keys, passwords):
// it is made readable by administrators only before the Windows Installer
// writes to it, emptied here unless logs are kept appending, and the
// Windows Installer appends to it, so that it stays the file made here
// rather than one it creates anew. A log that cannot be made private is not
// written.
std::wstring CPackageEngine::PrepareLog(const std::wstring& path) const
{
    // An empty result disables logging for the run.
    if (path.empty() || !ProtectedFolder::MakePrivateFile(path, !m_request.logAppend))
        return std::wstring();
    // The escaped form, at most 259 characters, is what EnableLog hands to MsiEnableLogW.
    return EscapeLogPath(path);
}

void CPackageEngine::EnableLog()
{
    if (m_request.logPath.empty())
        ::MsiEnableLogW(0, nullptr, 0);
    else
        ::MsiEnableLogW(m_request.logMode, m_request.logPath.c_str(), INSTALLLOGATTRIBUTES_APPEND);
}

bool CPackageEngine::Post(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // False when there is no main window or the post fails.
    return m_request.mainWindow && ::PostMessageW(m_request.mainWindow, message, wParam, lParam);
}

void CPackageEngine::PostResult(UINT doneMessage, UINT failedMessage, UINT result)
{
    if (IsSuccess(result))
        Post(doneMessage,
             result == ERROR_SUCCESS_REBOOT_REQUIRED   ? StepRestart::Required
             : result == ERROR_SUCCESS_REBOOT_INITIATED ? StepRestart::Begun
                                                        : StepRestart::None,
             0);
    else
        Post(failedMessage, result, 0);
}

void CPackageEngine::RunInstall()
{
    AppendText(L" EXTUI=1");
    if (m_request.packagePath.empty())
        return;
    EnableLog();
    // Blocks the worker until the installer finishes; handler calls arrive on this thread
    // meanwhile.
    const UINT result = ::MsiInstallProductW(m_request.packagePath.c_str(), m_request.properties.c_str());
    PostResult(AppMessage::InstallDone, AppMessage::InstallFailed, result);
}

void CPackageEngine::RunRepair()
{
    if (m_request.productCode.empty())
        return;
    // Used together with any REINSTALLMODE that RequestRepair added.
    AppendText(L" REINSTALL=ALL");
    AppendText(L" EXTUI=1");
    EnableLog();
    const UINT result = ::MsiConfigureProductExW(m_request.productCode.c_str(), INSTALLLEVEL_DEFAULT,
                                                 INSTALLSTATE_LOCAL, m_request.properties.c_str());
    PostResult(AppMessage::RepairDone, AppMessage::RepairFailed, result);
}

void CPackageEngine::RunUninstall()
{
    if (m_request.productCode.empty())
        return;
    // Replaces any earlier properties with this one setting.
    m_request.properties = L"EXTUI=1";
    EnableLog();
    const UINT result = ::MsiConfigureProductExW(m_request.productCode.c_str(), INSTALLLEVEL_DEFAULT,
                                                 INSTALLSTATE_ABSENT, m_request.properties.c_str());
    PostResult(AppMessage::UninstallDone, AppMessage::UninstallFailed, result);
}

INT CALLBACK CPackageEngine::ExternalUiHandler(LPVOID context, UINT messageType, LPCWSTR message)
{
    // Without a context the message is left unhandled by returning 0.
    if (!context)
        return 0;
    return static_cast<CPackageEngine*>(context)->HandleUiMessage(messageType, message ? message : L"");
}

void CPackageEngine::PostProgress(const std::vector<ProgressPost>& posts) const
{
    for (const ProgressPost& post : posts)
        Post(post.message, post.wParam, post.lParam);
}

int CPackageEngine::HandleUiMessage(UINT messageType, const std::wstring& message)
{
    std::vector<ProgressPost> posts;
    // The top byte holds the message type; the low bits hold the message-box style that
    // HandleError passes on.
    switch (messageType & 0xFF000000)
    {
    case INSTALLMESSAGE_FATALEXIT:
    case INSTALLMESSAGE_ERROR:
        return HandleError(messageType, message);
    case INSTALLMESSAGE_WARNING:
        // With a main window, warnings are answered IDIGNORE without being shown.
        return m_request.mainWindow ? IDIGNORE : 0;
    case INSTALLMESSAGE_FILESINUSE:
    case INSTALLMESSAGE_RMFILESINUSE:
        // The main window is told, and the installer gets IDIGNORE.
        Post(AppMessage::FilesInUse, 0, 0);
        return IDIGNORE;
    case INSTALLMESSAGE_ACTIONSTART:
        m_progress.OnActionStart(posts);
        PostProgress(posts);
        // Some installer implementations act on a cancel only here.
        return IsCancelled() ? IDCANCEL : 0;
    case INSTALLMESSAGE_PROGRESS:
    {
        const bool cancelled = IsCancelled();
        m_progress.OnProgress(message, cancelled, posts);
        PostProgress(posts);
        return cancelled ? IDCANCEL : IDOK;
    }
    case INSTALLMESSAGE_INITIALIZE:
        // Progress state is reset at the start and end of each run.
        m_progress.Reset();
        return 0;
    case INSTALLMESSAGE_TERMINATE:
        // Cancel is cleared so the next run starts uncancelled.
        ClearCancel();
        m_progress.Reset();
        return 0;
    default:
        return 0;
    }
}

int CPackageEngine::HandleError(UINT messageType, const std::wstring& message)
{
    auto request = std::make_shared<ErrorRequest>();
    ParseInstallerError(message, request->messageId, request->text);
    // Without a main window no one can answer, so 0 is returned.
    if (!m_request.mainWindow)
        return 0;
    // The silent identifier is answered IDIGNORE without being posted.
    if ((messageType & 0xFF000000) == INSTALLMESSAGE_WARNING || request->messageId == kSilentInstallerError)
        return IDIGNORE;
    // The low 24 bits give the buttons and icon to show.
    request->style = messageType & 0x00FFFFFF;
    if (request->text.size() > 2047)
        request->text.resize(2047);
    // The main window answers on its own thread; the request stays alive for
    // whichever side lets go of it last.
    const WPARAM posted = PostableErrorRequest(request);
    // If the post fails, the holder is taken back so its heap copy is freed.
    if (!Post(AppMessage::InstallerError, posted, 0))
    {
        TakeErrorRequest(posted);
        return 0;
    }
    // Waits up to 15 minutes; on timeout 0 is returned, and the posted holder still keeps the
    // request alive for a late answer.
    if (::WaitForSingleObject(request->completed.Get(), kErrorAnswerTimeoutMs) != WAIT_OBJECT_0)
        return 0;
    return request->result;
}
