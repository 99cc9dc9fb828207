#include "config/CommandLineReader.h"

#include "app/Platform.h"
#include "config/IcfSyntax.h"

CCommandLineReader::CCommandLineReader(const std::wstring& commandLine) : m_text(Icf::UpperCase(commandLine)) {}

int CCommandLineReader::NextOption(std::wstring& name, std::vector<std::wstring>& values)
{
    name.clear();
    values.clear();
    if (m_ended)
        return kNoMoreOptions;
    const size_t slash = m_text.find(L'/', m_position);
    if (slash == std::wstring::npos)
    {
        m_ended = true;
        return kNoMoreOptions;
    }
    size_t at = slash + 1;
    while (at < m_text.size() && m_text[at] != L'=' && m_text[at] != L' ' && m_text[at] != L'\t')
        name += m_text[at++];
    m_position = at;
    if (at >= m_text.size() || m_text[at] != L'=')
        return 0;

    // A value must be quoted; anything else ends the reading.
    ++at;
    if (at >= m_text.size() || m_text[at] != L'"')
    {
        name.clear();
        m_ended = true;
        return kNoMoreOptions;
    }
    ++at;
    std::wstring value;
    const auto finishValue = [&] {
        if (!value.empty())
            values.push_back(value.substr(0, kMaxValueLength));
        value.clear();
    };
    for (;;)
    {
        if (at >= m_text.size())
        {
            // The closing quote is missing: the unfinished value is dropped.
            m_position = at;
            m_ended = true;
            return static_cast<int>(values.size());
        }
        const wchar_t c = m_text[at];
        if (c == L'\\' && at + 1 < m_text.size() && m_text[at + 1] == L'"')
        {
            value += L'"';
            at += 2;
        }
        else if (c == L'"')
        {
            finishValue();
            m_position = at + 1;
            return static_cast<int>(values.size());
        }
        else if (c == L';')
        {
            finishValue();
            ++at;
            if (values.size() == kMaxValues)
            {
                m_ended = true;
                return kTooManyValues;
            }
        }
        else
        {
            value += c;
            ++at;
        }
    }
}

bool IsValidFolderName(const std::wstring& folder)
{
    if (::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    return ::GetLastError() != ERROR_INVALID_NAME;
}
