// Helpers for driving controls with messages: running the thread's message
// queue (posted notifications, timers) and a window that records what it is
// sent or posted.
#pragma once

#include "window/Window.h"

#include <vector>

// Dispatches every message waiting for this thread.
inline void PumpMessages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Dispatches messages for `milliseconds`, timers included.
inline void PumpFor(DWORD milliseconds)
{
    const ULONGLONG end = ::GetTickCount64() + milliseconds;
    while (::GetTickCount64() < end)
    {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpMessages();
    }
}

// A hidden top-level window that keeps the messages it is interested in.
class CMessageRecorder : public CWindow
{
public:
    struct Message
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    explicit CMessageRecorder(std::vector<UINT> interesting) : m_interesting(std::move(interesting))
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &CWindow::RoutingProc;
        windowClass.hInstance = Ui::Instance();
        windowClass.lpszClassName = L"ControlTestRecorder";
        ::RegisterClassExW(&windowClass);
        ::CreateWindowExW(0, L"ControlTestRecorder", L"recorder", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                          Ui::Instance(), this);
    }
    ~CMessageRecorder() override
    {
        if (m_hwnd)
            ::DestroyWindow(m_hwnd);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        for (UINT interesting : m_interesting)
            if (message == interesting)
                messages.push_back(Message{message, wParam, lParam});
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }

    // The recorded messages of one kind, oldest first.
    std::vector<Message> Of(UINT kind) const
    {
        std::vector<Message> found;
        for (const Message& message : messages)
            if (message.message == kind)
                found.push_back(message);
        return found;
    }

    std::vector<Message> messages;

private:
    std::vector<UINT> m_interesting;
};

// Moves the real pointer off the test windows: its moves would change the
// looks the tests drive with sent messages.
inline void KeepPointerAway() { ::SetCursorPos(1200, 1000); }

inline LPARAM PointParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
