// Reads the setup's text files held in memory line by line (the ICF files,
// the image table, the language files), in any encoding TextFileDecoder
// knows: LF or CR line ends (the character after a CR is skipped as the LF
// of a CR LF pair), empty lines skipped, a limited number of characters a
// line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CIcfLineReader
{
public:
    // The bytes are decoded at once (a byte-order mark is not part of the
    // text); a file that cannot be decoded reads as an empty one. ICF files
    // hold at most 259 characters a line.
    CIcfLineReader(const std::uint8_t* data, std::size_t size, std::size_t maxLineLength = 259);

    // The next non-empty line; false at the end of the data. A longer line
    // is split after the maximum and its rest read as the next line.
    bool ReadLine(std::wstring& line);
    // The next ReadLine returns the line just read again.
    void UnreadLine();
    // The number (from 1) of the file's line that the last ReadLine
    // returned, counted as an editor counts them: empty lines included, the
    // rest of a cut line on its line; 0 before the first.
    std::size_t LineNumber() const { return m_lineNumber; }

private:
    bool AtEnd() const { return m_position >= m_text.size(); }

    std::wstring m_text;
    std::size_t m_maxLineLength;
    std::size_t m_position = 0; // in characters
    std::size_t m_lineStart = 0;
    std::size_t m_lineEnds = 0;        // line ends passed so far
    std::size_t m_lineEndsAtStart = 0; // m_lineEnds at m_lineStart
    std::size_t m_lineNumber = 0;
};
