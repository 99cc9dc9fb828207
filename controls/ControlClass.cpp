/*
 * Registers a setup control's window class, sending the messages of its windows through CWindow's
 * routing procedure.
 */
#include "controls/ControlClass.h"

#include "window/Window.h"

namespace ControlClass
{
void Register(const wchar_t* className, HINSTANCE instance, Cursor cursor)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CWindow::RoutingProc;
    windowClass.hInstance = instance;
    // With Cursor::None the class has no cursor, so the window must set one itself on mouse moves.
    windowClass.hCursor = cursor == Cursor::Arrow ? ::LoadCursorW(nullptr, IDC_ARROW) : nullptr;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = className;
    ::RegisterClassExW(&windowClass); // fails harmlessly when the class exists
}
} // namespace ControlClass
