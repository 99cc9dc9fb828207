// Acting on a modal window from inside its own nested message loop: a timer
// of the test's thread waits for a visible window of a class, runs the action
// once, and destroys the window if the action did not end it in time, so a
// faulty dialog fails the test instead of hanging it.
#pragma once

#include "base/Platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ModalDriver
{
struct State
{
    std::wstring className;
    std::function<void(HWND)> action;
    UINT_PTR timer = 0;
    HWND acted = nullptr;
    DWORD since = 0;
};

inline State& Current()
{
    static State state;
    return state;
}

inline void Stop()
{
    State& state = Current();
    if (state.timer)
        ::KillTimer(nullptr, state.timer);
    state.timer = 0;
}

inline void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    State& state = Current();
    if (!state.acted)
    {
        HWND window = ::FindWindowW(state.className.c_str(), nullptr);
        if (!window || !::IsWindowVisible(window))
        {
            if (::GetTickCount() - state.since > 10000)
            {
                ADD_FAILURE() << "no window of the class appeared";
                Stop();
            }
            return;
        }
        state.acted = window;
        state.since = ::GetTickCount();
        state.action(window);
        return;
    }
    if (!::IsWindow(state.acted))
    {
        Stop();
        return;
    }
    if (::GetTickCount() - state.since > 10000)
    {
        ADD_FAILURE() << "the window did not close after the action";
        ::DestroyWindow(state.acted);
        Stop();
    }
}
} // namespace ModalDriver

// Runs `action` on the next visible window of `className` once it appears.
inline void WhenWindowShows(const std::wstring& className, std::function<void(HWND)> action)
{
    ModalDriver::Stop();
    ModalDriver::State& state = ModalDriver::Current();
    state.className = className;
    state.action = std::move(action);
    state.acted = nullptr;
    state.since = ::GetTickCount();
    state.timer = ::SetTimer(nullptr, 0, 50, &ModalDriver::Tick);
}
