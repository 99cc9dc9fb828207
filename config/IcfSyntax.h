// The ICF format's line-level rules: section headers, key lines and the value
// forms. Pure functions over text, shared by the reader and the writer.
#pragma once

#include "base/Platform.h"

#include <string>
#include <vector>

namespace Icf
{
// Section kinds, numbered as stored.
enum class SectionKind
{
    None = 0,
    General = 1,
    Autostart = 2,
    Teaser = 3,
    Package = 4,
    Variant = 5,
    BlockingProduct = 6,
    RequiredProduct = 7,
    WebUpdate = 8,
    Internal = 9,
    Custom = 10,
};

struct SectionHeader
{
    SectionKind kind = SectionKind::None;
    long first = 0;  // package number; for VARIANT the package's
    long second = 0; // VARIANT: the variant number
};

// Lines hold at most this many characters.
constexpr size_t kMaxLineLength = 259;
// Text values hold at most this many characters.
constexpr size_t kMaxTextLength = 2047;
// A GUID with its braces.
constexpr size_t kMaxGuidLength = 38;

std::wstring SectionName(SectionKind kind);

bool IsComment(const std::wstring& line);
// True for a line that starts with "[" and names one of the known sections.
bool ParseSectionHeader(const std::wstring& line, SectionHeader& header);
// Splits "key=value": the key upper-cased, the value kept exactly. False
// without "=" or with an empty value.
bool SplitKeyValue(const std::wstring& line, std::wstring& key, std::wstring& value);

// Locale-aware upper-casing.
std::wstring UpperCase(std::wstring text);

// Value forms.
long ParseInteger(const std::wstring& value); // like atol
bool ParseFlag(const std::wstring& value);    // "1" sets
// "PKG" (exact case) followed by a number; false for anything else.
bool ParsePackageReference(const std::wstring& item, long& number);
std::vector<long> ParsePackageList(const std::wstring& value);
std::vector<long> ParseNumberList(const std::wstring& value);
std::wstring NormalizeGuid(const std::wstring& value);
std::wstring LimitText(const std::wstring& value);
COLORREF ParseColour(const std::wstring& value);
std::wstring FormatColour(COLORREF colour);

// Operating systems of a name list, as a bit set (bit n for TargetOs n).
enum TargetOs : unsigned
{
    Win2000 = 1,
    WinXP = 2,
    WinVista = 3,
    Win7 = 4,
};
unsigned ParseOsList(const std::wstring& value);
std::wstring FormatOsList(unsigned systems);

std::wstring FormatPackageList(const std::vector<long>& positions);
std::wstring FormatNumberList(const std::vector<long>& numbers);

// A Windows Installer logging switch such as "/L*v" as (attributes, mode).
struct LogMode
{
    DWORD attributes = 0;
    DWORD mode = 0;
};
LogMode ParseLogMode(const std::wstring& value);
} // namespace Icf
