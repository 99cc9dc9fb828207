// What each configuration key's value must look like, and whether the key
// is a list (each line adds to it) or a single value (the last line counts).
// The setup's reader reads every value leniently (a number stops at its
// first non-digit, an unknown word falls back to a default); these rules
// say what an author means to write.
#pragma once

#include "config/IcfSyntax.h"

#include <string>

enum class ValueKind
{
    Text,
    Flag,            // 0 or 1
    Number,          // a whole number, 0 or more
    Seconds,         // [WEB UPDATE] TIMEOUT: 0 to 3600
    Guid,            // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case
    Version,         // up to four numbers separated by dots
    Colour,          // r,g,b, each 0 to 255
    PackageReference, // PKG<n>
    PackageList,     // PKG<n>,PKG<m>
    Language,        // a language the setup has texts for
    LanguageList,    // such languages, separated by commas
    LanguageIdList,  // Windows language numbers, separated by commas
    OsList,          // WIN2000, WINXP, WINVISTA, WIN7
    PackageType,     // MSI or EXE
    UninstallMode,   // ALWAYS, IF_SAME_VERSION or NO
    TargetSystem,    // 32 or 64
    TeaserShowType,  // ONCE or RECURRING
    SilentMode,      // 1 or the letters of /SILENT
    LoggingSwitch,   // /L and its letters
    Program,         // a program's file name, then its arguments
};

struct KeyRule
{
    ValueKind kind = ValueKind::Text;
    bool list = false; // every line adds to the value
};

// The rule of a key the section reads (Text for a key without one).
KeyRule RuleOfKey(Icf::SectionKind section, const std::wstring& key);

// What is wrong with `value` for its kind ("" when nothing is): a phrase
// that follows the key line, such as "is not a whole number".
std::string ValueProblem(ValueKind kind, const std::wstring& value);
