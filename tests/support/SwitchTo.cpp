// switch_to TITLE WIDTH HEIGHT: brings the visible top-level window of that
// title and size (in pixels) to the front, as a taskbar button does for a
// window that is not the active one. Exit code 0 when one was found and
// switched to, 1 when none was found, 2 on a wrong command line.
#include "base/Platform.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{
struct Wanted
{
    std::wstring title;
    int width = 0;
    int height = 0;
    HWND found = nullptr;
};

BOOL CALLBACK Look(HWND window, LPARAM parameter)
{
    Wanted& wanted = *reinterpret_cast<Wanted*>(parameter);
    wchar_t title[256] = {};
    RECT rect{};
    if (!::IsWindowVisible(window) || !::GetWindowTextW(window, title, 256) || wanted.title != title ||
        !::GetWindowRect(window, &rect))
        return TRUE;
    if (rect.right - rect.left != wanted.width || rect.bottom - rect.top != wanted.height)
        return TRUE;
    wanted.found = window;
    return FALSE;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: switch_to TITLE WIDTH HEIGHT\n");
        return 2;
    }
    Wanted wanted{argv[1], std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10)};
    ::EnumWindows(&Look, reinterpret_cast<LPARAM>(&wanted));
    if (!wanted.found)
    {
        std::fprintf(stderr, "switch_to: no visible window of that title and size\n");
        return 1;
    }
    ::SwitchToThisWindow(wanted.found, TRUE);
    return 0;
}
