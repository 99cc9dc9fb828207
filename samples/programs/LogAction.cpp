// The sample's custom-action program: appends one line, its own file name
// and its arguments, to a log, so a run's actions can be seen in order. The
// log is %VARDA_ACTION_LOG%, or VardaActions.log in the temporary folder.
// With %VARDA_ACTION_DELAY_MS% set it then waits that long, so that a run
// can be watched (or cancelled) between its steps.
// Copied under several names (PreInstall.exe, PostInstall.exe, ...).
#include "base/Platform.h"
#include "samples/programs/ReportFolder.h"

#include <cwchar>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
    ReportStartFolder();
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring name(self);
    name = name.substr(name.find_last_of(L'\\') + 1);
    std::wstring line = name + L" " + (commandLine ? commandLine : L"") + L"\r\n";

    wchar_t log[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(L"VARDA_ACTION_LOG", log, MAX_PATH))
    {
        ::GetTempPathW(MAX_PATH, log);
        ::wcsncat(log, L"VardaActions.log", MAX_PATH - ::wcslen(log) - 1);
    }
    // Several programs may append at once: open for appending, retry briefly.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 50 && file == INVALID_HANDLE_VALUE; ++attempt)
    {
        file = ::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            ::Sleep(20);
    }
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0], bytes, nullptr, nullptr);
    DWORD written = 0;
    ::WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    ::CloseHandle(file);
    wchar_t delay[16] = {};
    if (::GetEnvironmentVariableW(L"VARDA_ACTION_DELAY_MS", delay, 16))
        ::Sleep(static_cast<DWORD>(std::wcstoul(delay, nullptr, 10)));
    return 0;
}
