// Version texts: at most four unsigned decimal components; any non-digit
// ends a component ("1.2", "1-2" and "1 2" are the same), a component without
// digits is 0, missing components are 0, text after the fourth is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using VersionNumber = std::array<std::uint32_t, 4>;

VersionNumber ParseVersionNumber(const std::wstring& text);

// The sign of (b - a): 1 when b is higher, -1 when a is higher, 0 when equal.
int CompareVersionNumbers(const std::wstring& a, const std::wstring& b);
