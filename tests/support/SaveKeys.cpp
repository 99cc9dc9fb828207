// save_keys: saves registry keys, each with all its subkeys, to files in
// Wine's text form (RegSaveKey). Arguments: pairs of a key (HKLM\... or
// HKCU\...) and a file. Robustness runs take these snapshots before and
// after every case: saving is done by the registry itself in one step, a
// small part of the time an export through reg.exe takes for the machine's
// software key.
#include "base/Platform.h"

#include <cstdio>
#include <cwchar>

namespace
{
HKEY RootOf(const wchar_t*& path)
{
    if (::_wcsnicmp(path, L"HKLM\\", 5) == 0)
    {
        path += 5;
        return HKEY_LOCAL_MACHINE;
    }
    if (::_wcsnicmp(path, L"HKCU\\", 5) == 0)
    {
        path += 5;
        return HKEY_CURRENT_USER;
    }
    return nullptr;
}

// Saving a key asks for the backup privilege, present but not enabled.
void EnableBackupPrivilege()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token))
        return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (::LookupPrivilegeValueW(nullptr, L"SeBackupPrivilege", &privileges.Privileges[0].Luid))
        ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    ::CloseHandle(token);
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3 || argc % 2 == 0)
    {
        std::fputs("usage: save_keys <key> <file> [<key> <file>...]\n", stderr);
        return 2;
    }
    EnableBackupPrivilege();
    int failed = 0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const wchar_t* path = argv[i];
        const HKEY root = RootOf(path);
        HKEY key = nullptr;
        LONG result = root ? ::RegOpenKeyExW(root, path, 0, KEY_READ, &key) : ERROR_INVALID_PARAMETER;
        if (result == ERROR_SUCCESS)
        {
            ::DeleteFileW(argv[i + 1]); // RegSaveKey makes a new file only
            result = ::RegSaveKeyW(key, argv[i + 1], nullptr);
            ::RegCloseKey(key);
        }
        if (result != ERROR_SUCCESS)
        {
            std::fprintf(stderr, "save_keys: %ls: error %ld\n", argv[i], result);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
