/*
 * Splits version texts into four clamped numbers and compares them component by component, the
 * first difference deciding.
 */
#include "config/VersionNumber.h"

#include <limits>

VersionNumber ParseVersionNumber(const std::wstring& text)
{
    VersionNumber version{};
    size_t component = 0;
    std::uint64_t value = 0;
    for (wchar_t c : text)
    {
        if (c >= L'0' && c <= L'9')
        {
            value = value * 10 + static_cast<std::uint64_t>(c - L'0');
            // Clamping keeps huge components ordered: "99999999999" becomes 4294967295 instead of
            // wrapping.
            if (value > std::numeric_limits<std::uint32_t>::max())
                value = std::numeric_limits<std::uint32_t>::max();
            continue;
        }
        version[component] = static_cast<std::uint32_t>(value);
        value = 0;
        // In "1.2.3.4.5", the fourth separator returns at once, dropping the rest.
        if (++component == version.size())
            return version;
    }
    version[component] = static_cast<std::uint32_t>(value);
    return version;
}

int CompareVersionNumbers(const std::wstring& a, const std::wstring& b)
{
    const VersionNumber first = ParseVersionNumber(a);
    const VersionNumber second = ParseVersionNumber(b);
    for (size_t i = 0; i < first.size(); ++i)
    {
        // a = "1.2" and b = "1.10" differ at index 1, where 10 > 2, so the result is 1.
        if (second[i] != first[i])
            return second[i] > first[i] ? 1 : -1;
    }
    return 0;
}
