/*
 * Turns dotted version text into four integer fields and compares two versions field by field,
 * major first. ReadField reads a field with strtol, so its leading digits count and the rest of
 * the field is ignored: "14b" reads as 14, and "" or "x" reads as 0. Empty text leaves every field
 * at -1, which CompareVersions reports as -2.
 */
#include "launcher/LauncherPlatform.h"

#include "launcher/Versions.h"

#include "launcher/IniFile.h"

#include <climits>
#include <cstdlib>

namespace
{
int ReadField(const std::wstring& field)
{
    const long value = std::strtol(WideToUtf8(field).c_str(), nullptr, 10);
    // Values outside int's range are clamped to INT_MAX or INT_MIN.
    return static_cast<int>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
}
} // namespace

VersionNumber ParseVersion(const std::wstring& text)
{
    VersionNumber version;
    if (text.empty())
        return version;
    int* const components[4] = {&version.major, &version.minor, &version.build, &version.revision};
    size_t start = 0;
    for (int i = 0; i < 4; ++i)
    {
        // The fourth field takes the rest of the text: "1.2.3.4.5" gives revision 4, because
        // strtol stops at the next dot.
        const size_t dot = i < 3 ? text.find(L'.', start) : std::wstring::npos;
        *components[i] = ReadField(text.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start));
        if (dot == std::wstring::npos)
            break;
        start = dot + 1;
    }
    return version;
}

int CompareVersions(const std::wstring& a, const std::wstring& b)
{
    const VersionNumber first = ParseVersion(a);
    const VersionNumber second = ParseVersion(b);
    if (first.major < 0 || second.major < 0)
        return -2;
    const int left[4] = {first.major, first.minor, first.build, first.revision};
    const int right[4] = {second.major, second.minor, second.build, second.revision};
    // Missing fields are -1, so "2.1" against "2.1.0" gives -1 at the build field.
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i])
            return left[i] > right[i] ? 1 : -1;
    return 0;
}
