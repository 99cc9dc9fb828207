// The nested message loop of a modal popup: the owner is disabled while it
// runs, dialog navigation (Tab, Enter, Escape) goes to the popup, and it ends
// when the popup posts the quit message through End. A quit the popup did not
// ask for (the application closing) ends it too and is passed on to the
// outer loop.
#pragma once

#include "base/Platform.h"

class CModalLoop
{
public:
    // Ends the running loop; without a running loop, or a second time, it
    // does nothing (a stray quit message would end the application).
    void End();
    bool Running() const { return !m_ended; }

    // Runs until End; then destroys the popup, enables the owner again and
    // makes it the active window. Returns at once without a popup window.
    void Run(HWND popup, HWND owner);

private:
    bool m_ended = true;
};
