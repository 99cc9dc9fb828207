/*
 * Table-driven checks of the EntryPath helpers: which archive entry names count as staying inside
 * an extraction folder, how a request matches an entry name by case-insensitive suffix, and how
 * folder strings are split, given a trailing backslash and classified as absolute.
 */
#include "payload/EntryPath.h"

#include <gtest/gtest.h>

TEST(EntryPath, ContainedNamesStayInsideTheDestination)
{
    // One row per name, with contained holding the answer IsContained must give.
    struct Case
    {
        const wchar_t* name;
        bool contained;
    };
    // Rejected rows cover an empty name, parent steps in either separator style, steps of dots or
    // dot-space that Windows treats as a parent step, a single-dot step, rooted, UNC and drive
    // paths, a drive-relative name and a colon stream suffix.
    const Case cases[] = {
        {L"Installer\\Configuration.icf", true},
        {L"Installer/Graphic/Skin.icf", true},
        {L"a..b\\c", true},          // dots inside a name are fine
        {L"..file", true},
        {L"folder\\.hidden", true},
        {L"", false},
        {L"..", false},
        {L"..\\evil.txt", false},
        {L"../evil.txt", false},
        {L"a\\..\\..\\evil.txt", false},
        {L"a/b/../../../evil.txt", false},
        {L"a\\...\\evil.txt", false}, // Windows trims trailing dots: "..." is ".."
        {L"a\\.. \\evil.txt", false},
        {L"a\\.\\b", false},
        {L"\\Windows\\evil.txt", false},
        {L"/etc/evil", false},
        {L"\\\\server\\share\\evil", false},
        {L"C:\\evil.txt", false},
        {L"C:evil.txt", false},
        {L"file.txt:stream", false},
    };
    // PrintToString quotes the wide name, so a failing row is identifiable even when the name is
    // empty.
    for (const Case& c : cases)
        EXPECT_EQ(EntryPath::IsContained(c.name), c.contained) << "name: " << testing::PrintToString(std::wstring(c.name));
}

TEST(EntryPath, RequestsMatchEntryNamesBySuffixIgnoringCase)
{
    struct Case
    {
        const wchar_t* entry;
        const wchar_t* request;
        bool matches;
    };
    // Matching is a plain character suffix, not a whole path component: "kin.icf" matches, so no
    // separator boundary is implied. A request longer than the entry never matches, and an empty
    // request does not match either.
    const Case cases[] = {
        {L"Installer\\Graphic\\Skin.icf", L"Graphic\\Skin.icf", true},
        {L"Installer\\Graphic\\Skin.icf", L"graphic\\SKIN.ICF", true},
        {L"Installer\\Graphic\\Skin.icf", L"Installer\\Graphic\\Skin.icf", true},
        {L"Installer\\Graphic\\Skin.icf", L"kin.icf", true}, // a plain suffix, as specified
        {L"Installer\\Graphic\\Skin.icf", L"Graphic\\Skin.ic", false},
        {L"Skin.icf", L"Graphic\\Skin.icf", false},
        {L"Skin.icf", L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntryPath::MatchesSuffix(c.entry, c.request), c.matches)
            << testing::PrintToString(std::wstring(c.entry)) << " / " << testing::PrintToString(std::wstring(c.request));
    EXPECT_EQ(EntryPath::ToBackslashes(L"a/b/c"), L"a\\b\\c");
}

TEST(EntryPath, FolderHelpers)
{
    // FolderOf keeps everything up to and including the last backslash, and a bare name gives an
    // empty folder.
    EXPECT_EQ(EntryPath::FolderOf(L"C:\\a\\b.txt"), L"C:\\a\\");
    EXPECT_EQ(EntryPath::FolderOf(L"b.txt"), L"");
    // A backslash is added only when missing, and an empty string stays empty rather than becoming
    // a root.
    EXPECT_EQ(EntryPath::WithTrailingBackslash(L"C:\\a"), L"C:\\a\\");
    EXPECT_EQ(EntryPath::WithTrailingBackslash(L"C:\\a\\"), L"C:\\a\\");
    EXPECT_EQ(EntryPath::WithTrailingBackslash(L""), L"");
    // Both a drive path and a UNC path count as absolute; a relative folder with a trailing
    // backslash does not.
    EXPECT_TRUE(EntryPath::IsAbsolute(L"C:\\a"));
    EXPECT_TRUE(EntryPath::IsAbsolute(L"\\\\server\\share"));
    EXPECT_FALSE(EntryPath::IsAbsolute(L"Packages\\A\\"));
}
