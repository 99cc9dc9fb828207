// Version texts of autorun.inf and the Windows Installer ("2.1.14").
#pragma once

#include <string>

struct VersionNumber
{
    int major = -1;
    int minor = -1;
    int build = -1;
    int revision = -1;
};

// Splits at ".": major, minor, build, and all after the third "." the
// revision; each field read like atoi (no digits: 0); missing fields -1.
VersionNumber ParseVersion(const std::wstring& text);
// 1 when a is newer, -1 when older, 0 when equal, -2 when either has no
// major component.
int CompareVersions(const std::wstring& a, const std::wstring& b);
