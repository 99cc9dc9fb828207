// Collects what the package engine posts to its main window.
#pragma once

#include "base/AppMessages.h"
#include "engine/InstallerError.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

struct EngineOutcome
{
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::vector<WPARAM> positions; // ProgressPosition values in order
    std::vector<WPARAM> ranges;    // ProgressReset values in order
    std::vector<std::wstring> errors;
    DWORD elapsedMs = 0;
};

// Pumps `window`'s messages until one of `results` arrives. Installer errors
// are answered with `answer`, as the main window would after its alert.
inline bool WaitForResult(HWND window, std::initializer_list<UINT> results, DWORD timeoutMs, EngineOutcome& outcome,
                          int answer = IDOK)
{
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (::GetTickCount() - start < timeoutMs)
    {
        while (::PeekMessageW(&msg, window, 0, 0, PM_REMOVE))
        {
            if (msg.message == AppMessage::InstallerError)
            {
                auto request = TakeErrorRequest(msg.wParam);
                outcome.errors.push_back(request->text);
                AnswerErrorRequest(*request, nullptr, [answer](const std::wstring&, UINT) { return answer; });
            }
            else if (msg.message == AppMessage::ProgressPosition)
                outcome.positions.push_back(msg.wParam);
            else if (msg.message == AppMessage::ProgressReset)
                outcome.ranges.push_back(msg.wParam);
            else if (std::find(results.begin(), results.end(), msg.message) != results.end())
            {
                outcome.message = msg.message;
                outcome.wParam = msg.wParam;
                outcome.lParam = msg.lParam;
                outcome.elapsedMs = ::GetTickCount() - start;
                return true;
            }
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE);
    }
    return false;
}

inline std::wstring TestProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}
