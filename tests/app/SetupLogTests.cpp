// The setup's own log as a file: lines kept until it is named, its name, a
// second run in the same second, /LOG="OFF", UTF-8 text, and the copy.
#include "app/SetupLog.h"

#include "tests/support/TestFiles.h"


#include <gtest/gtest.h>

namespace
{
// Only the date and time fields are set. The day of the week and the milliseconds stay zero.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

// The text is split at each CRLF. Any text after the last CRLF is not returned and makes the check
// fail. For example, "a\r\nb" yields only "a" and leaves start at 3 instead of 4.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the text ends with a whole line";
    return lines;
}
} // namespace

// Characters that cannot appear in a file name become underscores, and trailing dots and spaces
// are dropped. An empty or dots-only product falls back to "Setup". For example, in "Varda:
// Orbilink/2 \"Pro\"?" the colon, slash, quotes and question mark each become "_", and the
// separator adds one more after "Pro".
TEST(SetupLog, FileNames)
{
    const SYSTEMTIME started = At(2026, 3, 7, 9, 5, 2);
    const struct
    {
        const wchar_t* product;
        const wchar_t* name;
    } cases[] = {
        {L"Orbilink", L"Orbilink_20260307_090502_0a1b2c3d.log"},
        {L"Varda: Orbilink/2 \"Pro\"?", L"Varda_ Orbilink_2 _Pro___20260307_090502_0a1b2c3d.log"},
        {L"Tools. ", L"Tools_20260307_090502_0a1b2c3d.log"},
        {L"", L"Setup_20260307_090502_0a1b2c3d.log"},
        {L"..", L"Setup_20260307_090502_0a1b2c3d.log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupLogFileName(c.product, started, L"0a1b2c3d"), c.name) << c.product;
    // Only the first 20 characters are compared: the date, the time and the dot. Whatever follows
    // the dot is left unchecked.
    EXPECT_EQ(LogTimeStamp(At(2026, 12, 15, 21, 30, 47)).substr(0, 20), L"2026-12-15 21:30:47.");
}

TEST(SetupLog, LinesWaitForTheFileAndAreWrittenInOrder)
{
    TestFiles::CTempFolder folder;
    CSetupLog log(At(2026, 1, 2, 3, 4, 5));
    // This line is written before Open, while the log has no file yet. It must still reach the
    // file once Open succeeds.
    log.Write(L"first, before the name is known");
    EXPECT_FALSE(log.IsOpen());
    ASSERT_TRUE(log.Open(folder.Path(), L"Orbilink"));
    log.Write(L"second: Ärger, 日本, \u0639\u0631\u0628\u064a\r\nsplit");
    const std::wstring path = log.Path();
    const std::wstring name = path.substr(folder.Path().size());
    EXPECT_EQ(path.substr(0, folder.Path().size()), folder.Path());
    // The time, then a part nobody can guess.
    ASSERT_EQ(name.size(), std::wstring(L"Orbilink_20260102_030405_0a1b2c3d.log").size()) << name;
    // The name is 25 fixed characters, then 8 hex digits. So the first character that is not hex
    // is the dot of ".log", at index 25 + 8 = 33.
    EXPECT_EQ(name.substr(0, 25), L"Orbilink_20260102_030405_");
    EXPECT_EQ(name.find_first_not_of(L"0123456789abcdef", 25), 33u) << name;

    const std::vector<std::string> lines = Lines(TestFiles::ReadBytes(path));
    ASSERT_EQ(lines.size(), 2u);
    // The first 23 bytes of each line hold the time stamp and are skipped, so only the two spaces
    // and the text are compared.
    EXPECT_EQ(lines[0].substr(23), "  first, before the name is known");
    // UTF-8, and a line break inside an event never starts a line of its own.
    EXPECT_EQ(lines[1].substr(23), "  second: \xC3\x84rger, \xE6\x97\xA5\xE6\x9C\xAC, \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A  split");
    // In "2026-01-02 03:04:05", index 4 is the date's first dash and index 13 is the colon after
    // the hour.
    EXPECT_EQ(lines[1][4], '-');
    EXPECT_EQ(lines[1][13], ':');
}

TEST(SetupLog, ARunInTheSameSecondGetsAFileOfItsOwn)
{
    TestFiles::CTempFolder folder;
    const SYSTEMTIME started = At(2026, 1, 2, 3, 4, 5);
    CSetupLog first(started);
    CSetupLog second(started);
    ASSERT_TRUE(first.Open(folder.Path(), L"Product"));
    ASSERT_TRUE(second.Open(folder.Path(), L"Product"));
    first.Write(L"one");
    second.Write(L"two");
    EXPECT_NE(second.Path(), first.Path());
    // The two paths may differ only in their last 12 characters: the 8 hex digits and ".log".
    EXPECT_EQ(second.Path().substr(0, first.Path().size() - 12), first.Path().substr(0, first.Path().size() - 12));
    EXPECT_NE(TestFiles::ReadBytes(first.Path()).find("one"), std::string::npos);
    EXPECT_EQ(TestFiles::ReadBytes(second.Path()).find("one"), std::string::npos);
}

TEST(SetupLog, TurnedOffItWritesNothing)
{
    TestFiles::CTempFolder folder;
    CSetupLog log(At(2026, 1, 2, 3, 4, 5));
    log.Write(L"kept in memory");
    // Disable comes after a buffered Write. Open must then fail and create no file, and there is
    // no log for CopyPrivately to copy.
    log.Disable();
    EXPECT_FALSE(log.Open(folder.Path(), L"Product"));
    log.Write(L"after");
    EXPECT_TRUE(TestFiles::ListFiles(folder.Path()).empty());
    EXPECT_FALSE(log.CopyPrivately(folder.Path()));
}

TEST(SetupLog, AFolderThatCannotBeWrittenStopsNothing)
{
    TestFiles::CTempFolder folder;
    CSetupLog log(At(2026, 1, 2, 3, 4, 5));
    // The folder does not exist, so Open fails. Later writes are dropped without error, and the
    // path stays empty.
    EXPECT_FALSE(log.Open(folder / L"missing\\", L"Product"));
    log.Write(L"goes nowhere");
    EXPECT_EQ(log.Path(), L"");
    EXPECT_FALSE(log.CopyPrivately(folder.Path()));
}

TEST(SetupLog, TheCopyHoldsWhatIsWrittenAndReplacesAnOlderOne)
{
    TestFiles::CTempFolder folder;
    TestFiles::CTempFolder cache;
    CSetupLog log(At(2026, 1, 2, 3, 4, 5));
    ASSERT_TRUE(log.Open(folder.Path(), L"Product"));
    log.Write(L"the run");
    const std::wstring copy = cache / log.Path().substr(folder.Path().size());
    // The older copy is 10000 bytes, far longer than the log. The copy can only match if the old
    // file is replaced entirely, not overwritten in place.
    TestFiles::WriteBytes(copy, std::string(10000, 'x'));
    ASSERT_TRUE(log.CopyPrivately(cache.Path()));
    EXPECT_EQ(TestFiles::ReadBytes(copy), TestFiles::ReadBytes(log.Path()));
}

TEST(SetupLog, NoOtherAccountMayOpenIt)
{
    TestFiles::CTempFolder folder;
    CSetupLog log;
    ASSERT_TRUE(log.Open(folder.Path(), L"Product"));
    EXPECT_FALSE(TestFiles::OpenToOtherUsers(log.Path()));
}

TEST(SetupLog, AFolderNamedInShortFormIsStillItsOwnPlace)
{
    TestFiles::CTempFolder folder;
    const std::wstring longFolder = folder / L"A folder with a long name\\";
    ASSERT_TRUE(::CreateDirectoryW(longFolder.c_str(), nullptr));
    wchar_t shortForm[MAX_PATH] = {};
    // The short form is the folder's 8.3 name. Open must accept it and write to the same place as
    // the long name.
    ASSERT_NE(::GetShortPathNameW(longFolder.c_str(), shortForm, MAX_PATH), 0u);
    CSetupLog log;
    ASSERT_TRUE(log.Open(shortForm, L"Product")) << shortForm;
    log.Write(L"written");
    EXPECT_NE(TestFiles::ReadBytes(log.Path()).find("written"), std::string::npos);
}
