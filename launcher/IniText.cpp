/*
 * Turns the raw bytes of an INI file into UTF-8 text. UTF-16 in either byte order is recoded: with
 * a byte order mark, or, when little-endian, recognised by a zero second byte. Any other text
 * passes through with a UTF-8 byte order mark removed and is cut at the first 0x1A byte; 8-bit
 * text that is not UTF-8 is not converted.
 */
#include "launcher/IniText.h"

namespace
{
bool StartsWith(const std::string& bytes, const char* mark, size_t length)
{
    return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

void AppendUtf8(char32_t codePoint, std::string& text)
{
    // One to four bytes by range: U+00E9 gives 0xC3 0xA9.
    if (codePoint < 0x80)
        text += static_cast<char>(codePoint);
    else if (codePoint < 0x800)
    {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else
    {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string Utf16ToUtf8(const std::string& bytes, size_t start, bool bigEndian)
{
    const auto unitAt = [&](size_t at) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? (first << 8) | second : first | (second << 8);
    };
    std::string text;
    text.reserve(bytes.size());
    // An odd last byte is dropped.
    for (size_t at = start; at + 1 < bytes.size(); at += 2)
    {
        char32_t unit = unitAt(at);
        // A high surrogate followed by a low one forms one code point, so D83D DE00 gives U+1F600;
        // an unpaired surrogate becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size())
        {
            const char32_t next = unitAt(at + 2);
            if (next >= 0xDC00 && next <= 0xDFFF)
            {
                AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), text);
                at += 2;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            unit = 0xFFFD;
        AppendUtf8(unit, text);
    }
    return text;
}
} // namespace

std::string IniTextAsUtf8(const std::string& bytes)
{
    if (StartsWith(bytes, "\xFF\xFE", 2))
        return Utf16ToUtf8(bytes, 2, false);
    if (StartsWith(bytes, "\xFE\xFF", 2))
        return Utf16ToUtf8(bytes, 2, true);
    // Without a mark, a nonzero byte followed by a zero is read as little-endian UTF-16, as "[" is
    // stored 5B 00.
    if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0')
        return Utf16ToUtf8(bytes, 0, false);
    const size_t start = StartsWith(bytes, "\xEF\xBB\xBF", 3) ? 3 : 0;
    // The cut at 0x1A applies only to this 8-bit branch.
    const size_t end = bytes.find('\x1A', start);
    return bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
