#include "app/InstallerApp.h"

#include "app/StartupTrace.h"
#include "base/AppMessages.h"
#include "base/ExitCodes.h"
#include "controls/StepIndicator.h"
#include "engine/InstallerError.h"
#include "payload/EntryPath.h"
#include "payload/PayloadResult.h"
#include "ui/AlertDialog.h"
#include "ui/InstallerPage.h"

namespace
{
constexpr wchar_t kMainWindowClass[] = L"Main window";
constexpr int kMainWindowWidth = 800;
constexpr int kMainWindowHeight = 600;
constexpr DWORD kWorkerStopTimeoutMs = 10000;
constexpr int kApplicationIcon = 107;
} // namespace

CInstallerApp::CInstallerApp(HINSTANCE instance, Parts parts, std::wstring commandLine)
    : m_commandLine(std::move(commandLine)), m_parts(parts)
{
    std::fill(std::begin(m_show), std::end(m_show), true);
    if (parts == Parts::MembersOnly)
        return;
    StartLog();
    Ui::SetInstance(instance);
    Wizard::SetNavigator(this);
    m_extractor = std::make_unique<CPayloadExtractor>();
    m_resources = std::make_unique<CResources>(m_extractor.get());
    Ui::SetResources(m_resources.get());
    m_configuration = std::make_unique<CConfiguration>(*m_extractor);
    Ui::SetConfiguration(m_configuration.get());
    m_languages = std::make_unique<CLanguageSelector>(*m_configuration, *m_resources, *m_extractor);
    StartupTrace::Mark(L"log started, parts made");
    // Unpacking writes files and nothing else: no window to own pages or
    // hear from workers, no package engine, no worker thread.
    if (parts == Parts::ForUnpacking)
        return;
    // The start-up's first reads (configuration, skin, texts, the first
    // page's images and font) come from the payload's first block: it is
    // decoded while the window, the engine and the worker are made.
    m_extractor->DecodeAhead(L"Installer\\Configuration.icf");

    RECT desktop{};
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    CWindow::RegisterPageClass();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &CWindow::RoutingProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kApplicationIcon));
    windowClass.lpszClassName = kMainWindowClass;
    ::RegisterClassExW(&windowClass);
    const HWND created = ::CreateWindowExW(
        WS_EX_LAYERED, kMainWindowClass, L"", WS_POPUP | WS_SYSMENU,
        (desktop.right - desktop.left) / 2 - kMainWindowWidth / 2,
        (desktop.bottom - desktop.top) / 2 - kMainWindowHeight / 2, kMainWindowWidth, kMainWindowHeight, nullptr,
        nullptr, instance, this);
    // Without a window system the window can be bound during its creation
    // and destroyed before the call returns: only what it returns counts.
    if (!created || !::IsWindow(created))
        m_hwnd = nullptr;
    if (m_hwnd)
    {
        ::SetLayeredWindowAttributes(m_hwnd, 0, 255, LWA_ALPHA);
        // The main window owns the pages and gives the run its taskbar
        // button, but draws nothing: shown whole, it would be an unpainted
        // (black) rectangle behind the first page. An empty region leaves it
        // shown and owning, with nothing of it on the screen.
        ::SetWindowRgn(m_hwnd, ::CreateRectRgn(0, 0, 0, 0), FALSE);
    }
    StartupTrace::Mark(L"main window made");

    m_engine = std::make_unique<CPackageEngine>(m_hwnd, true);
    Wizard::SetEngine(m_engine.get());
    m_quitEvent.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    m_actionsEvent.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    DWORD threadId = 0;
    m_worker.Reset(::CreateThread(nullptr, 0, &CInstallerApp::WorkerMain, this, 0, &threadId));
    StartupTrace::Mark(L"engine and worker thread");
}

CInstallerApp::~CInstallerApp()
{
    // The worker first: it may still be running custom-action programs.
    if (m_worker)
    {
        ::SetEvent(m_quitEvent.Get());
        if (::WaitForSingleObject(m_worker.Get(), kWorkerStopTimeoutMs) != WAIT_OBJECT_0)
            ::TerminateThread(m_worker.Get(), 1);
    }
    m_tempFolder.RestoreTempSetting();
    while (!m_pages.empty())
        m_pages.pop_back();
    m_alert.reset();
    Wizard::SetSteps(nullptr);
    m_steps.reset();
    m_languages.reset();
    if (m_engine)
        m_engine->Stop();
    Wizard::SetEngine(nullptr);
    m_engine.reset();
    Ui::SetConfiguration(nullptr);
    m_configuration.reset();
    Ui::SetResources(nullptr);
    m_resources.reset();
    m_extractor.reset();
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
    if (Wizard::Navigator() == this)
        Wizard::SetNavigator(nullptr);
}

