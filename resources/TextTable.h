// Tables of numbered entries read from the skin's image table and the
// language files: a line that starts with a decimal number, white space,
// then the text (one leading double quote dropped; trailing blanks, tabs and
// double quotes dropped). Every other line is a comment. The first line of
// an ID wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace EntryLine
{
// False for a line that is not an entry or whose text ends up empty.
bool Parse(const std::wstring& line, long& id, std::wstring& text);
} // namespace EntryLine

class CTextTable
{
public:
    // Language files hold lines of up to 2047 characters, the image table
    // lines of up to 259.
    static constexpr std::size_t kLanguageLineLength = 2047;
    static constexpr std::size_t kSkinLineLength = 259;

    // Adds the entries of a text file's bytes (any encoding CIcfLineReader reads);
    // returns how many entries the table holds afterwards.
    std::size_t Parse(const std::uint8_t* data, std::size_t size, std::size_t maxLineLength);

    // Null when the ID is not in the table.
    const std::wstring* Find(long id) const;
    bool IsEmpty() const { return m_texts.empty(); }
    std::size_t Size() const { return m_texts.size(); }
    void Clear() { m_texts.clear(); }
    const std::map<long, std::wstring>& Entries() const { return m_texts; }

private:
    std::map<long, std::wstring> m_texts;
};
