// Turns the bytes of a setup text file (the configuration, a merge file, the
// skin's image table, the language files) into UTF-16 text. Authors write
// these files in any of:
//   UTF-16 little-endian with its byte-order mark FF FE,
//   UTF-16 big-endian with its byte-order mark FE FF,
//   UTF-8 with its byte-order mark EF BB BF,
//   UTF-8 without a mark, or UTF-16 little-endian without a mark.
// Without a mark, bytes that hold no NUL and form valid UTF-8 are UTF-8 (a
// UTF-16 file of these ASCII-keyed formats always has NUL bytes); anything
// else is read as little-endian UTF-16, as files without a mark always were.
// A UTF-16 file of odd size ignores its last byte; its code units pass
// through unchecked. A file marked as UTF-8 that is not valid UTF-8 is
// unreadable: it decodes to no text at all, which every reader refuses the
// way it refuses an empty file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TextFileEncoding
{
    Utf16LittleEndian,
    Utf16BigEndian,
    Utf8,
};

struct DecodedTextFile
{
    TextFileEncoding encoding = TextFileEncoding::Utf8;
    bool byteOrderMark = false;
    bool readable = true; // false: marked as UTF-8 but not valid UTF-8
    std::wstring text;    // without the byte-order mark
};

namespace TextFileDecoder
{
DecodedTextFile Decode(const std::uint8_t* data, std::size_t size);

// Why a file of these ASCII-keyed formats that gave no usable line is no
// text the setup reads: "marked as UTF-8 but not UTF-8", or "not UTF-8 or
// UTF-16" for bytes without a mark that are not UTF-8 and hold no NUL byte
// (a UTF-16 file of these formats always has some; such a file is mostly
// one saved in a Windows code page). "" for every other file: its text was
// read, it just held nothing usable.
std::wstring WhyNotText(const std::uint8_t* data, std::size_t size);

// Strict UTF-8 (no overlong forms, no encoded surrogates, nothing above
// U+10FFFF, no cut-off sequence) to UTF-16; false and the text cleared
// when the bytes are not UTF-8.
bool DecodeUtf8(const std::uint8_t* data, std::size_t size, std::wstring& text);
} // namespace TextFileDecoder