LRESULT CInstallerApp::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DESTROY:
        ::PostQuitMessage(m_exitCode);
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        ::BeginPaint(m_hwnd, &paint);
        ::EndPaint(m_hwnd, &paint);
        return 0;
    }
    case WM_CLOSE:
        // Closed from outside (Alt+F4, the system): the way out of the setup
        // is the same as from the pages, which cancels a run first.
        if (m_operationState != OperationState::Closing)
        {
            CloseWizard();
            return 0;
        }
        DestroyPageWindows();
        ::DestroyWindow(m_hwnd);
        return 0;
    case WM_QUERYENDSESSION:
        if (m_refuseEndOfSession)
        {
            m_rebootRequired = true;
            return 0;
        }
        return 1;
    case AppMessage::InstallDone:
    case AppMessage::ProgramDone:
    case AppMessage::RepairDone:
    case AppMessage::UninstallDone:
        OnStepDone(wParam);
        return 0;
    case AppMessage::InstallFailed:
    case AppMessage::RepairFailed:
    case AppMessage::UninstallFailed:
        OnStepFailed(wParam);
        return 0;
    case AppMessage::ExtractionDone:
    case AppInternal::PackageReady:
        OnPackageCached(lParam, PayloadResult::Success);
        return 0;
    case AppMessage::ExtractionFailed:
        // A failure without a code of its own is still a failure.
        OnPackageCached(lParam, wParam != PayloadResult::Success ? static_cast<int>(wParam) : PayloadResult::OtherFailure);
        return 0;
    case AppMessage::FilesInUse:
        Log(L"Files in use: Windows must restart to finish");
        m_rebootRequired = true;
        return 0;
    case AppMessage::InstallerError:
    {
        auto request = TakeErrorRequest(wParam);
        if (!request)
            return 0;
        Log(L"Windows Installer message " + std::to_wstring(request->messageId) + L": " + request->text);
        AnswerErrorRequest(
            *request,
            [this](int id) {
                std::wstring text;
                m_resources->GetText(id, text);
                return text;
            },
            [this](const std::wstring& text, UINT style) { return ShowAlert(text, style); });
        if (request->messageId != kSilentInstallerError)
            ShowInterruption();
        return 0;
    }
    case AppMessage::ProgramOverdue:
    {
        const std::wstring name = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
        const UINT next = AnswerProgramOverdue(
            wParam, name,
            [this](int id) {
                std::wstring text;
                m_resources->GetText(id, text);
                return text;
            },
            [this](const std::wstring& text, UINT style) { return ShowAlert(text, style); });
        ::PostMessageW(m_hwnd, next, 0, 0);
        return 0;
    }
    case AppMessage::ProgressReset:
        if (m_progress)
            m_progress->SetProgressRange(wParam);
        return 0;
    case AppMessage::ProgressPosition:
        if (m_progress)
            m_progress->SetProgressPosition(wParam, lParam == 1);
        return 0;
    case AppMessage::RestartAfterDownload:
    {
        // The sender hands over a copy of the path made with new[].
        std::unique_ptr<wchar_t[]> path(reinterpret_cast<wchar_t*>(wParam));
        OnDownloadedSetup(path ? path.get() : L"");
        return 0;
    }
    case AppMessage::WebUpdateDone:
        OnWebUpdateDone();
        return 0;
    case AppMessage::WebUpdateNote:
        LogWebUpdateReport();
        return 0;
    case AppInternal::ActionsDone:
        m_executor.OnActionsDone();
        return 0;
    case AppInternal::CreatePages:
        CreateNextPendingPage();
        StartupTrace::Mark(L"one more page made");
        return 0;
    case AppInternal::CachePackages:
        CachePackages();
        StartupTrace::Mark(L"caching ahead started");
        return 0;
    default:
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}

std::wstring CInstallerApp::GetInstallationCacheFolder() const
{
    CPackage* main = nullptr;
    if (!m_configuration || !m_configuration->GetPackage(m_configuration->GetMainPackageIndex(), main))
        return std::wstring();
    return GetCacheRoot() + main->productCode + L"\\";
}
