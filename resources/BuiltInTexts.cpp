/*
 * Parses the embedded English language file once, on first call, and hands every caller that same
 * table.
 */
#include "resources/BuiltInTexts.h"

#include "resources/BuiltInEnglishFile.inc"

const CTextTable& BuiltInTexts()
{
    static const CTextTable table = [] {
        CTextTable parsed;
        parsed.Parse(kBuiltInEnglishFile, sizeof kBuiltInEnglishFile, CTextTable::kLanguageLineLength);
        return parsed;
    }();
    return table;
}
