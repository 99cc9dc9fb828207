/*
 * Loads INI text whole, from a file or from memory, and turns it into UTF-8 through IniTextAsUtf8.
 * Parse then splits it into sections of trimmed key/value pairs, which GetValue searches without
 * regard to case. The file also converts between UTF-8 and wide strings through the Windows
 * code-page functions.
 */
#include "launcher/LauncherPlatform.h"

#include "launcher/IniFile.h"
#include "launcher/IniText.h"

#include <cstdio>
#include <stdexcept>
#include <cstring>

namespace
{
// The carriage return counts as a blank, so the "\r" that Parse leaves at the end of a CRLF line
// is trimmed away.
const char kBlanks[] = " \t\r\n";

bool SameIgnoringCase(const std::string& a, const std::string& b) { return ::_stricmp(a.c_str(), b.c_str()) == 0; }
} // namespace

std::string TrimIni(const std::string& text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

CIniFile::CIniFile(const std::string& fileName)
{
    FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        throw std::runtime_error("Unable to open ini file.");
    m_loaded = true;
    std::string text;
    char buffer[4096];
    size_t got = 0;
    // fread returns 0 both at the end and on an error, so ferror tells them apart after the loop;
    // the file is closed before either throw.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        throw std::runtime_error("Reading ini file failed.");
    Parse(IniTextAsUtf8(text));
}

CIniFile CIniFile::FromText(const std::string& text)
{
    CIniFile ini;
    ini.m_loaded = true;
    ini.Parse(IniTextAsUtf8(text));
    return ini;
}

void CIniFile::Parse(const std::string& text)
{
    // Entries before the first header go to a section nobody can find.
    CIniSection unnamed;
    CIniSection* current = &unnamed;
    size_t start = 0;
    // The <= lets a last line without a newline be read. When the text ends in a newline, one
    // extra empty line is read and skipped.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = TrimIni(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[')
        {
            // A header without its closing bracket is ignored, and the entries after it still go
            // to the previous section.
            if (line.back() == ']')
            {
                m_sections.push_back({TrimIni(line.substr(1, line.size() - 2)), {}});
                // current is taken again after each push_back, which may move the stored sections.
                current = &m_sections.back();
            }
            continue;
        }
        // Split at the first "=", so "Open = setup.exe /a=1" gives key "Open" and value "setup.exe
        // /a=1"; a line without a key is skipped.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        current->entries.emplace_back(TrimIni(line.substr(0, equals)), TrimIni(line.substr(equals + 1)));
    }
}

std::string CIniFile::GetValue(const std::string& section, const std::string& key) const
{
    for (const CIniSection& candidate : m_sections)
    {
        // Sections repeated under one name are searched in file order.
        if (!SameIgnoringCase(candidate.name, section))
            continue;
        for (const auto& entry : candidate.entries)
            if (SameIgnoringCase(entry.first, key))
                return entry.second;
    }
    return std::string();
}

std::wstring Utf8ToWide(const std::string& text)
{
    // With length -1 the count includes the terminating null, which the copy through c_str() below
    // drops; any failure gives an empty string.
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (needed <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], needed) != needed)
        return std::wstring();
    return std::wstring(wide.c_str());
}

std::string WideToUtf8(const std::wstring& text)
{
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return std::string();
    std::string narrow(static_cast<size_t>(needed), '\0');
    if (::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &narrow[0], needed, nullptr, nullptr) != needed)
        return std::string();
    return std::string(narrow.c_str());
}
