// A general INI-style reader for autorun.inf: sections of key/value pairs,
// read completely when constructed, looked up case-insensitively. The file
// may be 8-bit or UTF-16 text (IniTextAsUtf8); strings are UTF-8 bytes,
// values are converted from UTF-8 by the caller.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct CIniSection
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
};

class CIniFile
{
public:
    // Reads the whole file; throws std::runtime_error when it cannot be
    // opened ("Unable to open ini file.") or read ("Reading ini file failed.").
    explicit CIniFile(const std::string& fileName);
    // Parses a file's bytes already in memory (the same encodings and grammar).
    static CIniFile FromText(const std::string& text);

    bool IsLoaded() const { return m_loaded; }
    // The first entry's value of the first section that has the key; "" when none.
    std::string GetValue(const std::string& section, const std::string& key) const;

private:
    CIniFile() = default;
    void Parse(const std::string& text);

    std::vector<CIniSection> m_sections;
    bool m_loaded = false;
};

std::string TrimIni(const std::string& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
