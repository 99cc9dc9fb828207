// The floor of the start-up benchmark: a Win32 program that opens one plain
// window titled "Empty window" and waits until it is closed. With /BACKDROP
// the plain window, titled "Backdrop", covers the whole screen instead: a
// light ground for screenshots of what another program puts on the screen.
#include "base/Platform.h"

namespace
{
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
    {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"EmptyWindow";
    ::RegisterClassExW(&windowClass);
    if (commandLine && ::lstrcmpiW(commandLine, L"/BACKDROP") == 0)
        ::CreateWindowExW(0, L"EmptyWindow", L"Backdrop", WS_POPUP | WS_VISIBLE, 0, 0, ::GetSystemMetrics(SM_CXSCREEN),
                          ::GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
    else
        ::CreateWindowExW(0, L"EmptyWindow", L"Empty window", WS_POPUP | WS_VISIBLE, 100, 100, 611, 550, nullptr,
                          nullptr, instance, nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}
