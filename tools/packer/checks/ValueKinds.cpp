/*
 * Tells what form a configuration key's value must take and whether a value has it. RuleOfKey
 * looks the section and key up in a fixed table, treating required-product sections as
 * blocking-product ones. ValueProblem returns an empty string for a value that fits its kind, or
 * else a message phrased to follow the quoted value. List kinds split the value at commas and
 * check each item, reusing the single kind where there is one, so a list's message names its first
 * bad item.
 */
#include "tools/packer/checks/ValueKinds.h"

#include "base/TextEncoding.h"
#include "config/LanguageCodes.h"

#include <algorithm>
#include <cwctype>
#include <vector>

namespace
{
using Icf::SectionKind;

// One key of one section: the kind of its value, and whether that value is a comma-separated list.
struct KeyEntry
{
    SectionKind section;
    const wchar_t* key;
    ValueKind kind;
    bool list;
};

// Only keys whose values have a form of their own; every other key the
// setup reads is text.
const KeyEntry kKeys[] = {
    {SectionKind::General, L"MAINPACKAGE", ValueKind::PackageReference, false},
    {SectionKind::General, L"ADDONPACKAGES", ValueKind::PackageList, true},
    {SectionKind::General, L"THIRDPARTYPACKAGES", ValueKind::PackageList, true},
    {SectionKind::General, L"SHOWSPLASH", ValueKind::Flag, false},
    {SectionKind::General, L"ROLLBACK", ValueKind::Flag, false},
    {SectionKind::General, L"SILENTMODE", ValueKind::SilentMode, false},
    {SectionKind::General, L"LOGGINGSTRING", ValueKind::LoggingSwitch, false},
    {SectionKind::General, L"LANGUAGES", ValueKind::LanguageList, true},
    {SectionKind::General, L"DEFAULTLANGUAGE", ValueKind::Language, false},
    {SectionKind::General, L"TEASERSHOWTYPE", ValueKind::TeaserShowType, false},
    {SectionKind::General, L"TEASERRECURRINGPERIOD", ValueKind::Number, false},
    {SectionKind::General, L"TEXTCOLOR", ValueKind::Colour, false},
    {SectionKind::General, L"CAPTIONTEXTCOLOR", ValueKind::Colour, false},
    {SectionKind::General, L"DIMMEDTEXTCOLOR", ValueKind::Colour, false},
    {SectionKind::General, L"LISTTEXTCOLOR", ValueKind::Colour, false},
    {SectionKind::General, L"LISTSELECTEDTEXTCOLOR", ValueKind::Colour, false},
    {SectionKind::General, L"LISTSELECTEDBACKGROUNDCOLOR", ValueKind::Colour, false},
    {SectionKind::General, L"LISTFLYBYSELECTEDCOLOR", ValueKind::Colour, false},
    {SectionKind::General, L"CUSTOMACTIONPRE", ValueKind::Program, true},
    {SectionKind::General, L"CUSTOMACTIONPOST", ValueKind::Program, true},
    {SectionKind::Package, L"PACKAGETYPE", ValueKind::PackageType, false},
    {SectionKind::Package, L"VERSION", ValueKind::Version, false},
    {SectionKind::Package, L"BACKWARDCOMPATIBLETOVERSION", ValueKind::Version, false},
    {SectionKind::Package, L"UPGRADECODE", ValueKind::Guid, false},
    {SectionKind::Package, L"PRODUCTGUID", ValueKind::Guid, false},
    {SectionKind::Package, L"PKGLANGUAGES", ValueKind::LanguageIdList, true},
    {SectionKind::Package, L"UNINSTALLMODE", ValueKind::UninstallMode, false},
    {SectionKind::Package, L"REQUIREDDISKSPACE", ValueKind::Number, false},
    {SectionKind::Package, L"CUSTOMACTIONPREPKG", ValueKind::Program, true},
    {SectionKind::Package, L"CUSTOMACTIONPOSTPKG", ValueKind::Program, true},
    {SectionKind::Package, L"TARGETSYSTEM", ValueKind::TargetSystem, false},
    {SectionKind::Package, L"TARGETOSS", ValueKind::OsList, true},
    {SectionKind::Package, L"TRANSFORMSREQUIRED", ValueKind::Flag, false},
    {SectionKind::Package, L"REPAIR", ValueKind::Flag, false},
    {SectionKind::Package, L"FAILEDINSTALLATIONIGNORED", ValueKind::Flag, false},
    {SectionKind::Package, L"REQUIREREBOOT", ValueKind::Flag, false},
    {SectionKind::Package, L"EXETIMEOUT", ValueKind::Number, false},
    {SectionKind::Variant, L"SELECTINGLANGUAGES", ValueKind::LanguageIdList, true},
    {SectionKind::Variant, L"SELECTINGOSS", ValueKind::OsList, true},
    {SectionKind::Variant, L"VARIANTTYPE", ValueKind::PackageType, false},
    {SectionKind::Variant, L"REQUIREDDISKSPACE", ValueKind::Number, false},
    {SectionKind::Variant, L"EXETIMEOUT", ValueKind::Number, false},
    {SectionKind::Variant, L"TRANSFORMSREQUIRED", ValueKind::Flag, false},
    {SectionKind::BlockingProduct, L"UPGRADECODE", ValueKind::Guid, false},
    {SectionKind::BlockingProduct, L"VERSIONMIN", ValueKind::Version, false},
    {SectionKind::BlockingProduct, L"VERSIONMAX", ValueKind::Version, false},
    {SectionKind::BlockingProduct, L"AFFECTEDPKGS", ValueKind::PackageList, true},
    {SectionKind::RequiredProduct, L"UPGRADECODE", ValueKind::Guid, false},
    {SectionKind::RequiredProduct, L"VERSIONMIN", ValueKind::Version, false},
    {SectionKind::RequiredProduct, L"VERSIONMAX", ValueKind::Version, false},
    {SectionKind::RequiredProduct, L"AFFECTEDPKGS", ValueKind::PackageList, true},
    {SectionKind::Autostart, L"COMPONENTGUID", ValueKind::Guid, false},
    {SectionKind::Autostart, L"PRODUCTGUID", ValueKind::Guid, false},
    {SectionKind::Autostart, L"INCLUDEINREBOOT", ValueKind::Flag, false},
    {SectionKind::Teaser, L"GRAPHICID", ValueKind::Number, false},
    {SectionKind::Teaser, L"GRAPHICID_RTL", ValueKind::Number, false},
    {SectionKind::Teaser, L"TEXTID", ValueKind::Number, false},
    {SectionKind::Teaser, L"FONTCOLOR", ValueKind::Colour, false},
    {SectionKind::WebUpdate, L"TIMEOUT", ValueKind::Seconds, false},
};

// Empty text is no number, so an empty value fails every numeric kind.
bool IsDigits(const std::wstring& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool IsHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f'); }

// Splits at every comma and strips only leading blanks and tabs. "1, 2,3" gives 1, 2 and 3, but "1
// ,2" keeps "1 ", which then fails a digit check. An empty value, or a trailing comma, yields an
// empty item.
std::vector<std::wstring> Items(const std::wstring& value)
{
    std::vector<std::wstring> items;
    std::size_t from = 0;
    for (;;)
    {
        const std::size_t comma = value.find(L',', from);
        std::wstring item = value.substr(from, comma == std::wstring::npos ? std::wstring::npos : comma - from);
        item.erase(0, item.find_first_not_of(L" \t") == std::wstring::npos ? item.size() : item.find_first_not_of(L" \t"));
        items.push_back(item);
        if (comma == std::wstring::npos)
            return items;
        from = comma + 1;
    }
}

std::string Narrow(const std::wstring& text) { return ToUtf8(text); }
std::string Quoted(const std::wstring& text) { return "\"" + ToUtf8(text) + "\""; }

// The nine-digit cap keeps std::stol from overflowing even with a 32-bit long. It also rejects
// long zero padding, so "0000000255" is out of range though its value is 255.
bool InRange(const std::wstring& digits, long highest)
{
    return IsDigits(digits) && digits.size() <= 9 && std::stol(digits) <= highest;
}

std::string GuidProblem(const std::wstring& value)
{
    // Accepts only the 38-character braced form, with dashes at inner positions 8, 13, 18 and 23,
    // which makes groups of 8-4-4-4-12 hex digits.
    if (value.empty() || value.front() != L'{' || value.back() != L'}')
        return "is not a GUID in braces";
    const std::wstring inner = value.substr(1, value.size() - 2);
    static const std::size_t kDashes[] = {8, 13, 18, 23};
    if (inner.size() != 36)
        return "is not a GUID in braces";
    for (std::size_t i = 0; i < inner.size(); ++i)
    {
        const bool dash = std::find(std::begin(kDashes), std::end(kDashes), i) != std::end(kDashes);
        if (dash ? inner[i] != L'-' : !IsHex(inner[i]))
            return "is not a GUID in braces";
    }
    // Case is checked only after the form, so a malformed GUID gets the form message even if it
    // also has lower-case letters.
    if (std::any_of(inner.begin(), inner.end(), [](wchar_t c) { return c >= L'a' && c <= L'f'; }))
        return "has lower-case letters: the setup compares GUIDs as text, and the Windows Installer writes them in "
               "upper case";
    return std::string();
}

std::string WordProblem(const std::wstring& value, std::initializer_list<const wchar_t*> words)
{
    // The match is exact and case-sensitive. For {MSI, EXE}, "msi" fails with "is none of MSI or
    // EXE (upper case)".
    for (const wchar_t* word : words)
        if (value == word)
            return std::string();
    std::string list;
    for (const wchar_t* word : words)
        list += (list.empty() ? "" : " or ") + Narrow(word);
    return "is none of " + list + " (upper case)";
}
} // namespace

KeyRule RuleOfKey(Icf::SectionKind section, const std::wstring& key)
{
    // RequiredProduct is folded to BlockingProduct on both the asked section's side and the
    // table's, so either section kind finds the entries of both.
    if (section == SectionKind::RequiredProduct)
        section = SectionKind::BlockingProduct;
    for (const KeyEntry& entry : kKeys)
    {
        const SectionKind entrySection =
            entry.section == SectionKind::RequiredProduct ? SectionKind::BlockingProduct : entry.section;
        if (entrySection == section && key == entry.key)
            return KeyRule{entry.kind, entry.list};
    }
    // A key the table lacks for that section gets a default-constructed KeyRule.
    return KeyRule{};
}

std::string ValueProblem(ValueKind kind, const std::wstring& value)
{
    switch (kind)
    {
    case ValueKind::Text:
        return std::string();
    case ValueKind::Flag:
        // Flags must be exactly "0" or "1", so "01" or "true" fail.
        return value == L"0" || value == L"1" ? std::string() : "is not 0 or 1";
    case ValueKind::Number:
        return IsDigits(value) ? std::string() : "is not a whole number";
    case ValueKind::Seconds:
        // The digit test comes first so that a non-number gets its own message. A number of more
        // than nine digits, even 0000003600, is reported as out of range.
        if (!IsDigits(value))
            return "is not a whole number";
        return InRange(value, 3600) ? std::string() : "is out of range (0 to 3600 seconds)";
    case ValueKind::Guid:
        return GuidProblem(value);
    case ValueKind::Version:
    {
        std::vector<std::wstring> numbers;
        std::size_t from = 0;
        for (std::size_t dot = value.find(L'.'); ; dot = value.find(L'.', from))
        {
            numbers.push_back(value.substr(from, dot == std::wstring::npos ? std::wstring::npos : dot - from));
            if (dot == std::wstring::npos)
                break;
            from = dot + 1;
        }
        const bool numeric = std::all_of(numbers.begin(), numbers.end(),
                                         [](const std::wstring& number) { return InRange(number, 0x7FFFFFFF); });
        return numeric && numbers.size() <= 4 ? std::string()
                                              : "is not a version (up to four numbers separated by dots)";
    }
    case ValueKind::Colour:
    {
        // Colour parts come from Items, so "255, 128, 0" passes, while "255 ,128,0" and a fourth
        // part fail.
        const std::vector<std::wstring> parts = Items(value);
        if (parts.size() != 3 || !std::all_of(parts.begin(), parts.end(), [](const std::wstring& p) { return InRange(p, 255); }))
            return "is not a colour (red,green,blue, each 0 to 255)";
        return std::string();
    }
    case ValueKind::PackageReference:
        // "PKG1" passes. "PKG", "pkg1" and "PKG 1" fail, since the prefix is compared
        // case-sensitively and the rest must be digits.
        return value.size() > 3 && value.compare(0, 3, L"PKG") == 0 && IsDigits(value.substr(3))
                   ? std::string()
                   : "is not a package reference (PKG and a section's number, such as PKG1)";
    case ValueKind::PackageList:
        for (const std::wstring& item : Items(value))
            if (ValueProblem(ValueKind::PackageReference, item) != std::string())
                return "holds " + Quoted(item) + ", which is not a package reference (PKG and a number, separated by "
                       "commas without blanks)";
        return std::string();
    case ValueKind::Language:
        // A language number must fit a LANGID, and GetLanguageCode must know it; an empty code is
        // taken to mean the setup has no texts for it.
        if (!InRange(value, 0xFFFF))
            return "is not a language number";
        return GetLanguageCode(static_cast<LANGID>(std::stol(value))).empty()
                   ? "is not a language the setup has texts for (see languages.md)"
                   : std::string();
    case ValueKind::LanguageList:
        for (const std::wstring& item : Items(value))
        {
            // Reuses the single-language check and appends its message after the quoted item.
            const std::string problem = ValueProblem(ValueKind::Language, item);
            if (!problem.empty())
                return "holds " + Quoted(item) + ", which " + problem;
        }
        return std::string();
    case ValueKind::LanguageIdList:
        // Unlike LanguageList, these items need only be numbers from 0 to 0xFFFF; GetLanguageCode
        // is not consulted.
        for (const std::wstring& item : Items(value))
            if (!InRange(item, 0xFFFF))
                return "holds " + Quoted(item) + ", which is not a language number";
        return std::string();
    case ValueKind::OsList:
        for (std::wstring item : Items(value))
        {
            // Items are upper-cased first, so OS names match in any case, unlike the words of
            // WordProblem: "win7" passes.
            for (wchar_t& c : item)
                c = static_cast<wchar_t>(std::towupper(c));
            if (item != L"WIN2000" && item != L"WINXP" && item != L"WINVISTA" && item != L"WIN7")
                return "holds " + Quoted(item) + ", which is none of WIN2000, WINXP, WINVISTA or WIN7";
        }
        return std::string();
    case ValueKind::PackageType:
        return WordProblem(value, {L"MSI", L"EXE"});
    case ValueKind::UninstallMode:
        return WordProblem(value, {L"ALWAYS", L"IF_SAME_VERSION", L"NO"});
    case ValueKind::TargetSystem:
        return WordProblem(value, {L"32", L"64"});
    case ValueKind::TeaserShowType:
        return WordProblem(value, {L"ONCE", L"RECURRING"});
    case ValueKind::SilentMode:
        // Passes when every character is one of 1SGWLRPFCEIMT, in any order or count. An empty
        // value passes too, since it has no character outside the set.
        return value.find_first_not_of(L"1SGWLRPFCEIMT") == std::wstring::npos
                   ? std::string()
                   : "is not 1 or upper-case letters of /SILENT (S G E W L R M T P F I)";
    case ValueKind::LoggingSwitch:
        // Only the slash and the letter L, in either case, are checked; what follows, as in /L*v,
        // is not.
        return value.size() >= 2 && value[0] == L'/' && (value[1] == L'L' || value[1] == L'l')
                   ? std::string()
                   : "is not a logging switch such as /L*v";
    case ValueKind::Program:
        return value.front() == L' ' ? "starts with a blank: the program's name runs to the first blank"
                                     : std::string();
    }
    // Reached only for a kind outside the switch's cases, which then counts as fine.
    return std::string();
}
