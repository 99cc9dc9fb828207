#include "config/IcfLineReader.h"


CIcfLineReader::CIcfLineReader(const std::uint8_t* data, std::size_t size, std::size_t maxLineLength)
    : m_data(data), m_size(size), m_maxLineLength(maxLineLength)
{
}

wchar_t CIcfLineReader::Next()
{
    const wchar_t unit = static_cast<wchar_t>(m_data[m_position] | (m_data[m_position + 1] << 8));
    m_position += 2;
    return unit;
}

bool CIcfLineReader::ReadLine(std::wstring& line)
{
    for (;;)
    {
        line.clear();
        if (AtEnd())
            return false;
        m_lineStart = m_position;
        while (!AtEnd() && line.size() < m_maxLineLength)
        {
            const wchar_t unit = Next();
            if (unit == L'\n')
                break;
            if (unit == L'\r')
            {
                if (!AtEnd())
                    m_position += 2;
                break;
            }
            line += unit;
        }
        if (!line.empty())
            return true;
    }
}

void CIcfLineReader::UnreadLine()
{
    m_position = m_lineStart;
}
