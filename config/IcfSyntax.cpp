/*
 * Parses and formats ICF line forms. Headers are matched against a name table after a trailing
 * number, and an optional "-number", are cut off. Key lines split at the first "=". Values are
 * read as integers, package or number lists, colours, OS bit sets or a logging switch. The Format
 * functions produce forms the matching Parse functions accept, and only the constant tables are
 * shared.
 */
#include "config/IcfSyntax.h"

#include <algorithm>
#include <climits>

namespace Icf
{
namespace
{
struct SectionEntry
{
    SectionKind kind;
    const wchar_t* name;
};
// Names are compared exactly and case-sensitively once the number is cut; SectionName returns the
// first entry of a kind.
const SectionEntry kSections[] = {
    {SectionKind::General, L"GENERAL"},
    {SectionKind::Autostart, L"AUTOSTART"},
    {SectionKind::Teaser, L"TEASER"},
    {SectionKind::Package, L"PKG"},
    {SectionKind::Variant, L"VARIANT"},
    {SectionKind::BlockingProduct, L"BLOCKING PRODUCT"},
    {SectionKind::RequiredProduct, L"REQUIRED PRODUCT"},
    {SectionKind::WebUpdate, L"WEB UPDATE"},
    {SectionKind::Internal, L"_INTERNAL"},
    {SectionKind::Custom, L"CUSTOM"},
};

struct OsEntry
{
    TargetOs os;
    const wchar_t* name;
};
// Table order is the order FormatOsList writes in. Each bit is 1 shifted by the enum value, so
// WinXP is 0x4.
const OsEntry kSystems[] = {
    {Win2000, L"WIN2000"},
    {WinXP, L"WINXP"},
    {WinVista, L"WINVISTA"},
    {Win7, L"WIN7"},
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

void TrimTrailingBlanks(std::wstring& text)
{
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
}

std::wstring TrimLeadingBlanks(const std::wstring& text)
{
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    return text.substr(start);
}

// Cuts a trailing run of digits from `name` and reads it (0 when none).
long CutTrailingNumber(std::wstring& name)
{
    size_t start = name.size();
    while (start > 0 && IsDigit(name[start - 1]))
        --start;
    const long number = ParseInteger(name.substr(start));
    name.erase(start);
    // Blanks between the name and its number are dropped, so "PKG 3" leaves "PKG" and returns 3.
    TrimTrailingBlanks(name);
    return number;
}

// Always returns at least one item. An empty value gives one empty item, "a,,b" gives three, and
// blanks stay in the items.
std::vector<std::wstring> SplitItems(const std::wstring& value)
{
    std::vector<std::wstring> items;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = value.find(L',', start);
        items.push_back(value.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (comma == std::wstring::npos)
            return items;
        start = comma + 1;
    }
}

DWORD ClampByte(long component) { return static_cast<DWORD>(std::clamp(component, 0L, 255L)); }
} // namespace

std::wstring SectionName(SectionKind kind)
{
    for (const SectionEntry& entry : kSections)
        if (entry.kind == kind)
            return entry.name;
    return std::wstring();
}

bool IsComment(const std::wstring& line)
{
    // Only "//" at the very first character counts, so a leading blank makes the line no comment.
    return line.size() >= 2 && line[0] == L'/' && line[1] == L'/';
}

// Without "]" the rest of the line is the name, and text after "]" is ignored. "[PKG3]" gives
// Package with first 3 and second 0. On false, `header` is left unchanged.
bool ParseSectionHeader(const std::wstring& line, SectionHeader& header)
{
    if (line.empty() || line[0] != L'[')
        return false;
    const size_t close = line.find(L']', 1);
    std::wstring name = TrimLeadingBlanks(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
    TrimTrailingBlanks(name);

    long first = CutTrailingNumber(name);
    long second = 0;
    // A name ending in "-" held a second number, as in the VARIANT form.
    if (!name.empty() && name.back() == L'-')
    {
        name.pop_back();
        TrimTrailingBlanks(name);
        const long leading = CutTrailingNumber(name);
        // [VARIANT2-1]: package 2, variant 1. [VARIANT0-2]: package 2, variant 0.
        if (leading != 0)
        {
            second = first;
            first = leading;
        }
    }
    for (const SectionEntry& entry : kSections)
    {
        if (name == entry.name)
        {
            header.kind = entry.kind;
            header.first = first;
            header.second = second;
            return true;
        }
    }
    return false;
}

bool SplitKeyValue(const std::wstring& line, std::wstring& key, std::wstring& value)
{
    // Only the first "=" splits, so values may contain "=". The key is not trimmed, so "KEY =1"
    // yields "KEY ". "=x" yields an empty key and true.
    const size_t equals = line.find(L'=');
    if (equals == std::wstring::npos || equals + 1 == line.size())
        return false;
    key = UpperCase(line.substr(0, equals));
    value = line.substr(equals + 1);
    return true;
}

std::wstring UpperCase(std::wstring text)
{
    if (!text.empty())
        ::CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// Skips space and \t to \r, reads an optional sign, then digits up to the first non-digit; "
// -12x" gives -12 and "" gives 0. Digits keep being read while the value saturates, so
// "99999999999" gives LONG_MAX and its negative gives LONG_MIN.
long ParseInteger(const std::wstring& value)
{
    size_t at = 0;
    while (at < value.size() && (value[at] == L' ' || (value[at] >= L'\t' && value[at] <= L'\r')))
        ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == L'+' || value[at] == L'-'))
        negative = value[at++] == L'-';
    long long number = 0;
    for (; at < value.size() && IsDigit(value[at]); ++at)
    {
        number = number * 10 + (value[at] - L'0');
        if (number > static_cast<long long>(LONG_MAX) + 1)
            number = static_cast<long long>(LONG_MAX) + 1; // saturate, keep reading digits
    }
    if (negative)
        return static_cast<long>(-std::min(number, static_cast<long long>(LONG_MAX) + 1));
    return static_cast<long>(std::min(number, static_cast<long long>(LONG_MAX)));
}

bool ParseFlag(const std::wstring& value) { return value == L"1"; }

// "PKG" alone, or "PKGx", returns true with 0; "pkg1" returns false.
bool ParsePackageReference(const std::wstring& item, long& number)
{
    if (item.compare(0, 3, L"PKG") != 0)
        return false;
    number = ParseInteger(item.substr(3));
    return true;
}

// Each item is trimmed on the left, and items not starting with "PKG" are dropped, so "PKG1,
// pkg2,PKG3" gives {1, 3}.
std::vector<long> ParsePackageList(const std::wstring& value)
{
    std::vector<long> numbers;
    for (const std::wstring& item : SplitItems(value))
    {
        long number = 0;
        if (ParsePackageReference(TrimLeadingBlanks(item), number))
            numbers.push_back(number);
    }
    return numbers;
}

// Every item counts, an empty or non-numeric one as 0, so "1033,,1031" gives {1033, 0, 1031}.
std::vector<long> ParseNumberList(const std::wstring& value)
{
    std::vector<long> numbers;
    for (const std::wstring& item : SplitItems(value))
        numbers.push_back(ParseInteger(TrimLeadingBlanks(item)));
    return numbers;
}

// Braces are added only when the first character is not "{". The result is cut to 38 characters,
// and an empty value stays empty.
std::wstring NormalizeGuid(const std::wstring& value)
{
    std::wstring guid = value.empty() || value[0] == L'{' ? value : L"{" + value + L"}";
    if (guid.size() > kMaxGuidLength)
        guid.resize(kMaxGuidLength);
    return guid;
}

std::wstring LimitText(const std::wstring& value)
{
    return value.size() > kMaxTextLength ? value.substr(0, kMaxTextLength) : value;
}

// Reads the first three items, taking only their first three characters, with missing ones as 0
// and each clamped to 0–255. So "300, 12" gives red 255, green 12 (the blank is skipped by
// ParseInteger) and blue 0, and "1000" reads as 100.
COLORREF ParseColour(const std::wstring& value)
{
    const std::vector<std::wstring> items = SplitItems(value);
    long components[3] = {0, 0, 0};
    for (size_t i = 0; i < 3 && i < items.size(); ++i)
        components[i] = ParseInteger(items[i].substr(0, 3));
    return RGB(ClampByte(components[0]), ClampByte(components[1]), ClampByte(components[2]));
}

std::wstring FormatColour(COLORREF colour)
{
    return std::to_wstring(GetRValue(colour)) + L"," + std::to_wstring(GetGValue(colour)) + L"," +
           std::to_wstring(GetBValue(colour));
}

// Names are trimmed both sides and compared case-insensitively; unknown names are ignored. "winxp,
// Win7" gives (1<<2)|(1<<4) = 0x14.
unsigned ParseOsList(const std::wstring& value)
{
    unsigned systems = 0;
    for (std::wstring item : SplitItems(value))
    {
        item = TrimLeadingBlanks(item);
        TrimTrailingBlanks(item);
        for (const OsEntry& entry : kSystems)
            if (::CompareStringOrdinal(item.c_str(), -1, entry.name, -1, TRUE) == CSTR_EQUAL)
                systems |= 1u << entry.os;
    }
    return systems;
}

// Bits with no table entry are dropped, and 0 gives an empty string.
std::wstring FormatOsList(unsigned systems)
{
    std::wstring text;
    for (const OsEntry& entry : kSystems)
    {
        if (systems & (1u << entry.os))
            text += (text.empty() ? L"" : L",") + std::wstring(entry.name);
    }
    return text;
}

std::wstring FormatPackageList(const std::vector<long>& positions)
{
    std::wstring text;
    for (long position : positions)
        text += (text.empty() ? L"PKG" : L",PKG") + std::to_wstring(position);
    return text;
}

std::wstring FormatNumberList(const std::vector<long>& numbers)
{
    std::wstring text;
    for (long number : numbers)
        text += (text.empty() ? L"" : L",") + std::to_wstring(number);
    return text;
}

// Only the first "/" is examined and must be followed by "L"; "/qn /L*" yields zeros. Letters are
// read up to a blank or the end, and unknown ones are skipped. "+" sets attribute bit 1. "/L*v
// log.txt" gives mode 0xFDF | 0x1000 = 0x1FDF.
LogMode ParseLogMode(const std::wstring& value)
{
    struct Letter
    {
        wchar_t letter;
        DWORD mode;
    };
    static const Letter kLetters[] = {
        {L'M', 0x1},   {L'E', 0x2},   {L'W', 0x4},    {L'U', 0x8},    {L'I', 0x10},  {L'O', 0x80},
        {L'C', 0x840}, {L'A', 0x100}, {L'R', 0x200},  {L'P', 0x400},  {L'V', 0x1000}, {L'X', 0x2000},
        {L'*', 0xFDF},
    };
    LogMode log;
    const std::wstring upper = UpperCase(value);
    const size_t slash = upper.find(L'/');
    if (slash == std::wstring::npos || slash + 1 >= upper.size() || upper[slash + 1] != L'L')
        return log;
    for (size_t at = slash + 2; at < upper.size() && !IsBlank(upper[at]); ++at)
    {
        if (upper[at] == L'+')
            log.attributes |= 1;
        for (const Letter& letter : kLetters)
            if (letter.letter == upper[at])
                log.mode |= letter.mode;
    }
    return log;
}
} // namespace Icf
