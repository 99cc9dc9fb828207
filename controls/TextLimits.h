// The longest label, link or tooltip text the controls keep; longer texts
// are cut there.
#pragma once

#include <string>

namespace TextLimits
{
constexpr size_t kMaxControlText = 2047;

inline std::wstring Bounded(const std::wstring& text) { return text.substr(0, kMaxControlText); }
} // namespace TextLimits
