// Helpers for configuration tests: ICF text as file bytes, and a
// configuration read from it.
#pragma once

#include "config/Configuration.h"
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
