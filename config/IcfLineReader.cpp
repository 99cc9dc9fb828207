/*
 * Decodes the whole buffer once and walks it by character position. It returns only non-empty
 * lines, cut at the maximum length, and counts line ends so each returned line gets its editor
 * line number. UnreadLine rewinds position and count to the start of the last line.
 */
#include "config/IcfLineReader.h"

#include "config/TextFileDecoder.h"

CIcfLineReader::CIcfLineReader(const std::uint8_t* data, std::size_t size, std::size_t maxLineLength)
    : m_text(TextFileDecoder::Decode(data, size).text), m_maxLineLength(maxLineLength)
{
}

bool CIcfLineReader::ReadLine(std::wstring& line)
{
    for (;;)
    {
        line.clear();
        if (AtEnd())
            return false;
        m_lineStart = m_position;
        m_lineEndsAtStart = m_lineEnds;
        // A cut line leaves the position on its rest with the line-end count unchanged, so the
        // next piece reports the same number.
        while (!AtEnd() && line.size() < m_maxLineLength)
        {
            const wchar_t unit = m_text[m_position++];
            if (unit == L'\n')
            {
                ++m_lineEnds;
                break;
            }
            if (unit == L'\r')
            {
                ++m_lineEnds;
                if (!AtEnd())
                    ++m_position;
                break;
            }
            line += unit;
        }
        // Empty lines loop again, but their line ends were counted, so later numbers include them.
        if (!line.empty())
        {
            m_lineNumber = m_lineEndsAtStart + 1;
            return true;
        }
    }
}

void CIcfLineReader::UnreadLine()
{
    m_position = m_lineStart;
    m_lineEnds = m_lineEndsAtStart;
}
