// Shared by the sample's programs: with %VARDA_FOLDER_LOG% set, a program
// appends one line to that file, its own path and the folder it was started
// in ("C:\...\PreInstall.exe|C:\..."), so that a test can see where the
// setup starts it. Without the variable it does nothing.
#pragma once

#include "base/Platform.h"

#include <string>

inline void ReportStartFolder()
{
    wchar_t log[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(L"VARDA_FOLDER_LOG", log, MAX_PATH))
        return;
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t folder[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, folder);
    const std::wstring line = std::wstring(self) + L"|" + folder + L"\r\n";
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                            nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0], bytes, nullptr, nullptr);
    // Programs of one run may append at once: retry briefly.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        HANDLE file = ::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        if (file != INVALID_HANDLE_VALUE)
        {
            DWORD written = 0;
            ::WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
            ::CloseHandle(file);
            return;
        }
        ::Sleep(20);
    }
}
