// Applying the setup's command-line options to the configuration.
#include "config/Configuration.h"

#include "config/CommandLineReader.h"

#include <algorithm>

namespace
{
// Letters a SILENT value may hold.
const wchar_t kSilentLetters[] = L"1SGWLRPFCEIMT";
constexpr size_t kMaxPatchLength = 260;

bool Named(const std::wstring& name, const wchar_t* full, const wchar_t* shortName = nullptr)
{
    return name == full || (shortName && name == shortName);
}

// SILENT's letters, LOG's and DISABLE's words are read in any case.
bool IsSilentModeValue(const std::wstring& value)
{
    return Icf::UpperCase(value).find_first_not_of(kSilentLetters) == std::wstring::npos;
}

bool SameWord(const std::wstring& value, const wchar_t* word)
{
    return Icf::UpperCase(value) == word;
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

void CConfiguration::ReadMergeOption(const std::wstring& commandLine)
{
    CCommandLineReader reader(commandLine);
    std::wstring name;
    std::vector<std::wstring> values;
    while (reader.NextOption(name, values) >= 0)
    {
        if (name != L"MERGE" || values.empty())
            continue;
        if (FileExists(values[0]))
            m_commandLine.mergeFile = values[0];
        return;
    }
}

std::wstring CConfiguration::SilentModeOnCommandLine(const std::wstring& commandLine)
{
    CCommandLineReader reader(commandLine);
    std::wstring name;
    std::vector<std::wstring> values;
    std::wstring mode;
    while (reader.NextOption(name, values) >= 0)
    {
        if (Named(name, L"SILENT", L"S") && !values.empty() && IsSilentModeValue(values[0]))
            mode = Icf::UpperCase(values[0]);
    }
    return mode;
}

int CConfiguration::ApplyCommandLine(const std::wstring& commandLine)
{
    CCommandLineReader reader(commandLine);
    std::wstring name;
    std::vector<std::wstring> values;
    int applied = 0;
    while (reader.NextOption(name, values) >= 0)
    {
        if (ApplyOption(name, values))
            ++applied;
    }
    return applied;
}

bool CConfiguration::ApplyOption(const std::wstring& name, const std::vector<std::wstring>& values)
{
    const size_t count = values.size();
    if (Named(name, L"TARGET", L"T"))
    {
        if (count == 0)
        {
            m_general.targetFolder.clear();
            return true;
        }
        if (!IsValidFolderName(values[0]))
            return false;
        m_general.targetFolder = values[0];
        return true;
    }
    if (Named(name, L"SILENT", L"S") && count > 0)
    {
        if (!IsSilentModeValue(values[0]))
            return false;
        m_general.silentMode = Icf::UpperCase(values[0]);
        return true;
    }
    if (Named(name, L"LANG", L"L") && count > 0)
    {
        m_commandLine.languageOverride = Icf::ParseInteger(values[0]);
        return true;
    }
    if (Named(name, L"X"))
    {
        m_commandLine.xOptionGiven = true;
        return true;
    }
    if (Named(name, L"FORCEREPAIR"))
    {
        m_commandLine.forceRepair = true;
        return true;
    }
    if (Named(name, L"LOG") && count > 0 && (SameWord(values[0], L"OFF") || SameWord(values[0], L"ON")))
    {
        m_commandLine.loggingOff = SameWord(values[0], L"OFF");
        return true;
    }
    if (Named(name, L"MAINTENANCE", L"M"))
    {
        m_commandLine.maintenanceRequested = count == 0;
        return true;
    }
    if (Named(name, L"EXCLUDE", L"E") && count > 0)
    {
        for (const std::wstring& package : values)
            ExcludePackage(package);
        return true;
    }
    if (Named(name, L"UNPACK", L"U"))
    {
        m_commandLine.unpackRequested = true;
        m_commandLine.unpackFolder.clear();
        if (count == 0)
            return true;
        if (!IsValidFolderName(values[0]))
            return false;
        m_commandLine.unpackFolder = values[0];
        return true;
    }
    if (Named(name, L"DISABLE", L"D") && count > 0)
    {
        for (const std::wstring& what : values)
        {
            if (SameWord(what, L"AUTORUN"))
                m_commandLine.autostartDisabled = true;
            else if (SameWord(what, L"WEBUPDATE"))
                m_webUpdate.configured = false;
        }
        return true;
    }
    if (Named(name, L"MSI_CUSTOM_OPTIONS", L"O") && (count == 1 || count == 2))
    {
        CPackage* package = nullptr;
        if (count == 1)
            m_general.commonCustomOptions = values[0];
        else if (FindPackage(values[0], package))
            package->customOptions = values[1];
        return true;
    }
    if (Named(name, L"REINSTALLMODE", L"RM") && count == 1)
    {
        m_general.reinstallMode = values[0];
        return true;
    }
    if (Named(name, L"PATCH", L"P") && count > 0)
    {
        CPackage* package = nullptr;
        if (count == 1 && GetPackage(GetMainPackageIndex(), package))
            package->patches.push_back(values[0].substr(0, kMaxPatchLength));
        else if (count == 2 && FindPackage(values[0], package))
            package->patches.push_back(values[1].substr(0, kMaxPatchLength));
        return true;
    }
    return false;
}
