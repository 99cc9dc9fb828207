// A program for the process-runner tests.
//   test_child sleep <ms>                   ends after <ms>
//   test_child exit <code>                  ends at once with exit code <code>
//   test_child window <title> <ms>          shows a window titled <title> for <ms>
//   test_child spawn-window <title> <ms>    starts "window <title> <ms>" and ends at once
//   test_child folder <file>                writes its working folder into <file>
#include "base/Platform.h"

#include <shellapi.h>

#include <cwchar>
#include <string>

namespace
{
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER)
    {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

int ShowWindowFor(const wchar_t* title, DWORD ms)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"InstallerTestChild";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                    nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 2;
    ::SetTimer(window, 1, ms, nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    ::DestroyWindow(window);
    return 0;
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!args || count < 3)
        return 1;
    const std::wstring mode = args[1];
    if (mode == L"sleep")
    {
        ::Sleep(static_cast<DWORD>(std::wcstoul(args[2], nullptr, 10)));
        return 0;
    }
    if (mode == L"exit")
        return static_cast<int>(std::wcstoul(args[2], nullptr, 10));
    if (mode == L"folder")
    {
        wchar_t folder[MAX_PATH] = {};
        const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, folder);
        HANDLE file = ::CreateFileW(args[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 4;
        DWORD written = 0;
        const BOOL wrote = ::WriteFile(file, folder, length * sizeof(wchar_t), &written, nullptr);
        ::CloseHandle(file);
        return wrote ? 0 : 5;
    }
    if (mode == L"window" && count >= 4)
        return ShowWindowFor(args[2], static_cast<DWORD>(std::wcstoul(args[3], nullptr, 10)));
    if (mode == L"spawn-window" && count >= 4)
    {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" window \"" + args[2] + L"\" " + args[3];
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
            return 3;
        // Wait until the window exists, so the caller's check finds it.
        for (int i = 0; i < 100 && !::FindWindowW(nullptr, args[2]); ++i)
            ::Sleep(20);
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
        return 0;
    }
    return 1;
}
