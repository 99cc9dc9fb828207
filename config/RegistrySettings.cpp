// The few facts about an installation that outlive the run, kept in the
// registry under the maker's key, and the other places of the system the
// setup writes to.
#include "config/Configuration.h"

#include "base/RegistryKey.h"

#include <vector>

namespace
{
const wchar_t kLanguageValue[] = L"LangID";
const wchar_t kBackwardsCompatibleValue[] = L"BackwardsCompatibleToVersion";
const wchar_t kTargetFolderValue[] = L"TargetFolder";
const wchar_t kEnvironmentKey[] = L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
const wchar_t kRunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Value sizes, in characters with the terminator.
constexpr size_t kBackwardsCompatibleSize = 50;
// With the terminator counted, a target folder keeps at most 259 characters and a backwards
// compatible version at most 49 (see Limit).
constexpr size_t kTargetFolderSize = 260;
constexpr size_t kEnvironmentSize = 3000;
// The whole run-once command, after quoting and arguments are joined, is cut to this many
// characters.
constexpr size_t kRunOnceCommandLength = 2999;

// The byte count covers the terminator: "abc" is written as (3 + 1) * 2 = 8 bytes.
bool SetString(HKEY key, const wchar_t* name, const std::wstring& text)
{
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Reads a string value that fits `capacity` characters with its terminator.
bool QueryString(HKEY key, const wchar_t* name, size_t capacity, std::wstring& text)
{
    // The buffer holds one element more than the API is offered, and that element stays L'\0', so
    // the text ends even when the stored value lacks its terminator. A value longer than the
    // capacity fails the query and gives false, leaving text unchanged.
    std::vector<wchar_t> buffer(capacity + 1, L'\0');
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(capacity * sizeof(wchar_t));
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    text.assign(buffer.data());
    return true;
}

// False also when the key cannot be opened or queried, so callers delete only keys seen to have
// neither sub-keys nor values.
bool IsEmptyKey(HKEY parent, const wchar_t* name)
{
    CRegistryKey key;
    if (!key.Open(parent, name, KEY_QUERY_VALUE))
        return false;
    DWORD subKeys = 0;
    DWORD values = 0;
    return ::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           subKeys == 0 && values == 0;
}

std::wstring Limit(const std::wstring& text, size_t capacity)
{
    // With capacity 50, a 60-character text gives its first 49 characters, leaving room for the
    // terminator.
    return text.size() < capacity ? text : text.substr(0, capacity - 1);
}

bool NeedsQuotes(const std::wstring& path)
{
    // An empty path fails the search first, so front() is not reached. A path that already starts
    // with a quote is left as it is.
    return path.find_first_of(L" \t") != std::wstring::npos && path.front() != L'"';
}
} // namespace

std::wstring CConfiguration::ProductKeyPath(const std::wstring& productCode) const
{
    // Manufacturer "M" and code "{P}" give SOFTWARE\M\Installer\{P}; every caller opens it under
    // HKEY_LOCAL_MACHINE.
    return L"SOFTWARE\\" + m_general.manufacturer + L"\\Installer\\" + productCode;
}

namespace
{
bool WriteProductString(const std::wstring& keyPath, const wchar_t* name, const std::wstring& text, size_t capacity)
{
    CRegistryKey key;
    // An empty text returns false before the key is created, so nothing is written. A longer text
    // is cut by Limit to the value's capacity.
    return !text.empty() && key.Create(HKEY_LOCAL_MACHINE, keyPath, KEY_ALL_ACCESS) &&
           SetString(key.Get(), name, Limit(text, capacity));
}

bool ReadProductString(const std::wstring& keyPath, const wchar_t* name, size_t capacity, std::wstring& text)
{
    CRegistryKey key;
    // Opens read-only. A missing key or value gives false and leaves text as it was.
    return key.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_QUERY_VALUE) && QueryString(key.Get(), name, capacity, text);
}

bool DeleteProductValue(const std::wstring& keyPath, const wchar_t* name)
{
    CRegistryKey key;
    // False when either the key or the value is missing.
    return key.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_SET_VALUE) && ::RegDeleteValueW(key.Get(), name) == ERROR_SUCCESS;
}
} // namespace

bool CConfiguration::WriteLanguage(const std::wstring& productCode, DWORD language) const
{
    CRegistryKey key;
    // Unlike the string writers, this writes whatever number it gets, creating the key when
    // needed; the value is a four-byte REG_DWORD.
    return key.Create(HKEY_LOCAL_MACHINE, ProductKeyPath(productCode), KEY_ALL_ACCESS) &&
           ::RegSetValueExW(key.Get(), kLanguageValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language),
                            sizeof language) == ERROR_SUCCESS;
}

