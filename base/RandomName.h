// Unpredictable parts of file and folder names. A name nobody can guess
// cannot be prepared in advance (a link planted under it, a file made first)
// in a folder that others may write.
#pragma once

#include "base/Platform.h"

#include <ntsecapi.h>

#include <string>

// `bytes` random bytes as lower-case hexadecimal digits; empty when the
// system's random source fails.
inline std::wstring RandomHexText(unsigned long bytes)
{
    unsigned char buffer[32] = {};
    if (bytes > sizeof buffer || !RtlGenRandom(buffer, bytes))
        return std::wstring();
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text;
    for (unsigned long i = 0; i < bytes; ++i)
    {
        text += digits[buffer[i] >> 4];
        text += digits[buffer[i] & 15];
    }
    return text;
}
