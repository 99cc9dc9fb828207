/*
 * Maps Windows language identifiers to short code strings through one constant table.
 * GetLanguageCode searches the table from the start and returns the matching code, or an empty
 * string for an identifier not listed. KnownLanguages returns every identifier in table order.
 */
#include "config/LanguageCodes.h"

namespace
{
struct LanguageCode
{
    LANGID language;
    const wchar_t* code;
};
// Each identifier appears once, so search order does not change a lookup; entry order is what
// KnownLanguages returns.
const LanguageCode kLanguageCodes[] = {
    {2057, L"eng"},    {1025, L"ara"},    {3076, L"chi-hk"}, {2052, L"chi-sc"}, {1028, L"chi-tc"}, {1029, L"cze"},
    {1030, L"dan"},    {1043, L"dut"},    {1033, L"eng-us"}, {1052, L"tgl"},    {1035, L"fin"},    {1036, L"fre"},
    {3084, L"fre-ca"}, {1031, L"ger"},    {1032, L"gre"},    {1037, L"heb"},    {1038, L"hun"},    {1057, L"ind"},
    {1040, L"ita"},    {1041, L"jpn"},    {1042, L"kor"},    {1086, L"may"},    {1044, L"nor"},    {1045, L"pol"},
    {2070, L"por"},    {1046, L"por-br"}, {1048, L"rum"},    {1049, L"rus"},    {1051, L"slk"},    {1060, L"slv"},
    {1034, L"spa"},    {2058, L"spa-co"}, {1053, L"swe"},    {1054, L"tha"},    {1055, L"tur"},    {1066, L"vie"},
    {1050, L"hrv"},    {1061, L"est"},    {1062, L"lav"},    {1063, L"lit"},
};
} // namespace

std::wstring GetLanguageCode(LANGID language)
{
    for (const LanguageCode& entry : kLanguageCodes)
        if (entry.language == language)
            return entry.code;
    return std::wstring();
}

std::vector<LANGID> KnownLanguages()
{
    std::vector<LANGID> languages;
    for (const LanguageCode& entry : kLanguageCodes)
        languages.push_back(entry.language);
    return languages;
}
