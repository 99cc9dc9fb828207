/*
 * Table-driven checks of the free helpers that parse and format ICF lines and values, and of
 * version comparison. Each row pairs an input with the result it must give. Each loop prints the
 * input beside a failure so the failing row can be found, and no test shares state with another.
 */
#include "config/IcfSyntax.h"
#include "config/VersionNumber.h"

#include <gtest/gtest.h>

using namespace Icf;

// A recognised header yields its kind and up to two numbers; kinds written without a number are
// expected to leave both at zero.
TEST(IcfSyntax, SectionHeaders)
{
    struct Case
    {
        const wchar_t* line;
        bool header;
        SectionKind kind;
        long first;
        long second;
    };
    // Blanks between the name and its number, around the dash and inside the brackets are passed
    // over, and text after the closing bracket is ignored. A number too large for a long
    // saturates, so twenty nines give 2147483647.
    const Case cases[] = {
        {L"[GENERAL]", true, SectionKind::General, 0, 0},
        {L"[PKG12]", true, SectionKind::Package, 12, 0},
        {L"[PKG 3]", true, SectionKind::Package, 3, 0},
        {L"[  PKG3  ]", true, SectionKind::Package, 3, 0},
        {L"[VARIANT3-2]", true, SectionKind::Variant, 3, 2},
        {L"[VARIANT2-1]", true, SectionKind::Variant, 2, 1},
        {L"[VARIANT 2 - 1]", true, SectionKind::Variant, 2, 1},
        {L"[VARIANT0-2]", true, SectionKind::Variant, 2, 0},
        {L"[BLOCKING PRODUCT]", true, SectionKind::BlockingProduct, 0, 0},
        {L"[REQUIRED PRODUCT", true, SectionKind::RequiredProduct, 0, 0}, // no "]": to the end
        {L"[WEB UPDATE]trailing", true, SectionKind::WebUpdate, 0, 0},
        {L"[_INTERNAL]", true, SectionKind::Internal, 0, 0},
        {L"[AUTOSTART1]", true, SectionKind::Autostart, 1, 0},
        {L"[Pkg1]", false, SectionKind::None, 0, 0},  // names are case-sensitive
        {L" [PKG1]", false, SectionKind::None, 0, 0}, // "[" must be in column 1
        {L"[UNKNOWN]", false, SectionKind::None, 0, 0},
        {L"[]", false, SectionKind::None, 0, 0},
        {L"[PKG99999999999999999999]", true, SectionKind::Package, 2147483647, 0},
    };
    for (const Case& c : cases)
    {
        SectionHeader header;
        EXPECT_EQ(ParseSectionHeader(c.line, header), c.header) << testing::PrintToString(std::wstring(c.line));
        if (c.header)
        {
            EXPECT_EQ(header.kind, c.kind) << testing::PrintToString(std::wstring(c.line));
            EXPECT_EQ(header.first, c.first) << testing::PrintToString(std::wstring(c.line));
            EXPECT_EQ(header.second, c.second) << testing::PrintToString(std::wstring(c.line));
        }
    }
}

TEST(IcfSyntax, KeyLines)
{
    struct Case
    {
        const wchar_t* line;
        bool split;
        const wchar_t* key;
        const wchar_t* value;
    };
    // The key comes back upper-cased and the split is at the first equals sign, so A=B=C gives key
    // A and value B=C. An empty value makes the split fail, while an empty key does not.
    const Case cases[] = {
        {L"version=1.2", true, L"VERSION", L"1.2"},
        {L"VersionMin=1.0 ", true, L"VERSIONMIN", L"1.0 "}, // trailing blank kept
        {L"VERSION =1.2", true, L"VERSION ", L"1.2"},        // key keeps its blank
        {L"A=B=C", true, L"A", L"B=C"},
        {L"VERSIONMIN=", false, L"", L""},
        {L"no equals sign", false, L"", L""},
        {L"=value", true, L"", L"value"},
    };
    for (const Case& c : cases)
    {
        std::wstring key, value;
        EXPECT_EQ(SplitKeyValue(c.line, key, value), c.split) << testing::PrintToString(std::wstring(c.line));
        if (c.split)
        {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(value, c.value);
        }
    }
    // Only a line whose first two characters are slashes counts as a comment.
    EXPECT_TRUE(IsComment(L"// note"));
    EXPECT_FALSE(IsComment(L"  // not a comment"));
    EXPECT_FALSE(IsComment(L"/"));
}

