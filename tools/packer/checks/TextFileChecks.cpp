/*
 * Decodes a text file as the setup's decoder does and turns what would be misread into findings.
 * These are an undecodable file marked as UTF-8, bytes without a mark taken for UTF-16
 * little-endian, and lines longer than the reader's limit. ReadsAsWritten repeats the first two
 * tests without findings, so callers can skip content the setup would misread.
 */
#include "tools/packer/checks/TextFileChecks.h"

#include "config/TextFileDecoder.h"

#include <algorithm>

namespace
{
// The line (from 1) and column of the first byte that is not UTF-8.
void FirstBadByte(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t& line, std::size_t& offset)
{
    line = 1;
    std::size_t lineStart = from;
    std::wstring text;
    for (std::size_t at = from; at < bytes.size(); ++at)
    {
        if (bytes[at] == '\n')
        {
            // A line that decodes holds no bad byte.
            if (!TextFileDecoder::DecodeUtf8(bytes.data() + lineStart, at - lineStart, text))
                break;
            ++line;
            lineStart = at + 1;
        }
    }
    offset = lineStart;
}
} // namespace

std::vector<Finding> CheckTextFile(const std::vector<std::uint8_t>& bytes, std::size_t maxLineLength,
                                   const std::string& file)
{
    std::vector<Finding> findings;
    const DecodedTextFile decoded = TextFileDecoder::Decode(bytes.data(), bytes.size());
    if (!decoded.readable)
    {
        std::size_t line = 0;
        std::size_t offset = 0;
        FirstBadByte(bytes, 3, line, offset);
        findings.push_back(Finding{Severity::Error, file, line,
                                   "starts with the UTF-8 byte-order mark but is not UTF-8 (from byte " +
                                       std::to_string(offset) +
                                       " on), so the setup reads it as empty: save it as UTF-8"});
        return findings;
    }
    if (!decoded.byteOrderMark && decoded.encoding == TextFileEncoding::Utf16LittleEndian)
    {
        // UTF-16 of ASCII characters holds a NUL byte in each character's high half, while 8-bit
        // text such as Windows-1252 has none. That tells a harmless missing mark apart from
        // misread bytes.
        const bool hasNul = std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end();
        if (hasNul)
            findings.push_back(Finding{Severity::Warning, file, 0,
                                       "is UTF-16 without a byte-order mark; the setup takes it for UTF-16 "
                                       "little-endian: save it with its byte-order mark, or as UTF-8"});
        else
        {
            std::size_t line = 0;
            std::size_t offset = 0;
            FirstBadByte(bytes, 0, line, offset);
            findings.push_back(Finding{Severity::Error, file, line,
                                       "is neither UTF-8 nor UTF-16 with a byte-order mark (perhaps a Windows code "
                                       "page), and the setup would read it as UTF-16 nonsense: save it as UTF-8"});
        }
        return findings;
    }
    std::size_t line = 1;
    std::size_t length = 0;
    const std::wstring& text = decoded.text;
    // The loop runs on to at == size so the last line, with no line end after it, is measured too.
    // CR, LF and CR LF each end exactly one line, so "ab\r\ncd" is two lines of 2. Lengths count
    // wchar_t units.
    for (std::size_t at = 0; at <= text.size(); ++at)
    {
        const bool end = at == text.size() || text[at] == L'\n' || text[at] == L'\r';
        if (!end)
        {
            ++length;
            continue;
        }
        if (length > maxLineLength)
            findings.push_back(Finding{Severity::Error, file, line,
                                       "the line has " + std::to_string(length) + " characters; the setup reads " +
                                           std::to_string(maxLineLength) +
                                           " and takes the rest for a line of its own: shorten it"});
        length = 0;
        if (at < text.size())
        {
            if (text[at] == L'\r' && at + 1 < text.size() && text[at + 1] == L'\n')
                ++at;
            ++line;
        }
    }
    return findings;
}

bool ReadsAsWritten(const std::vector<std::uint8_t>& bytes)
{
    const DecodedTextFile decoded = TextFileDecoder::Decode(bytes.data(), bytes.size());
    if (!decoded.readable)
        return false;
    // These are the same cases CheckTextFile reports as errors: undecodable bytes, or UTF-16
    // without a mark guessed for bytes that hold no NUL.
    return decoded.byteOrderMark || decoded.encoding != TextFileEncoding::Utf16LittleEndian ||
           std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end();
}
