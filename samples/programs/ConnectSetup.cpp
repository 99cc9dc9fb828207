// The sample's program package: "installs" the connection assistant by
// writing a marker file, and may keep a progress window open for a while.
//   ConnectSetup.exe [/window=<ms>] [/fail]
// The marker goes to %ProgramData%\Varda\Connect\installed.txt. Exit code 0,
// or 1 with /fail.
#include "base/Platform.h"
#include "samples/programs/ReportFolder.h"

#include <shlobj.h>

#include <cwchar>
#include <string>

namespace
{
constexpr wchar_t kWindowTitle[] = L"Varda Connection Assistant Setup";

// The timer closes the window; WM_DESTROY then posts the quit message that ends the loop in
// KeepWindowOpen.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER)
    {
        ::DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY)
    {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

bool WriteMarker()
{
    wchar_t data[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, data)))
        return false;
    // CreateDirectoryW results are not checked: a folder that already exists just fails the call,
    // and a real problem shows up when CreateFileW fails.
    std::wstring folder = std::wstring(data) + L"\\Varda";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\Connect";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // CREATE_ALWAYS replaces a marker left by an earlier install.
    HANDLE file = ::CreateFileW((folder + L"\\installed.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const char text[] = "Varda Connection Assistant installed.\r\n";
    DWORD written = 0;
    // sizeof text - 1 leaves out the terminating null character.
    const bool ok = ::WriteFile(file, text, sizeof text - 1, &written, nullptr) != FALSE;
    ::CloseHandle(file);
    return ok;
}

void KeepWindowOpen(HINSTANCE instance, UINT ms)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"VardaConnectSetup";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, kWindowTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 300, 120, nullptr, nullptr, instance, nullptr);
    // If the window cannot be created, the program returns without waiting.
    if (!window)
        return;
    ::SetTimer(window, 1, ms, nullptr);
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on error, so the loop stops in both cases.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    ReportStartFolder();
    const std::wstring arguments = commandLine ? commandLine : L"";
    // /fail is checked before anything is written, so a failing run leaves no marker. A failed
    // marker write returns 2, which is distinct from 1.
    if (arguments.find(L"/fail") != std::wstring::npos)
        return 1;
    if (!WriteMarker())
        return 2;
    const size_t window = arguments.find(L"/window=");
    if (window != std::wstring::npos)
        KeepWindowOpen(instance, static_cast<UINT>(std::wcstoul(arguments.c_str() + window + 8, nullptr, 10)));
    return 0;
}
