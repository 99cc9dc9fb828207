/*
 * Decode looks for a byte-order mark first (UTF-8, then UTF-16 of either order) and otherwise
 * chooses between UTF-8 and little-endian UTF-16 by a NUL scan and a strict UTF-8 attempt.
 * DecodeUtf8 walks the bytes with NextCodePoint and writes each code point through AppendUtf16,
 * clearing the output at the first bad sequence. WhyNotText reruns Decode and reads its encoding
 * and flags to name the reason.
 */
#include "config/TextFileDecoder.h"

#include <algorithm>
#include <initializer_list>

namespace
{
// Continuation bytes have the form 10xxxxxx, that is 0x80 to 0xBF.
bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The code point of the sequence starting at data[at] and its length; false
// when the bytes there are no well-formed UTF-8 sequence.
bool NextCodePoint(const std::uint8_t* data, std::size_t size, std::size_t at, char32_t& codePoint,
                   std::size_t& length)
{
    const std::uint8_t lead = data[at];
    if (lead < 0x80)
    {
        codePoint = lead;
        length = 1;
        return true;
    }
    // The allowed range of the second byte narrows for E0, ED, F0 and F4:
    // that is what keeps out overlong forms, surrogates and values above
    // U+10FFFF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0 and C1 would start only overlong two-byte forms, so they fall to the final else together
    // with F5 to FF and stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        codePoint = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return false;
    // The length check comes before any later byte is read. Example: E0 80 80 fails because 0x80
    // is below 0xA0, and ED A0 80 (a surrogate) fails because 0xA0 is above 0x9F.
    if (size - at < length || data[at + 1] < low || data[at + 1] > high)
        return false;
    for (std::size_t i = 1; i < length; ++i)
    {
        if (!IsContinuation(data[at + i]))
            return false;
        // E2 82 AC: 2, then (2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        codePoint = (codePoint << 6) | (data[at + i] & 0x3F);
    }
    return true;
}

void AppendUtf16(char32_t codePoint, std::wstring& text)
{
    if (codePoint < 0x10000)
    {
        text += static_cast<wchar_t>(codePoint);
        return;
    }
    // U+1F600 gives 0xF600, then 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    codePoint -= 0x10000;
    text += static_cast<wchar_t>(0xD800 + (codePoint >> 10));
    text += static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
}

std::wstring DecodeUtf16(const std::uint8_t* data, std::size_t size, bool bigEndian)
{
    std::wstring text;
    text.reserve(size / 2);
    // The bound at + 1 < size drops a trailing odd byte.
    for (std::size_t at = 0; at + 1 < size; at += 2)
    {
        const unsigned first = data[at];
        const unsigned second = data[at + 1];
        // Little-endian "41 00" and big-endian "00 41" both give 0x0041.
        text += static_cast<wchar_t>(bigEndian ? (first << 8) | second : first | (second << 8));
    }
    return text;
}

bool StartsWith(const std::uint8_t* data, std::size_t size, std::initializer_list<std::uint8_t> mark)
{
    return size >= mark.size() && std::equal(mark.begin(), mark.end(), data);
}
} // namespace

namespace TextFileDecoder
{
bool DecodeUtf8(const std::uint8_t* data, std::size_t size, std::wstring& text)
{
    text.clear();
    text.reserve(size);
    std::size_t at = 0;
    while (at < size)
    {
        char32_t codePoint = 0;
        std::size_t length = 0;
        if (!NextCodePoint(data, size, at, codePoint, length))
        {
            text.clear();
            return false;
        }
        AppendUtf16(codePoint, text);
        at += length;
    }
    return true;
}

DecodedTextFile Decode(const std::uint8_t* data, std::size_t size)
{
    DecodedTextFile decoded;
    if (!data)
        size = 0;
    if (StartsWith(data, size, {0xEF, 0xBB, 0xBF}))
    {
        decoded.encoding = TextFileEncoding::Utf8;
        decoded.byteOrderMark = true;
        // The three mark bytes are skipped. Readable is the only flag that can turn false, and
        // only on this path.
        decoded.readable = DecodeUtf8(data + 3, size - 3, decoded.text);
        return decoded;
    }
    if (StartsWith(data, size, {0xFF, 0xFE}) || StartsWith(data, size, {0xFE, 0xFF}))
    {
        // Both marks have the same length, so the first byte alone tells the order.
        const bool bigEndian = data[0] == 0xFE;
        decoded.encoding = bigEndian ? TextFileEncoding::Utf16BigEndian : TextFileEncoding::Utf16LittleEndian;
        decoded.byteOrderMark = true;
        decoded.text = DecodeUtf16(data + 2, size - 2, bigEndian);
        return decoded;
    }
    const bool hasNul = std::find(data, data + size, std::uint8_t{0}) != data + size;
    // Bytes that contain a NUL or fail strict UTF-8 fall through to UTF-16 and still count as
    // readable.
    if (!hasNul && DecodeUtf8(data, size, decoded.text))
    {
        decoded.encoding = TextFileEncoding::Utf8;
        return decoded;
    }
    decoded.encoding = TextFileEncoding::Utf16LittleEndian;
    decoded.text = DecodeUtf16(data, size, false);
    return decoded;
}

std::wstring WhyNotText(const std::uint8_t* data, std::size_t size)
{
    if (!data || size == 0)
        return std::wstring();
    const DecodedTextFile decoded = Decode(data, size);
    if (!decoded.readable)
        return L"marked as UTF-8 but not UTF-8";
    const bool hasNul = std::find(data, data + size, std::uint8_t{0}) != data + size;
    // Only bytes without a mark and without a NUL that failed UTF-8 reach little-endian here.
    if (!decoded.byteOrderMark && decoded.encoding == TextFileEncoding::Utf16LittleEndian && !hasNul)
        return L"not UTF-8 or UTF-16";
    return std::wstring();
}
} // namespace TextFileDecoder
