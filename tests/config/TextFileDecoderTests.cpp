/*
 * Tests TextFileDecoder. It turns a text file's bytes into UTF-16 text and reports the encoding,
 * whether a byte order mark was present, and whether the bytes were readable. A table of cases
 * covers UTF-16 in both byte orders and UTF-8 with and without a mark. It also shows that bytes
 * marked as UTF-8 but invalid give no text, and what unmarked input that is not UTF-8 falls back
 * to. A second test walks the UTF-8 sequence-length boundaries through DecodeUtf8.
 */
#include "config/TextFileDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Bytes = std::string;

// One row: the input bytes, and the encoding, mark flag, readability and text the decoder must
// report for them.
struct DecodeCase
{
    const char* name;
    Bytes bytes;
    TextFileEncoding encoding;
    bool byteOrderMark;
    bool readable;
    std::wstring text;
};

const TextFileEncoding Le = TextFileEncoding::Utf16LittleEndian;
const TextFileEncoding Be = TextFileEncoding::Utf16BigEndian;
const TextFileEncoding U8 = TextFileEncoding::Utf8;

// "[A]\r\nä€😀" in each encoding: two-, three- and four-byte UTF-8
// sequences, the last one a surrogate pair in UTF-16.
const Bytes kUtf8Body("[A]\r\n\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
// Both UTF-16 bodies are built with an explicit length of 18 because they contain NUL bytes, which
// would end a plain literal early.
const Bytes kUtf16LeBody("[\0A\0]\0\r\0\n\0\xE4\0\xAC\x20\x3D\xD8\x00\xDE", 18);
const Bytes kUtf16BeBody("\0[\0A\0]\0\r\0\n\0\xE4\x20\xAC\xD8\x3D\xDE\x00", 18);
const std::wstring kBody = L"[A]\r\n\u00E4\u20AC\xD83D\xDE00";

// A mark decides the encoding; without one, valid UTF-8 holding no NUL reads as UTF-8 and anything
// else as UTF-16 LE, low byte first. For example, X and = form the unit 0x3D58, and an odd last
// byte is dropped.
const DecodeCase kCases[] = {
    {"empty file", Bytes(), U8, false, true, L""},
    {"UTF-16 LE with mark", Bytes("\xFF\xFE") + kUtf16LeBody, Le, true, true, kBody},
    {"UTF-16 LE mark only", Bytes("\xFF\xFE"), Le, true, true, L""},
    {"UTF-16 LE odd byte count ignores the last byte", Bytes("\xFF\xFE[\0A", 5), Le, true, true, L"["},
    {"UTF-16 LE unpaired surrogate passes through", Bytes("\xFF\xFE\x3D\xD8x\0", 6), Le, true, true, L"\xD83Dx"},
    {"UTF-16 LE without mark (has NUL bytes)", kUtf16LeBody, Le, false, true, kBody},
    {"UTF-16 LE without mark, odd byte count", Bytes("[\0A", 3), Le, false, true, L"["},
    {"UTF-16 BE with mark", Bytes("\xFE\xFF") + kUtf16BeBody, Be, true, true, kBody},
    {"UTF-16 BE odd byte count", Bytes("\xFE\xFF\0[\0", 5), Be, true, true, L"["},
    {"UTF-8 with mark", Bytes("\xEF\xBB\xBF") + kUtf8Body, U8, true, true, kBody},
    {"UTF-8 mark only", Bytes("\xEF\xBB\xBF"), U8, true, true, L""},
    {"UTF-8 without mark", kUtf8Body, U8, false, true, kBody},
    {"ASCII is UTF-8", Bytes("[GENERAL]\nX=1"), U8, false, true, L"[GENERAL]\nX=1"},
    {"a second mark after UTF-8's is text", Bytes("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), U8, true, true, L"\uFEFFa"},
    {"highest code point", Bytes("\xEF\xBB\xBF\xF4\x8F\xBF\xBF"), U8, true, true, L"\xDBFF\xDFFF"},
    // Marked as UTF-8 but not UTF-8: unreadable, no text at all.
    {"UTF-8 stray continuation byte", Bytes("\xEF\xBB\xBF" "a\x80"), U8, true, false, L""},
    {"UTF-8 cut-off sequence at the end", Bytes("\xEF\xBB\xBF" "a\xE2\x82"), U8, true, false, L""},
    {"UTF-8 lead byte without continuation", Bytes("\xEF\xBB\xBF\xC3" "a"), U8, true, false, L""},
    {"UTF-8 overlong two bytes", Bytes("\xEF\xBB\xBF\xC0\xAF"), U8, true, false, L""},
    {"UTF-8 overlong three bytes", Bytes("\xEF\xBB\xBF\xE0\x80\xAF"), U8, true, false, L""},
    {"UTF-8 overlong four bytes", Bytes("\xEF\xBB\xBF\xF0\x80\x80\xAF"), U8, true, false, L""},
    {"UTF-8 encoded surrogate", Bytes("\xEF\xBB\xBF\xED\xA0\xBD"), U8, true, false, L""},
    {"UTF-8 above U+10FFFF", Bytes("\xEF\xBB\xBF\xF4\x90\x80\x80"), U8, true, false, L""},
    {"UTF-8 byte F5", Bytes("\xEF\xBB\xBF\xF5\x80\x80\x80"), U8, true, false, L""},
    {"UTF-8 byte FF", Bytes("\xEF\xBB\xBF" "a\xFF"), U8, true, false, L""},
    // Without a mark, what is not UTF-8 (a Latin-1 file, a UTF-8 file with a
    // NUL) is read as UTF-16 LE, as files without a mark always were.
    {"Latin-1 without mark", Bytes("a\xE4\n\0", 4), Le, false, true, L"\xE461\x000A"},
    {"Latin-1 odd byte count", Bytes("X=\xE4"), Le, false, true, L"\x3D58"},
    {"UTF-8 with a NUL byte", Bytes("ab\0c", 4), Le, false, true, L"\x6261\x6300"},
    {"a lone FF", Bytes("\xFF"), Le, false, true, L""},
    {"a lone EF BB", Bytes("\xEF\xBB"), Le, false, true, L"\xBBEF"},
};
} // namespace

TEST(TextFileDecoder, Table)
{
    for (const DecodeCase& c : kCases)
    {
        // Decode takes a pointer and a length, so the string's bytes are passed as unsigned bytes.
        const DecodedTextFile decoded =
            TextFileDecoder::Decode(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
        EXPECT_EQ(decoded.byteOrderMark, c.byteOrderMark) << c.name;
        EXPECT_EQ(decoded.readable, c.readable) << c.name;
        EXPECT_EQ(decoded.text, c.text) << c.name;
    }
}

TEST(TextFileDecoder, NoDataIsAnEmptyFile)
{
    // A null pointer with a non-zero length is read as an empty, readable file.
    const DecodedTextFile decoded = TextFileDecoder::Decode(nullptr, 7);
    EXPECT_TRUE(decoded.readable);
    EXPECT_TRUE(decoded.text.empty());
}

TEST(TextFileDecoder, EveryCodePointRoundTripsThroughUtf8)
{
    // The boundaries of each sequence length, either side of the surrogates.
    const char32_t points[] = {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    for (char32_t point : points)
    {
        Bytes utf8;
        // Encodes by hand: one byte below 0x80, two below 0x800, three below 0x10000, four
        // otherwise, with the lead byte marking the length.
        if (point < 0x80)
            utf8 += static_cast<char>(point);
        else if (point < 0x800)
            utf8 += {static_cast<char>(0xC0 | (point >> 6)), static_cast<char>(0x80 | (point & 0x3F))};
        else if (point < 0x10000)
            utf8 += {static_cast<char>(0xE0 | (point >> 12)), static_cast<char>(0x80 | ((point >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (point & 0x3F))};
        else
            utf8 += {static_cast<char>(0xF0 | (point >> 18)), static_cast<char>(0x80 | ((point >> 12) & 0x3F)),
                     static_cast<char>(0x80 | ((point >> 6) & 0x3F)), static_cast<char>(0x80 | (point & 0x3F))};
        std::wstring expected;
        // Above 0xFFFF the expected text is a surrogate pair made from the 20 bits above 0x10000,
        // high ten bits first; 0x10000 gives D800 DC00, and 0x10FFFF gives DBFF DFFF.
        if (point < 0x10000)
            expected += static_cast<wchar_t>(point);
        else
            expected += {static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10)),
                         static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF))};
        std::wstring text;
        // DecodeUtf8 returns whether the bytes were valid and writes the decoded text into text.
        EXPECT_TRUE(TextFileDecoder::DecodeUtf8(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(), text))
            << static_cast<unsigned long>(point);
        EXPECT_EQ(text, expected) << static_cast<unsigned long>(point);
    }
}
