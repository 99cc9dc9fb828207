/*
 * Parses "number, optional blanks, optional quote, text" lines into a map from number to text.
 * Parse runs EntryLine::Parse on each line the reader yields. An ID already present is not
 * replaced, whether it came from the same call or an earlier one.
 */
#include "resources/TextTable.h"

#include "config/IcfLineReader.h"

#include <climits>

namespace EntryLine
{
bool Parse(const std::wstring& line, long& id, std::wstring& text)
{
    size_t at = 0;
    long long number = 0;
    while (at < line.size() && line[at] >= L'0' && line[at] <= L'9')
    {
        // Clamped at LONG_MAX, so long digit runs cannot overflow the cast.
        number = std::min<long long>(number * 10 + (line[at] - L'0'), LONG_MAX);
        ++at;
    }
    if (at == 0)
        return false;
    // Blanks between number and text are optional: "12abc" gives 12 and "abc".
    while (at < line.size() && (line[at] == L' ' || line[at] == L'\t'))
        ++at;
    if (at < line.size() && line[at] == L'"')
        ++at;
    size_t end = line.size();
    // Trailing quotes go too, so `5 "Hello"` gives Hello.
    while (end > at && (line[end - 1] == L' ' || line[end - 1] == L'\t' || line[end - 1] == L'"'))
        --end;
    // `7 ""` or a bare number leaves no text and is no entry.
    if (end == at)
        return false;
    id = static_cast<long>(number);
    text = line.substr(at, end - at);
    return true;
}
} // namespace EntryLine

std::size_t CTextTable::Parse(const std::uint8_t* data, std::size_t size, std::size_t maxLineLength)
{
    CIcfLineReader reader(data, size, maxLineLength);
    std::wstring line;
    long id = 0;
    std::wstring text;
    while (reader.ReadLine(line))
    {
        if (EntryLine::Parse(line, id, text))
            m_texts.emplace(id, text); // the first line of an ID wins
    }
    return m_texts.size();
}

const std::wstring* CTextTable::Find(long id) const
{
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? nullptr : &it->second;
}
