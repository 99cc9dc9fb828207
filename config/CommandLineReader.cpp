/*
 * Reads the setup's command line one option at a time, writes options back in a form that reader
 * takes in again, and hides secret property values for the log. NextOption resumes at m_position,
 * skips to the next "/", and takes the name up to "=" or a blank. It then gathers ";"-separated
 * values, quoted or unquoted, and leaves m_position just past what it consumed. m_ended stops all
 * later calls once no "/" is left, ten values are exceeded or a quoted value never closes.
 * LoggedCommandLineOption masks the last value of /MSI_CUSTOM_OPTIONS or /O through
 * MaskSecretProperties, then writes the option with WriteCommandLineOption.
 */
#include "config/CommandLineReader.h"

#include "base/Platform.h"
#include "config/IcfSyntax.h"


namespace
{
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
} // namespace

CCommandLineReader::CCommandLineReader(const std::wstring& commandLine) : m_text(commandLine) {}

// A quote straight after the backslash followed by a non-blank is an escaped quote. For example
// `"C:\Apps\" /SILENT` closes, while `"a\"b"` keeps the quote.
bool CCommandLineReader::ClosesAfterBackslash(size_t quote) const
{
    size_t at = quote + 1;
    if (at >= m_text.size())
        return true;
    if (!IsBlank(m_text[at]))
        return false;
    while (at < m_text.size() && IsBlank(m_text[at]))
        ++at;
    return at >= m_text.size() || m_text[at] == L'/';
}

int CCommandLineReader::NextOption(std::wstring& name, std::vector<std::wstring>& values)
{
    name.clear();
    values.clear();
    if (m_ended)
        return kNoMoreOptions;
    // Any text before this slash, including stray words between options, is passed over here.
    const size_t slash = m_text.find(L'/', m_position);
    if (slash == std::wstring::npos)
    {
        m_ended = true;
        return kNoMoreOptions;
    }
    size_t at = slash + 1;
    while (at < m_text.size() && m_text[at] != L'=' && !IsBlank(m_text[at]))
        ++at;
    // "/silent=1" gives "SILENT"; a name directly followed by "=" or a blank can be empty.
    name = Icf::UpperCase(m_text.substr(slash + 1, at - slash - 1));
    m_position = at;
    // An option without "=" has no values; the next call searches on from the blank.
    if (at >= m_text.size() || m_text[at] != L'=')
        return 0;

    ++at;
    const bool quoted = at < m_text.size() && m_text[at] == L'"';
    if (quoted)
        ++at;
    std::wstring value;
    // Empty pieces such as the middle of "a;;b" are never stored, so "a;;b" yields two values.
    const auto finishValue = [&] {
        if (!value.empty())
            values.push_back(value.substr(0, kMaxValueLength));
        value.clear();
    };
    for (;;)
    {
        if (at >= m_text.size())
        {
            // An unquoted value ends here; a quoted one lacks its closing
            // quote and is dropped.
            if (!quoted)
                finishValue();
            m_position = at;
            m_ended = quoted;
            return static_cast<int>(values.size());
        }
        const wchar_t c = m_text[at];
        if (!quoted && IsBlank(c))
        {
            finishValue();
            m_position = at;
            return static_cast<int>(values.size());
        }
        // Inside quotes, \" becomes a literal quote, so `"say \"hi\""` gives: say "hi".
        if (quoted && c == L'\\' && at + 1 < m_text.size() && m_text[at + 1] == L'"')
        {
            if (ClosesAfterBackslash(at + 1))
            {
                // A folder's trailing backslash before the closing quote.
                value += L'\\';
                finishValue();
                // Skips the backslash and the closing quote.
                m_position = at + 2;
                return static_cast<int>(values.size());
            }
            value += L'"';
            at += 2;
        }
        else if (quoted && c == L'"')
        {
            finishValue();
            m_position = at + 1;
            return static_cast<int>(values.size());
        }
        else if (c == L';')
        {
            finishValue();
            ++at;
            // The check runs after each separator: "1;…;10;" fails at the tenth ";" even with
            // nothing after it.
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

std::wstring WriteCommandLineOption(const std::wstring& name, const std::vector<std::wstring>& values)
{
    std::wstring option = L"/" + name;
    if (values.empty())
        return option;
    option += L"=\"";
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            option += L';';
        for (const wchar_t c : values[i])
        {
            // Only quotes are escaped; a backslash is written as is, so a trailing one before the
            // closing quote relies on ClosesAfterBackslash.
            if (c == L'"')
                option += L'\\';
            option += c;
        }
    }
    // A last value ending in a backslash closes with \" followed by a blank
    // and the next option, or by the end: the reader takes it for the
    // backslash of a folder name.
    return option + L'"';
}

std::wstring MaskSecretProperties(const std::wstring& properties)
{
    static const wchar_t* const kSecretWords[] = {L"PASSWORD", L"KEY", L"SECRET", L"TOKEN"};
    std::wstring masked;
    size_t i = 0;
    while (i < properties.size())
    {
        if (IsBlank(properties[i]))
        {
            masked += properties[i++];
            continue;
        }
        const size_t nameStart = i;
        while (i < properties.size() && !IsBlank(properties[i]) && properties[i] != L'=')
            ++i;
        const std::wstring name = properties.substr(nameStart, i - nameStart);
        masked += name;
        // A word without "=" is copied whole, with no value to mask.
        if (i >= properties.size() || properties[i] != L'=')
            continue;
        masked += properties[i++];
        // The value: quoted (a doubled quote stands for one), or to the next blank.
        const size_t valueStart = i;
        if (i < properties.size() && properties[i] == L'"')
        {
            // A doubled quote stays inside the value; an unclosed quote runs the value to the end
            // of the text.
            for (++i; i < properties.size(); ++i)
            {
                if (properties[i] != L'"')
                    continue;
                if (i + 1 < properties.size() && properties[i + 1] == L'"')
                    ++i;
                else
                {
                    ++i;
                    break;
                }
            }
        }
        else
            while (i < properties.size() && !IsBlank(properties[i]))
                ++i;
        // The test is a substring match: "APIKEY=abc" and "MONKEY=x" are both masked to "***".
        const std::wstring upper = Icf::UpperCase(name);
        bool secret = false;
        for (const wchar_t* word : kSecretWords)
            secret = secret || upper.find(word) != std::wstring::npos;
        masked += secret ? L"***" : properties.substr(valueStart, i - valueStart);
    }
    return masked;
}

std::wstring LoggedCommandLineOption(const std::wstring& name, std::vector<std::wstring> values)
{
    // Only the last value is masked, since the property list is expected there.
    if ((name == L"MSI_CUSTOM_OPTIONS" || name == L"O") && !values.empty())
        values.back() = MaskSecretProperties(values.back());
    return WriteCommandLineOption(name, values);
}

bool IsValidFolderName(const std::wstring& folder)
{
    if (::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    // Only a name the system rejects as malformed fails; missing or inaccessible paths pass.
    return ::GetLastError() != ERROR_INVALID_NAME;
}
