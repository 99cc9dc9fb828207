// Helpers for configuration tests: ICF text as file bytes, and a
// configuration read from it.
#pragma once

#include "base/TextEncoding.h"
#include "config/Configuration.h"
#include "config/TextFileDecoder.h"
#include "payload/PayloadExtractor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// UTF-16LE bytes with a byte-order mark; "\n" becomes "\r\n" when asked.
inline std::vector<std::uint8_t> IcfBytes(const std::wstring& text, bool crlf = false)
{
    std::wstring converted;
    for (wchar_t c : text)
    {
        if (c == L'\n' && crlf)
            converted += L'\r';
        converted += c;
    }
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    for (wchar_t c : converted)
    {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

// The text as a file in the given encoding, with or without its byte-order
// mark; "\n" stays as it is.
inline std::vector<std::uint8_t> EncodedText(const std::wstring& text, TextFileEncoding encoding, bool byteOrderMark)
{
    std::vector<std::uint8_t> bytes;
    if (encoding == TextFileEncoding::Utf8)
    {
        if (byteOrderMark)
            bytes = {0xEF, 0xBB, 0xBF};
        const std::string utf8 = ToUtf8(text);
        bytes.insert(bytes.end(), utf8.begin(), utf8.end());
        return bytes;
    }
    const bool bigEndian = encoding == TextFileEncoding::Utf16BigEndian;
    if (byteOrderMark)
        bytes = bigEndian ? std::vector<std::uint8_t>{0xFE, 0xFF} : std::vector<std::uint8_t>{0xFF, 0xFE};
    for (wchar_t c : text)
    {
        const auto low = static_cast<std::uint8_t>(c & 0xFF);
        const auto high = static_cast<std::uint8_t>(c >> 8);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

// Every form a setup text file may take, named for test messages.
struct TextFileForm
{
    const char* name;
    TextFileEncoding encoding;
    bool byteOrderMark;
};
inline const TextFileForm kTextFileForms[] = {
    {"UTF-16 LE with mark", TextFileEncoding::Utf16LittleEndian, true},
    {"UTF-16 LE without mark", TextFileEncoding::Utf16LittleEndian, false},
    {"UTF-16 BE with mark", TextFileEncoding::Utf16BigEndian, true},
    {"UTF-8 with mark", TextFileEncoding::Utf8, true},
    {"UTF-8 without mark", TextFileEncoding::Utf8, false},
};

// An extractor without payload and a configuration bound to it.
struct ReadConfig
{
    explicit ReadConfig(const std::wstring& text, bool crlf = false) : config(extractor)
    {
        usable = config.ReadConfiguration(IcfBytes(text, crlf));
    }
    CPackage* Package(size_t index) const
    {
        CPackage* package = nullptr;
        return config.GetPackage(index, package) ? package : nullptr;
    }

    CPayloadExtractor extractor;
    CConfiguration config;
    bool usable = false; // what reading answered
};
