/*
 * Runs a nested message loop for a modal popup. Run disables the owner and pumps messages through
 * the popup's dialog navigation and the accelerator table until a quit message arrives; then it
 * cleans up. End is how the popup asks for that quit, and m_ended tells such a quit apart from one
 * meant for the outer loop, which is posted again.
 */
#include "window/ModalLoop.h"

#include "window/Window.h"

namespace
{
constexpr int kAccelerators = 109;
}

void CModalLoop::End()
{
    if (m_ended)
        return;
    m_ended = true;
    ::PostQuitMessage(0);
}

void CModalLoop::Run(HWND popup, HWND owner)
{
    if (!::IsWindow(popup))
        return;
    m_ended = false;
    const HACCEL accelerators = ::LoadAcceleratorsW(Ui::Instance(), MAKEINTRESOURCEW(kAccelerators));
    if (owner)
        ::EnableWindow(owner, FALSE);

    MSG message;
    int quitCode = 0;
    bool foreignQuit = false;
    for (;;)
    {
        // GetMessageW returns 0 for WM_QUIT and -1 on failure, and both end the loop.
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0)
        {
            // A quit this popup did not ask for belongs to the outer loop.
            foreignQuit = !m_ended;
            quitCode = static_cast<int>(message.wParam);
            break;
        }
        if (::IsWindow(popup) && ::IsDialogMessageW(popup, &message))
            continue;
        if (accelerators && ::TranslateAcceleratorW(message.hwnd, accelerators, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    // This is set here too, so that an End after a foreign quit posts no second quit message.
    m_ended = true;
    if (::IsWindow(popup))
        ::DestroyWindow(popup);
    if (owner)
    {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    if (foreignQuit)
        ::PostQuitMessage(quitCode);
}