TEST(IcfSyntax, ValueForms)
{
    // Leading blanks are skipped, an optional sign is taken and reading stops at the first
    // non-digit; no digits at all gives 0, and out-of-range input saturates at 2147483647 or
    // -2147483648.
    EXPECT_EQ(ParseInteger(L"  42abc"), 42);
    EXPECT_EQ(ParseInteger(L"-7"), -7);
    EXPECT_EQ(ParseInteger(L"+8"), 8);
    EXPECT_EQ(ParseInteger(L"abc"), 0);
    EXPECT_EQ(ParseInteger(L""), 0);
    EXPECT_EQ(ParseInteger(L"99999999999999999999"), 2147483647);
    EXPECT_EQ(ParseInteger(L"-99999999999999999999"), -2147483647L - 1);

    // A flag is set only by the exact text 1; a word or a trailing blank leaves it clear.
    EXPECT_TRUE(ParseFlag(L"1"));
    EXPECT_FALSE(ParseFlag(L"true"));
    EXPECT_FALSE(ParseFlag(L"1 "));

    // Items are trimmed and must start with upper-case PKG, and a blank is allowed before the
    // number. So pkg4 and XPKG6 are dropped, PKG 5 gives 5 and a bare PKG gives 0.
    EXPECT_EQ(ParsePackageList(L"PKG1, PKG3,pkg4,  PKG 5,XPKG6,PKG"), (std::vector<long>{1, 3, 5, 0}));
    long number = -1;
    EXPECT_FALSE(ParsePackageReference(L"pkg3", number));
    EXPECT_TRUE(ParsePackageReference(L"PKG3", number));
    EXPECT_EQ(number, 3);
    // A plain number list keeps an item that is no number as 0 instead of dropping it.
    EXPECT_EQ(ParseNumberList(L"1033, 1031,x"), (std::vector<long>{1033, 1031, 0}));

    // Braces are added only when missing, and an over-long value is cut to kMaxGuidLength.
    EXPECT_EQ(NormalizeGuid(L"12345678-1234-1234-1234-123456789012"), L"{12345678-1234-1234-1234-123456789012}");
    EXPECT_EQ(NormalizeGuid(L"{ABC}"), L"{ABC}");
    EXPECT_EQ(NormalizeGuid(std::wstring(100, L'A')).size(), kMaxGuidLength);
    EXPECT_EQ(LimitText(std::wstring(3000, L'x')).size(), kMaxTextLength);

    EXPECT_EQ(ParseColour(L"245,245,245"), RGB(245, 245, 245));
    EXPECT_EQ(ParseColour(L"1, 2 ,3"), RGB(1, 2, 3));
    // 300 clamps to 255 and -5 to 0, while 1000 is read as its first three characters, 100. Blanks
    // around a component are skipped, and missing components give 0.
    EXPECT_EQ(ParseColour(L"300,-5,1000"), RGB(255, 0, 100)); // three characters a component, clamped
    EXPECT_EQ(ParseColour(L"7"), RGB(7, 0, 0));
    EXPECT_EQ(FormatColour(RGB(1, 2, 3)), L"1,2,3");

    // Names match in any case with blanks around them, and Win98 adds no bit, so exactly four bits
    // are set.
    const unsigned all = ParseOsList(L" winXP , WinVista,win7,Win98, WIN2000");
    EXPECT_EQ(all, (1u << Win2000) | (1u << WinXP) | (1u << WinVista) | (1u << Win7));
    // Formatting writes upper-case names in a fixed order, WINXP before WIN7, whatever order they
    // were read in.
    EXPECT_EQ(FormatOsList(ParseOsList(L"win7,winxp")), L"WINXP,WIN7");
    EXPECT_EQ(FormatPackageList({1, 3}), L"PKG1,PKG3");
}

TEST(IcfSyntax, LoggingSwitch)
{
    struct Case
    {
        const wchar_t* value;
        DWORD attributes;
        DWORD mode;
    };
    // The switch must begin with a slash and an L in either case. A plus gives attributes 1, and
    // text after the first blank, such as a log path, leaves the mode unchanged.
    const Case cases[] = {
        {L"/L*v", 0, 0x1FDF},
        {L"/L+i", 1, 0x10},
        {L"/l*v c:\\x.log", 0, 0x1FDF},
        {L"/Lmewu", 0, 0xF},
        {L"/Lcq", 0, 0x840},
        {L"L*v", 0, 0},
        {L"/X*v", 0, 0},
        {L"/", 0, 0},
    };
    for (const Case& c : cases)
    {
        const LogMode log = ParseLogMode(c.value);
        EXPECT_EQ(log.attributes, c.attributes) << testing::PrintToString(std::wstring(c.value));
        EXPECT_EQ(log.mode, c.mode) << testing::PrintToString(std::wstring(c.value));
    }
}

TEST(VersionNumbers, ComparedNumericallyByComponent)
{
    struct Case
    {
        const wchar_t* a;
        const wchar_t* b;
        int result; // sign of (b - a)
    };
    // Components are compared as numbers, so 2 is below 10. A dot, dash or blank separates them,
    // missing or non-numeric components count as 0, and each component saturates at 4294967295.
    const Case cases[] = {
        {L"1.2", L"1.10", 1},
        {L"1.2", L"1-2", 0},
        {L"1.2", L"1 2 0 0", 0},
        {L"2.0", L"1.9.9.9", -1},
        {L"1.2.3.4.5", L"1.2.3.4.9", 0}, // past the fourth component ignored
        {L"abc", L"0.0.0.0", 0},
        {L"", L"0.0.0.1", 1},
        {L"1..3", L"1.0.3", 0},
        {L"99999999999", L"4294967295", 0}, // saturates
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersionNumbers(c.a, c.b), c.result)
            << testing::PrintToString(std::wstring(c.a)) << " vs " << testing::PrintToString(std::wstring(c.b));
}
