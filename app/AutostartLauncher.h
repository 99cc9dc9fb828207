// The Windows side of starting the programs at the end of an install: reads
// what ChooseAutostartWay needs (the setup's elevation, the desktop shell
// and its token) and starts a program the way chosen. The reading calls are
// virtual so that a test can stand in for the machine.
#pragma once

#include "app/AutostartWay.h"
#include "base/Platform.h"
#include "base/UniqueHandle.h"

#include <string>

class CAutostartLauncher
{
public:
    CAutostartLauncher() = default;
    virtual ~CAutostartLauncher() = default;
    CAutostartLauncher(const CAutostartLauncher&) = delete;
    CAutostartLauncher& operator=(const CAutostartLauncher&) = delete;

    // Reads the facts; a copy of the shell's token is kept for Start.
    AutostartFacts ReadFacts();
    // The call that failed while the facts were read, with its error, or "".
    const std::wstring& Failure() const { return m_failure; }

    // Starts `program` in `folder` (`arguments` may be empty). False with
    // Windows' error code when it did not start.
    bool Start(AutostartWay way, const std::wstring& program, const std::wstring& arguments,
               const std::wstring& folder, DWORD& error);

protected:
    virtual bool IsSetupElevated();
    virtual bool RightsKeptApart();
    virtual HWND ShellWindow();
    // True when the token is elevated or its elevation cannot be read.
    virtual bool IsElevated(HANDLE token);

private:
    AutostartFacts Failed(const AutostartFacts& facts, const wchar_t* call);
    bool StartWithShellToken(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder,
                             DWORD& error);

    CUniqueHandle m_shellToken;
    std::wstring m_failure;
};