long CConfiguration::ReadLanguage(const std::wstring& productCode) const
{
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, ProductKeyPath(productCode), KEY_QUERY_VALUE))
        return -1;
    DWORD language = 0;
    DWORD type = 0;
    DWORD bytes = sizeof language;
    // -1 stands for a missing key, a missing value, or a value that is not a REG_DWORD.
    if (::RegQueryValueExW(key.Get(), kLanguageValue, nullptr, &type, reinterpret_cast<BYTE*>(&language), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return -1;
    return static_cast<long>(language);
}

bool CConfiguration::DeleteLanguage(const std::wstring& productCode) const
{
    return DeleteProductValue(ProductKeyPath(productCode), kLanguageValue);
}

bool CConfiguration::WriteBackwardsCompatibleVersion(const std::wstring& productCode, const std::wstring& version) const
{
    return WriteProductString(ProductKeyPath(productCode), kBackwardsCompatibleValue, version, kBackwardsCompatibleSize);
}

bool CConfiguration::ReadBackwardsCompatibleVersion(const std::wstring& productCode, std::wstring& version) const
{
    return ReadProductString(ProductKeyPath(productCode), kBackwardsCompatibleValue, kBackwardsCompatibleSize, version);
}

bool CConfiguration::DeleteBackwardsCompatibleVersion(const std::wstring& productCode) const
{
    return DeleteProductValue(ProductKeyPath(productCode), kBackwardsCompatibleValue);
}

bool CConfiguration::WriteTargetFolder(const std::wstring& productCode, const std::wstring& folder) const
{
    return WriteProductString(ProductKeyPath(productCode), kTargetFolderValue, folder, kTargetFolderSize);
}

bool CConfiguration::ReadTargetFolder(const std::wstring& productCode, std::wstring& folder) const
{
    return ReadProductString(ProductKeyPath(productCode), kTargetFolderValue, kTargetFolderSize, folder);
}

bool CConfiguration::DeleteProductKey(const std::wstring& productCode) const
{
    // Results are ignored, since a product may lack either value.
    DeleteBackwardsCompatibleVersion(productCode);
    DeleteLanguage(productCode);

    const std::wstring makerPath = L"SOFTWARE\\" + m_general.manufacturer;
    CRegistryKey installerKey;
    if (!installerKey.Open(HKEY_LOCAL_MACHINE, makerPath + L"\\Installer", KEY_ALL_ACCESS))
        return false;
    ::RegDeleteKeyW(installerKey.Get(), productCode.c_str());
    // The result of the delete is ignored: once the Installer key has opened, the function returns
    // true. Its handle is closed before the parents are examined.
    installerKey.Reset();

    // Emptied parents go too. A key that still holds values is the maker's
    // own data and stays, like one with other sub-keys.
    CRegistryKey makerKey;
    if (makerKey.Open(HKEY_LOCAL_MACHINE, makerPath, KEY_ALL_ACCESS) && IsEmptyKey(makerKey.Get(), L"Installer"))
    {
        ::RegDeleteKeyW(makerKey.Get(), L"Installer");
        // Closed before SOFTWARE is opened, so that the maker's key can be tested and deleted from
        // there.
        makerKey.Reset();
        CRegistryKey software;
        if (software.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE", KEY_ALL_ACCESS) &&
            IsEmptyKey(software.Get(), m_general.manufacturer.c_str()))
            ::RegDeleteKeyW(software.Get(), m_general.manufacturer.c_str());
    }
    return true;
}

void CConfiguration::RefreshPath()
{
    CRegistryKey key;
    std::wstring path;
    // Accepts REG_EXPAND_SZ, the type the system Path usually has. The capacity passed is 3000 / 2
    // = 1500 characters.
    if (!key.Open(HKEY_LOCAL_MACHINE, kEnvironmentKey, KEY_QUERY_VALUE) ||
        !QueryString(key.Get(), L"Path", kEnvironmentSize / sizeof(wchar_t), path))
        return;
    // Only this process's PATH changes, so programs it starts later find directories added to the
    // system Path during the run.
    std::vector<wchar_t> expanded(kEnvironmentSize, L'\0');
    const DWORD length = ::ExpandEnvironmentStringsW(path.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
    // The returned length counts the terminator. A value above the buffer size means the expansion
    // did not fit, and 0 means failure; either way the process PATH stays as it was.
    if (length == 0 || length > expanded.size())
        return;
    ::SetEnvironmentVariableW(L"PATH", expanded.data());
}

bool CConfiguration::RegisterRunOnce(const std::wstring& programPath, const std::wstring& arguments)
{
    if (programPath.empty())
        return false;
    const size_t slash = programPath.find_last_of(L'\\');
    // "C:\Program Files\App\run.exe" gives the value name "run.exe". A path without a backslash
    // gives an empty name, and a null name writes the key's default value.
    const std::wstring valueName = slash == std::wstring::npos ? std::wstring() : programPath.substr(slash + 1);
    // A path with blanks is quoted, so that the system cannot take a prefix
    // of it ("C:\Program") for the program to start.
    std::wstring command = NeedsQuotes(programPath) ? L"\"" + programPath + L"\"" : programPath;
    // Example: that path with the arguments "/resume" becomes "\"C:\Program Files\App\run.exe\"
    // /resume".
    if (!arguments.empty())
        command += L" " + arguments;
    // The cut counts the quotes and the arguments, so it may fall inside either.
    if (command.size() > kRunOnceCommandLength)
        command.resize(kRunOnceCommandLength);
    CRegistryKey key;
    // Under HKEY_CURRENT_USER RunOnce, the command runs once at this user's next logon, and the
    // system then removes the value.
    return key.Create(HKEY_CURRENT_USER, kRunOnceKey, KEY_SET_VALUE) &&
           SetString(key.Get(), valueName.empty() ? nullptr : valueName.c_str(), command);
}
