// Errors the Windows Installer reports while a package runs: the request the
// engine thread hands to the main window, and the text shown for it.
#pragma once

#include "base/Platform.h"
#include "base/UniqueHandle.h"

#include <functional>
#include <memory>
#include <string>

struct ErrorRequest
{
    int messageId = -1;
    std::wstring text;
    UINT style = 0; // message-box button and icon bits
    int result = 0;
    CUniqueHandle completed{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

// The identifier a Windows Installer error text starts with ("1: 1935 ...")
// and the text after it; -1 and the whole text when there is none.
void ParseInstallerError(const std::wstring& message, int& messageId, std::wstring& text);

// Fills "[2]", "[3]", ... of a text template with the numbered fields of an
// error record ("1: 1935 2: C:\file 3: 0x80070005").
std::wstring FillErrorTemplate(const std::wstring& textTemplate, const std::wstring& record);

// The identifier of an error that is answered "ignore" without being shown.
constexpr int kSilentInstallerError = 25015;

// Hands a request to the main window as a message parameter; the main
// window's side takes it back exactly once with TakeErrorRequest.
WPARAM PostableErrorRequest(const std::shared_ptr<ErrorRequest>& request);
std::shared_ptr<ErrorRequest> TakeErrorRequest(WPARAM wParam);

// The main window's answer to an installer error: the text from the
// language table (filled in) or the record as it is, shown by `showAlert`.
// Stores the result and wakes the engine thread. Returns the result.
int AnswerErrorRequest(ErrorRequest& request, const std::function<std::wstring(int messageId)>& lookupText,
                       const std::function<int(const std::wstring& text, UINT style)>& showAlert);

// Text identifiers of the question asked when a program package is overdue.
constexpr int kTextProgramTimedOut = 20289;
constexpr int kTextProgramWaitFailed = 20286;

// Puts `argument` in place of the first "%s" (or "%ls") of a text from the
// language table. Only that one placeholder is understood, so a text can
// never make the formatting read or write anything else.
std::wstring FormatWithArgument(const std::wstring& format, const std::wstring& argument);

// The main window's answer to ProgramOverdue: asks whether to go on (Yes and
// No) and returns the message to post to itself next: InstallFailed when the
// answer is No, ProgramDone otherwise (also when alerts are suppressed).
UINT AnswerProgramOverdue(WPARAM timedOut, const std::wstring& displayName,
                          const std::function<std::wstring(int textId)>& lookupText,
                          const std::function<int(const std::wstring& text, UINT style)>& showAlert);
