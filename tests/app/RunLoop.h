// Pumping the test thread's messages while the application runs.
#pragma once

#include "app/InstallerApp.h"

// Pumps the thread's messages until the application's main window is gone.
inline void RunUntilClosed(CInstallerApp& app, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    MSG message;
    while (::IsWindow(app.MainWindow()) && ::GetTickCount() - start < timeoutMs)
    {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            if (message.message == WM_QUIT)
                return;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}
