// The setup program's entry point: one instance at a time, the application
// object, its start-up sequence and the one message loop.
#include "app/InstallerApp.h"
#include "app/StartupTrace.h"
#include "base/ConsoleOutput.h"
#include "base/ExitCodes.h"
#include "base/UniqueHandle.h"
#include "ui/InstallerPage.h"

#include <commctrl.h>
#include <objbase.h>

#include <memory>

namespace
{
constexpr int kAcceleratorTable = 134;

// From here on libraries load only from the system folder, never from beside
// a downloaded setup file. The program imports at load time only libraries
// Windows always takes from the system folder; the others (the Windows
// Installer, common controls) are bound on first use, which is after this.
void RestrictLibrarySearch()
{
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories = reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories)
        setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    ::SetDllDirectoryW(L"");
}

// /? and /HELP: the usage text in the caller's console or output, or in a
// console of its own that stays until a key is pressed.
int ShowUsage()
{
    const CConsoleOutput console;
    console.Write(CConfiguration::CommandLineUsage());
    if (console.IsOwnConsole())
    {
        console.Write(L"\nPress any key to continue...");
        console.WaitForKey();
    }
    return ExitCode::Success;
}

// /UNPACK: the payload into a folder. It needs no COM, common controls,
// window or message loop, and detects no product.
int UnpackWithoutWindow(HINSTANCE instance)
{
    std::unique_ptr<CInstallerApp> app;
    try
    {
        app = std::make_unique<CInstallerApp>(instance, CInstallerApp::Parts::ForUnpacking, ::GetCommandLineW());
    }
    catch (...)
    {
        return ExitCode::InitializationFailed;
    }
    app->Unpack();
    const int exitCode = app->ExitCode();
    app->FinishLog(exitCode);
    return exitCode;
}

class CComApartment
{
public:
    CComApartment() : m_initialised(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~CComApartment()
    {
        if (m_initialised)
            ::CoUninitialize();
    }
    CComApartment(const CComApartment&) = delete;
    CComApartment& operator=(const CComApartment&) = delete;

private:
    bool m_initialised;
};
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    StartupTrace::Begin();
    RestrictLibrarySearch();
    // Asking for the usage text starts nothing: no window, no payload, no
    // working folder, and another running copy does not stand in the way.
    if (CConfiguration::HelpOnCommandLine(::GetCommandLineW()))
        return ShowUsage();
    CUniqueHandle mutex(::CreateMutexW(nullptr, TRUE, kInstallerMutexName));
    if (::GetLastError() == ERROR_ALREADY_EXISTS)
        return ExitCode::AlreadyRunning;
    if (CConfiguration::UnpackOnCommandLine(::GetCommandLineW()))
        return UnpackWithoutWindow(instance);

    StartupTrace::Mark(L"single-instance lock");
    CComApartment com;
    StartupTrace::Mark(L"COM");
    std::unique_ptr<CInstallerApp> app;
    try
    {
        app = std::make_unique<CInstallerApp>(instance, CInstallerApp::Parts::ForWizard, ::GetCommandLineW());
    }
    catch (...)
    {
        return ExitCode::InitializationFailed;
    }
    HACCEL accelerators = ::LoadAcceleratorsW(instance, MAKEINTRESOURCEW(kAcceleratorTable));
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    StartupTrace::Mark(L"accelerators and common controls");

    app->SetInstanceRelease([&mutex] {
        ::ReleaseMutex(mutex.Get());
        mutex.Reset();
    });
    app->Initialize();

    MSG message;
    int exitCode = 0;
    BOOL got;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0)
    {
        if (got == -1)
            break;
        // Tab, Enter and Escape move between the current page's buttons.
        const CInstallerPage* page = app->CurrentPage();
        const HWND dialog = page && page->Handle() ? page->Handle() : message.hwnd;
        if (dialog && ::IsDialogMessageW(dialog, &message))
            continue;
        if (accelerators && ::TranslateAcceleratorW(message.hwnd, accelerators, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    exitCode = got == 0 ? static_cast<int>(message.wParam) : app->ExitCode();
    // Restarted from a downloaded setup: its exit code is the run's.
    if (const CUniqueHandle successor = app->TakeSuccessor())
    {
        app->Log(L"Waiting for the downloaded setup to end");
        ::WaitForSingleObject(successor.Get(), INFINITE);
        DWORD successorCode = 0;
        if (::GetExitCodeProcess(successor.Get(), &successorCode))
            exitCode = static_cast<int>(successorCode);
        app->Log(L"The downloaded setup ended with " + std::to_wstring(exitCode));
    }
    app->FinishLog(exitCode);
    app.reset();
    return exitCode;
}
