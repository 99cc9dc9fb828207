// The console a setup run reports to when it has text for an administrator
// (unpack-only mode, the usage text): the output the caller gave it (a
// script's redirection, a console), else the console of the caller's
// window, else one of its own, given up again at the end.
#pragma once

#include "base/Platform.h"
#include "base/TextEncoding.h"

#include <string>

class CConsoleOutput
{
public:
    CConsoleOutput()
    {
        m_output = StandardHandle(STD_OUTPUT_HANDLE);
        m_input = StandardHandle(STD_INPUT_HANDLE);
        if (m_output)
            return;
        if (::AttachConsole(ATTACH_PARENT_PROCESS))
            m_console = Console::Parents;
        else if (::AllocConsole())
            m_console = Console::Own;
        if (m_console != Console::None)
        {
            m_output = StandardHandle(STD_OUTPUT_HANDLE);
            m_input = StandardHandle(STD_INPUT_HANDLE);
        }
    }
    ~CConsoleOutput()
    {
        if (m_console != Console::None)
            ::FreeConsole();
    }
    CConsoleOutput(const CConsoleOutput&) = delete;
    CConsoleOutput& operator=(const CConsoleOutput&) = delete;

    bool HasOutput() const { return m_output != nullptr; }
    // A console window, where a line can be rewritten in place; not a file
    // or a pipe.
    bool IsConsole() const
    {
        DWORD mode = 0;
        return m_output && ::GetConsoleMode(m_output, &mode);
    }
    // A console opened for this run alone: it closes with the run, so text
    // meant to be read waits for a key there.
    bool IsOwnConsole() const { return m_console == Console::Own; }

    // UTF-16 to a console; UTF-8 to a file or a pipe.
    void Write(const std::wstring& text) const
    {
        if (!m_output || text.empty())
            return;
        DWORD written = 0;
        if (::WriteConsoleW(m_output, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr))
            return;
        const std::string utf8 = ToUtf8(text);
        ::WriteFile(m_output, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }

    // One key from a console; from redirected input one byte, or its end.
    void WaitForKey() const
    {
        if (!m_input)
            return;
        wchar_t key = 0;
        DWORD read = 0;
        if (!::ReadConsoleW(m_input, &key, 1, &read, nullptr))
            ::ReadFile(m_input, &key, 1, &read, nullptr);
    }

private:
    enum class Console
    {
        None,    // the caller's output, or none at all
        Parents, // attached to the caller's console
        Own,     // allocated for this run
    };

    static HANDLE StandardHandle(DWORD which)
    {
        const HANDLE handle = ::GetStdHandle(which);
        return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }

    HANDLE m_output = nullptr;
    HANDLE m_input = nullptr;
    Console m_console = Console::None;
};
