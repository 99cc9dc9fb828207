// The sample product's main program: one window of class "Orbilink". Asked
// by the autorun launcher (message 0x0401), it shows itself.
//   Orbilink.exe [/welcome] [/exit-after=<ms>]
#include "base/Platform.h"
#include "samples/programs/ReportFolder.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{
constexpr wchar_t kWindowClass[] = L"Orbilink";
// The message number the launcher has to send.
constexpr UINT kShowYourself = WM_USER + 1; // 0x0401

// Notes a request to show itself in %VARDA_ACTION_LOG%, when set, so that a
// test can see who asked and how.
void RecordRequest(WPARAM wParam, LPARAM lParam)
{
    wchar_t log[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(L"VARDA_ACTION_LOG", log, MAX_PATH))
        return;
    // OPEN_ALWAYS creates the log if it is missing, and FILE_APPEND_DATA writes at its end.
    HANDLE file = ::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    char line[96];
    // For example, wParam 2 and lParam 0x10 give "Orbilink.exe show 2 0x0010". The line fits
    // easily in 96 bytes, and the returned length is the number of bytes written.
    const int length = std::snprintf(line, sizeof line, "Orbilink.exe show %lu 0x%04lx\r\n",
                                     static_cast<unsigned long>(wParam), static_cast<unsigned long>(lParam));
    DWORD written = 0;
    ::WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    ::CloseHandle(file);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case kShowYourself:
        // The request is logged before the window is shown.
        RecordRequest(wParam, lParam);
        ::ShowWindow(window, SW_RESTORE);
        ::SetForegroundWindow(window);
        // A sender using SendMessage gets 1 back as its answer.
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        RECT client;
        ::GetClientRect(window, &client);
        ::DrawTextW(dc, L"Varda Orbilink is running.", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::EndPaint(window, &paint);
        return 0;
    }
    // This timer only exists with /exit-after.
    case WM_TIMER:
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show)
{
    ReportStartFolder();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    // If registration fails, the program exits with 1 before creating any window.
    if (!::RegisterClassExW(&windowClass))
        return 1;
    // Created without WS_VISIBLE; ShowWindow below applies the show command the program was
    // started with.
    HWND window = ::CreateWindowExW(0, kWindowClass, L"Varda Orbilink", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                    CW_USEDEFAULT, 420, 200, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    const std::wstring arguments = commandLine ? commandLine : L"";
    // 12 is the length of "/exit-after=". Text without digits gives 0.
    const size_t exitAfter = arguments.find(L"/exit-after=");
    if (exitAfter != std::wstring::npos)
        ::SetTimer(window, 1, static_cast<UINT>(std::wcstoul(arguments.c_str() + exitAfter + 12, nullptr, 10)), nullptr);
    ::ShowWindow(window, show);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
