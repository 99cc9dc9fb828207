// Reads the setup's UTF-16 text files held in memory line by line (the ICF
// files, the image table, the language files): little-endian code units, LF
// or CR line ends (the code unit after a CR is skipped as the LF of a CR LF
// pair), empty lines skipped, a limited number of characters a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CIcfLineReader
{
public:
    // The first two bytes (the byte-order mark) are skipped unread. ICF files
    // hold at most 259 characters a line.
    CIcfLineReader(const std::uint8_t* data, std::size_t size, std::size_t maxLineLength = 259);

    // The next non-empty line; false at the end of the data. A longer line
    // is split after the maximum and its rest read as the next line.
    bool ReadLine(std::wstring& line);
    // The next ReadLine returns the line just read again.
    void UnreadLine();

private:
    bool AtEnd() const { return m_position + 1 >= m_size; }
    wchar_t Next();

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_maxLineLength;
    std::size_t m_position = 2; // in bytes
    std::size_t m_lineStart = 2;
};
