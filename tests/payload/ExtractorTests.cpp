/*
 * Exercises CPayloadExtractor against setup programs written by the test helpers, either with an
 * appended archive or with files lying beside the program on disk. Each fixture test writes
 * Setup.exe into a media folder under a fresh temporary root, opens it with OpenPayloadFrom and
 * usually points the destination at a sibling cache folder. Reads are served from the archive,
 * from the setup folder or from an install source, depending on what was opened and where the
 * setup runs, and copies found on disk land in the cache. Queued extraction is answered through
 * the message sink, once per queue and under its tag, and the per-entry outcomes are collected
 * afterwards with TakeOutcomes.
 */
#include "payload/PayloadExtractor.h"

#include "base/AppMessages.h"
#include "payload/FileOps.h"
#include "payload/PayloadResult.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

using namespace TestFiles;

namespace
{
// Copies the bytes one for one into a std::string so they compare directly with string literals.
std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Returns the file's raw bytes undecoded; the expected value in each test carries the encoding.
std::string ReadUtf16File(const std::wstring& path) { return ReadBytes(path); }

// Reinterprets the wide string's storage as size() * sizeof(wchar_t) bytes, which is the body of a
// UTF-16 file on Windows, where wchar_t is two bytes; for example, L"new" gives 6 bytes.
std::string Utf16Bytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// INVALID_FILE_ATTRIBUTES has every bit set, the read-only bit included, so it is ruled out first;
// otherwise a missing file would read as read-only.
bool IsReadOnly(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Folder entries carry true in the third field. Two entries end in Graphic/Skin.icf so that a
// suffix lookup has two candidates to choose from.
const std::vector<ArchiveEntry> kSampleEntries = {
    {"Installer", "", true},
    {"Installer/Graphic", "", true},
    {"Installer/Configuration.icf", "[GENERAL]\r\nPRODUCT=Sample\r\n"},
    {"Installer/Graphic/Skin.icf", "skin table"},
    {"Other/Graphic/Skin.icf", "second skin"},
    {"Packages/Main/Setup/Main.msi", "msi bytes", false, 1},
    {"Notices.txt", "notices"},
};

// A setup file in its own folder, opened by a fresh extractor whose
// destination is a cache folder beside it.
class PayloadExtractorTest : public testing::Test
{
protected:
    // ASSERT inside a void helper returns only from the helper, so the calling test keeps running
    // after a failed open and reports its own expectations too.
    void OpenSetup(const std::vector<ArchiveEntry>& entries, int expected = PayloadResult::Success)
    {
        WriteSetupFile(SetupPath(), entries);
        ASSERT_EQ(extractor.OpenPayloadFrom(SetupPath(), sink.Handle()), expected);
    }
    // media and cache are siblings under root, so the cache is the setup's own folder only when a
    // test sets it so.
    std::wstring SetupPath() const { return root / L"media\\Setup.exe"; }
    std::wstring MediaFolder() const { return root / L"media\\"; }
    std::wstring Cache() const { return root / L"cache\\"; }

    // Declared before the extractor, root and sink are destroyed after it.
    CTempFolder root;
    CMessageSink sink;
    CPayloadExtractor extractor;
};
} // namespace

TEST_F(PayloadExtractorTest, ReadsFilesFromTheArchiveBySuffix)
{
    OpenSetup(kSampleEntries);
    EXPECT_TRUE(extractor.IsArchiveOpen());
    // The setup folder is the program's folder with a trailing backslash.
    EXPECT_EQ(extractor.GetSetupFolder(), MediaFolder());

    std::vector<std::uint8_t> bytes;
    // Folder and name combine into the suffix graphic\Skin.icf. This matches both skins
    // case-insensitively, and the Installer entry, earlier in the archive, wins.
    EXPECT_EQ(extractor.ReadFile(L"Skin.icf", L"graphic\\", bytes, false), PayloadResult::Success);
    EXPECT_EQ(AsString(bytes), "skin table") << "the first entry in archive order wins";

    // ReadFile appends.
    EXPECT_EQ(extractor.ReadFile(L"Notices.txt", L"", bytes, false), PayloadResult::Success);
    EXPECT_EQ(AsString(bytes), "skin tablenotices");

    CPayloadBuffer buffer;
    // Forward slashes and different case still find the entry. The buffer must be handed back with
    // ReleaseBuffer, which leaves it empty.
    EXPECT_EQ(extractor.ReadToMemory(L"Packages/Main/Setup/MAIN.MSI", buffer), PayloadResult::Success);
    ASSERT_FALSE(buffer.IsEmpty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()), "msi bytes");
    CPayloadExtractor::ReleaseBuffer(buffer);
    EXPECT_TRUE(buffer.IsEmpty());

    // A miss answers NotFound and leaves the buffer empty.
    EXPECT_EQ(extractor.ReadToMemory(L"Installer\\Missing.txt", buffer), PayloadResult::NotFound);
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(extractor.ReadFile(L"Missing.txt", L"Installer\\", bytes, false), PayloadResult::NotFound);
}

TEST_F(PayloadExtractorTest, WithoutMarkerFilesComeFromTheSetupFolder)
{
    // The program has no archive marker, so opening gives NoPayload and reads fall back to the
    // setup folder.
    WriteBytes(SetupPath(), "MZ just a program without payload");
    WriteBytes(MediaFolder() + L"Installer\\Configuration.icf", "from disk");
    EXPECT_EQ(extractor.OpenPayloadFrom(SetupPath(), sink.Handle()), PayloadResult::NoPayload);
    EXPECT_FALSE(extractor.IsArchiveOpen());
    extractor.SetDestination(Cache());

    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(extractor.ReadFile(L"Configuration.icf", L"Installer\\", bytes, false), PayloadResult::Success);
    EXPECT_EQ(AsString(bytes), "from disk");
    EXPECT_EQ(ReadBytes(Cache() + L"Installer\\Configuration.icf"), "from disk")
        << "a file read from disk is kept in the cache";

    // Without an archive, ReadToMemory reports Success yet fills nothing, so callers must test
    // IsEmpty and not the result alone.
    CPayloadBuffer buffer;
    EXPECT_EQ(extractor.ReadToMemory(L"Installer\\Configuration.icf", buffer), PayloadResult::Success);
    EXPECT_TRUE(buffer.IsEmpty()) << "without an archive nothing is read into memory";
    // ExtractAll needs an archive and answers NoArchive even though a destination is set.
    EXPECT_EQ(extractor.ExtractAll(), PayloadResult::NoArchive);
}

TEST_F(PayloadExtractorTest, FilesMissingFromTheArchiveComeFromTheInstallSource)
{
    OpenSetup(kSampleEntries);
    extractor.SetDestination(Cache());
    extractor.SetInstallSource(root / L"source");
    // SetInstallSource stores the folder with a trailing backslash added.
    EXPECT_EQ(extractor.GetInstallSource(), root / L"source\\");
    WriteBytes(root / L"source\\Packages\\Main\\Setup\\1031.mst", "transform");

    std::vector<std::uint8_t> bytes;
    // 1031.mst is not in the archive, so it is read from the install source.
    EXPECT_EQ(extractor.ReadFile(L"1031.mst", L"Packages\\Main\\Setup\\", bytes, false), PayloadResult::Success);
    EXPECT_EQ(AsString(bytes), "transform");

    ::DeleteFileW((Cache() + L"Packages\\Main\\Setup\\1031.mst").c_str());
    // The cached copy was deleted just before this, so the next lines show that ReadToMemory,
    // while answering NotFound, still copies the file from the install source back into the cache.
    CPayloadBuffer buffer;
    EXPECT_EQ(extractor.ReadToMemory(L"Packages\\Main\\Setup\\1031.mst", buffer), PayloadResult::NotFound);
    EXPECT_EQ(ReadBytes(Cache() + L"Packages\\Main\\Setup\\1031.mst"), "transform")
        << "a file found only in the install source is copied into the cache";

    // A file in neither the archive nor the install source gives NotFound.
    EXPECT_EQ(extractor.ExtractFile(L"Other.mst", L"Packages\\Main\\Setup\\", false), PayloadResult::NotFound);
}

TEST_F(PayloadExtractorTest, ExtractFileHonoursOverwrite)
{
    OpenSetup(kSampleEntries);
    // With no destination set, nothing can be extracted.
    EXPECT_EQ(extractor.ExtractFile(L"Main.msi", L"Packages\\Main\\Setup\\", false), PayloadResult::NoDestination);
    extractor.SetDestination(Cache());
    EXPECT_EQ(extractor.GetDestination(), Cache());

    const std::wstring target = Cache() + L"Packages\\Main\\Setup\\Main.msi";
    // The folder lacks its trailing backslash here and still resolves to the same target.
    EXPECT_EQ(extractor.ExtractFile(L"Main.msi", L"Packages\\Main\\Setup", false), PayloadResult::Success);
    EXPECT_EQ(ReadBytes(target), "msi bytes");

    WriteBytes(target, "changed");
    // Without overwrite, an existing target yields Exists and its bytes stay as they were.
    EXPECT_EQ(extractor.ExtractFile(L"Main.msi", L"Packages\\Main\\Setup\\", false), PayloadResult::Exists);
    EXPECT_EQ(ReadBytes(target), "changed") << "an existing file is left alone without overwrite";

    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
    // The target was just made read-only; overwrite must still replace it.
    EXPECT_EQ(extractor.ExtractFile(L"Main.msi", L"Packages\\Main\\Setup\\", true), PayloadResult::Success);
    EXPECT_EQ(ReadBytes(target), "msi bytes") << "overwrite replaces even a read-only file";

    // An empty name and a folder that climbs out of the destination both give OtherFailure, and
    // nothing may appear above the cache.
    EXPECT_EQ(extractor.ExtractFile(L"", L"Packages\\", false), PayloadResult::OtherFailure);
    EXPECT_EQ(extractor.ExtractFile(L"evil.txt", L"..\\..\\", true), PayloadResult::OtherFailure);
    EXPECT_FALSE(Exists(root / L"evil.txt"));
}

TEST_F(PayloadExtractorTest, ACacheFileInUseIsNotWrittenAndSaysSo)
{
    // A file some process holds open without sharing keeps its stale bytes:
    // the write fails, from the payload and from disk alike, and the queue
    // reports it.
    OpenSetup(kSampleEntries);
    extractor.SetDestination(Cache());
    const std::wstring target = Cache() + L"Packages\\Main\\Setup\\Main.msi";
    // The folders and a stale copy are made first so that a file exists to be held open.
    FileOps::CreateFolderTree(Cache() + L"Packages\\Main\\Setup\\");
    WriteBytes(target, "stale");
    {
        // Share mode 0 refuses every other open of the file until held goes out of scope at the
        // closing brace.
        CUniqueFile held(::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(extractor.ExtractFile(L"Main.msi", L"Packages\\Main\\Setup\\", true), PayloadResult::WriteFailed);
        // The same write failure travels the queue path: the answer is ExtractionFailed, with
        // WriteFailed as wParam.
        ASSERT_EQ(extractor.QueueExtraction({{L"Main.msi", L"Packages\\Main\\Setup\\", true}}), PayloadResult::Success);
        UINT message = 0;
        WPARAM code = 0;
        ASSERT_TRUE(sink.WaitFor(AppMessage::ExtractionDone, AppMessage::ExtractionFailed, 10000, message, code));
        EXPECT_EQ(message, static_cast<UINT>(AppMessage::ExtractionFailed));
        EXPECT_EQ(code, static_cast<WPARAM>(PayloadResult::WriteFailed));

        // A second extractor opens a Setup.exe that was never written, so it gets NoPayload and
        // serves files from the plain folder; the copy from disk must fail the same way.
        CPayloadExtractor fromDisk;
        WriteBytes(root / L"plain\\Notices.txt", "notices");
        ASSERT_EQ(fromDisk.OpenPayloadFrom(root / L"plain\\Setup.exe", nullptr), PayloadResult::NoPayload);
        fromDisk.SetDestination(Cache());
        const std::wstring notices = Cache() + L"Notices.txt";
        WriteBytes(notices, "stale");
        CUniqueFile heldNotices(::CreateFileW(notices.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_EQ(fromDisk.ExtractFile(L"Notices.txt", L"", true), PayloadResult::WriteFailed);
        // Access denied (a folder in the file's place) is no success either.
        WriteBytes(root / L"plain\\Readme.txt", "readme");
        // A folder made at the file's own path causes access denied on the copy, which must also
        // map to WriteFailed.
        ASSERT_TRUE(FileOps::CreateFolderTree(Cache() + L"Readme.txt"));
        EXPECT_EQ(fromDisk.ExtractFile(L"Readme.txt", L"", true), PayloadResult::WriteFailed);
    }
    // Once both handles are closed the stale bytes are still there, and a retry then succeeds.
    EXPECT_EQ(ReadBytes(target), "stale");
    EXPECT_EQ(extractor.ExtractFile(L"Main.msi", L"Packages\\Main\\Setup\\", true), PayloadResult::Success);
    EXPECT_EQ(ReadBytes(target), "msi bytes");
}

TEST_F(PayloadExtractorTest, QueuedExtractionSkipsExistingFilesAndReports)
{
    OpenSetup(kSampleEntries);
    // The destination is checked before the request list is looked at.
    EXPECT_EQ(extractor.QueueExtraction({{L"Skin.icf", L"Installer\\Graphic\\", false}}),
              PayloadResult::NoDestination);
    extractor.SetDestination(Cache());
    // An empty list is OtherFailure, not Success.
    EXPECT_EQ(extractor.QueueExtraction({}), PayloadResult::OtherFailure);

    WriteBytes(Cache() + L"Installer\\Configuration.icf", "already here");
    // Main.msi is new and goes to the thread. Configuration.icf already exists and is not to be
    // overwritten, so it is skipped, and its Exists is the value returned.
    const int queued = extractor.QueueExtraction({
        {L"Main.msi", L"Packages\\Main\\Setup\\", false},
        {L"Configuration.icf", L"Installer\\", false},
    });
    EXPECT_EQ(queued, PayloadResult::Exists) << "the result is that of the last entry examined";

    UINT message = 0;
    WPARAM wParam = 99;
    // A skipped entry does not fail the queue: the answer is ExtractionDone with wParam 0, seeded
    // as 99 so the overwrite is visible.
    ASSERT_TRUE(sink.WaitFor(AppMessage::ExtractionDone, AppMessage::ExtractionFailed, 10000, message, wParam));
    EXPECT_EQ(message, AppMessage::ExtractionDone);
    EXPECT_EQ(wParam, 0u);
    EXPECT_EQ(ReadBytes(Cache() + L"Packages\\Main\\Setup\\Main.msi"), "msi bytes");
    EXPECT_EQ(ReadBytes(Cache() + L"Installer\\Configuration.icf"), "already here");

    // A file that is nowhere makes the thread report the failure.
    EXPECT_EQ(extractor.QueueExtraction({{L"Missing.msi", L"Packages\\Main\\Setup\\", true}}), PayloadResult::Success);
    ASSERT_TRUE(sink.WaitFor(AppMessage::ExtractionDone, AppMessage::ExtractionFailed, 10000, message, wParam));
    EXPECT_EQ(message, AppMessage::ExtractionFailed);
    EXPECT_EQ(wParam, static_cast<WPARAM>(PayloadResult::NotFound));
}

// The caller waits for the thread's answer only when something was queued;
// with nothing queued no answer comes, so the count must say so.
TEST_F(PayloadExtractorTest, QueueExtractionTellsHowManyEntriesWentToTheThread)
{
    OpenSetup(kSampleEntries);
    WriteBytes(Cache() + L"Installer\\Configuration.icf", "already here");
    const ExtractionRequest existing{L"Configuration.icf", L"Installer\\", false};
    const ExtractionRequest replaced{L"Configuration.icf", L"Installer\\", true};
    const ExtractionRequest fresh{L"Main.msi", L"Packages\\Main\\Setup\\", false};
    const ExtractionRequest unnamed{L"", L"Packages\\Main\\Setup\\", true};
    // result is what QueueExtraction returns, and queued is how many entries reached the thread;
    // tag 7 is passed for every row.
    const struct
    {
        const char* what;
        std::vector<ExtractionRequest> requests;
        int result;
        size_t queued;
    } cases[] = {
        {"no entries", {}, PayloadResult::OtherFailure, 0},
        {"an entry without a name", {unnamed}, PayloadResult::OtherFailure, 0},
        {"a file in the cache already", {existing}, PayloadResult::Exists, 0},
        {"a file to replace", {replaced}, PayloadResult::Success, 1},
        {"a new file beside one in the cache", {fresh, existing}, PayloadResult::Exists, 1},
        {"a new file after an unnamed one", {unnamed, fresh}, PayloadResult::Success, 1},
    };
    extractor.SetDestination(Cache());
    for (const auto& c : cases)
    {
        // Seeded with 99 so that a call which never writes the count is caught.
        size_t queued = 99;
        EXPECT_EQ(extractor.QueueExtraction(c.requests, 7, &queued), c.result) << c.what;
        EXPECT_EQ(queued, c.queued) << c.what;
        UINT message = 0;
        WPARAM wParam = 0;
        const bool answered =
            sink.WaitFor(AppMessage::ExtractionDone, AppMessage::ExtractionFailed, c.queued ? 10000 : 300, message, wParam);
        // After each row, Main.msi is deleted so that fresh is new again for the next row.
        EXPECT_EQ(answered, c.queued > 0) << c.what << ": the thread answers exactly the queues it was given";
        ::DeleteFileW((Cache() + L"Packages\\Main\\Setup\\Main.msi").c_str());
    }
}

// Several queues may be given before any is answered (one per package being
// cached): each is answered once, under its own tag, with each entry's result.
// Entries that are not required do not fail their queue.
TEST_F(PayloadExtractorTest, QueuesGivenTogetherAreEachAnsweredWithTheirOutcomes)
{
    OpenSetup(kSampleEntries);
    extractor.SetDestination(Cache());
    const unsigned threads = extractor.ExtractionThreads();
    EXPECT_GE(threads, 1u);
    // The worker count lies between one and the hardware thread count, and it stays at least one
    // even when hardware_concurrency reports 0.
    EXPECT_LE(threads, std::max(1u, std::thread::hardware_concurrency()));

    // The fourth field, false, marks an entry as not required: its NotFound is recorded but does
    // not fail queue 1.
    const ExtractionRequest optionalMissing{L"1031.mst", L"Packages\\Main\\Setup\\", true, false};
    const ExtractionRequest package{L"Main.msi", L"Packages\\Main\\Setup\\", true};
    const ExtractionRequest requiredMissing{L"Missing.msi", L"Packages\\Main\\Setup\\", true};
    // Three queues are given before any answer is read; the second argument is the tag each answer
    // carries back.
    ASSERT_EQ(extractor.QueueExtraction({optionalMissing, package}, 1), PayloadResult::Success);
    ASSERT_EQ(extractor.QueueExtraction({requiredMissing}, 2), PayloadResult::Success);
    ASSERT_EQ(extractor.QueueExtraction({{L"Notices.txt", L"", true, false}}, 3), PayloadResult::Success);

    std::map<LPARAM, UINT> answers;
    for (int i = 0; i < 3; ++i)
    {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM tag = 0;
        // Answers may arrive in any order, so they are collected by tag, and each tag must appear
        // exactly once.
        ASSERT_TRUE(sink.WaitFor(AppMessage::ExtractionDone, AppMessage::ExtractionFailed, 10000, message, wParam, &tag));
        EXPECT_EQ(answers.count(tag), 0u) << "queue " << tag << " answered twice";
        answers[tag] = message;
    }
    EXPECT_EQ(answers, (std::map<LPARAM, UINT>{{1, AppMessage::ExtractionDone},
                                               {2, AppMessage::ExtractionFailed},
                                               {3, AppMessage::ExtractionDone}}));
    // TakeOutcomes returns a queue's entries in the order they were given, each with its result,
    // and removes them, so a second call comes back empty.
    const std::vector<ExtractionOutcome> first = extractor.TakeOutcomes(1);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].request.fileName, L"1031.mst");
    EXPECT_EQ(first[0].result, PayloadResult::NotFound);
    EXPECT_EQ(first[1].request.fileName, L"Main.msi");
    EXPECT_EQ(first[1].result, PayloadResult::Success);
    EXPECT_TRUE(extractor.TakeOutcomes(1).empty()) << "outcomes are handed out once";
    ASSERT_EQ(extractor.TakeOutcomes(2).size(), 1u);
    EXPECT_EQ(ReadBytes(Cache() + L"Packages\\Main\\Setup\\Main.msi"), "msi bytes");
    EXPECT_EQ(ReadBytes(Cache() + L"Notices.txt"), "notices");
}

TEST_F(PayloadExtractorTest, ExtractAllWritesEveryEntry)
{
    OpenSetup(kSampleEntries);
    EXPECT_EQ(extractor.ExtractAll(), PayloadResult::NoDestination);
    extractor.SetDestination(Cache());
    EXPECT_EQ(extractor.ExtractAll(), PayloadResult::Success);
    // Every sample entry, folders included, must exist under the cache with its content.
    for (const ArchiveEntry& entry : kSampleEntries)
    {
        // The narrow name is widened one char per wchar_t, which holds for these ASCII names;
        // forward slashes are kept as they are.
        const std::wstring path = Cache() + std::wstring(entry.name.begin(), entry.name.end());
        if (entry.folder)
            EXPECT_TRUE(Exists(path));
        else
            EXPECT_EQ(ReadBytes(path), entry.content) << entry.name;
    }
}

TEST_F(PayloadExtractorTest, ExtractAllIntoAnUnusableFolderReportsTheFirstFailure)
{
    OpenSetup(kSampleEntries);
    // The destination's place is taken by a file, so no file can be created.
    WriteBytes(root / L"blocked", "a file, not a folder");
    extractor.SetDestination(root / L"blocked\\cache\\");
    const int result = extractor.ExtractAll();
    // Either failure code is accepted, since the first failure may come from making the folder or
    // from writing the file.
    EXPECT_TRUE(result == PayloadResult::WriteFailed || result == PayloadResult::PathNotFound) << result;
}

// Not a fixture test: the payload is one per process, and the fixture's own
// extractor would keep the first setup file open.
TEST(PayloadExtractorSafety, EntriesThatClimbOutOfTheDestinationAreRefused)
{
    // Each name is one the EntryPath tests reject; every name gets a fresh folder and a fresh
    // extractor.
    const char* const unsafeNames[] = {
        "../evil.txt", "..\\evil.txt", "a/../../evil.txt", "a/.../evil.txt",
        "/evil.txt",   "C:/evil.txt",  "C:evil.txt",
    };
    for (const char* unsafe : unsafeNames)
    {
        SCOPED_TRACE(unsafe);
        CTempFolder place;
        const std::wstring setup = place / L"deep\\media\\Setup.exe";
        WriteSetupFile(setup, {{"Installer/ok.txt", "fine"}, {unsafe, "evil"}});
        CPayloadExtractor unsafeExtractor;
        // An archive holding an unsafe name still opens; the refusal happens at extraction.
        ASSERT_EQ(unsafeExtractor.OpenPayloadFrom(setup, nullptr), PayloadResult::Success);
        unsafeExtractor.SetDestination(place / L"deep\\cache\\");
        // ExtractAll fails as a whole with OtherFailure, and asking for the file by its last
        // component is refused as well.
        EXPECT_EQ(unsafeExtractor.ExtractAll(), PayloadResult::OtherFailure);
        EXPECT_EQ(unsafeExtractor.ExtractFile(L"evil.txt", L"", true), PayloadResult::OtherFailure);
        // No path anywhere under the temporary folder may contain evil, and the drive-rooted names
        // must not have written to C:\.
        for (const std::wstring& file : ListFiles(place.Path()))
            EXPECT_EQ(file.find(L"evil"), std::wstring::npos) << "written: " << testing::PrintToString(file);
        EXPECT_FALSE(Exists(L"C:\\evil.txt"));
    }
}

TEST_F(PayloadExtractorTest, TextFilesAreUtf16AndReadOnly)
{
    OpenSetup(kSampleEntries);
    // A relative folder with no destination fails with WriteFailed, not NoDestination.
    EXPECT_EQ(extractor.WriteTextFile(L"log.txt", L"Logs\\", L"x"), PayloadResult::WriteFailed)
        << "a relative folder needs a destination";
    extractor.SetDestination(Cache());
    const std::wstring path = Cache() + L"Logs\\deep\\log.txt";
    // Missing folders such as Logs\deep are created on the way.
    EXPECT_EQ(extractor.WriteTextFile(L"log.txt", L"Logs\\deep\\", L"Hällo"), PayloadResult::Success);
    // The file is left read-only after the write and again after the append.
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_EQ(extractor.AppendTextFile(L"log.txt", L"Logs\\deep\\", L" wörld"), PayloadResult::Success);
    EXPECT_TRUE(IsReadOnly(path));
    // The expected bytes are a fixed two-byte prefix followed by the raw wide characters of both
    // pieces, so the append must not add a second prefix.
    EXPECT_EQ(ReadUtf16File(path), std::string("\xFF\xFE", 2) + Utf16Bytes(L"Hällo wörld"));

    // Rewriting replaces the read-only file.
    EXPECT_EQ(extractor.WriteTextFile(L"log.txt", Cache() + L"Logs\\deep\\", L"new"), PayloadResult::Success);
    // An absolute folder reaches the same file, and the read-only file is replaced by the new
    // text.
    EXPECT_EQ(ReadUtf16File(path), std::string("\xFF\xFE", 2) + Utf16Bytes(L"new"));
    // Appending to a file that does not exist fails instead of creating it.
    EXPECT_EQ(extractor.AppendTextFile(L"none.txt", L"Logs\\", L"x"), PayloadResult::WriteFailed);
}

TEST_F(PayloadExtractorTest, WorkingInPlaceFollowsTheLastFolderSet)
{
    OpenSetup(kSampleEntries);
    // Working in place follows whichever of SetWorkingFolder and SetDestination was called last,
    // compared with the setup's own folder.
    extractor.SetWorkingFolder(root / L"media");
    EXPECT_TRUE(extractor.IsWorkingInPlace()) << "the setup runs from inside its working folder";
    extractor.SetDestination(Cache());
    EXPECT_FALSE(extractor.IsWorkingInPlace());
    extractor.SetDestination(MediaFolder());
    EXPECT_TRUE(extractor.IsWorkingInPlace()) << "the setup runs from its own cache folder";

    // Working in place, a file on disk beside the program wins over the archive.
    WriteBytes(MediaFolder() + L"Installer\\Configuration.icf", "disk copy");
    std::vector<std::uint8_t> bytes;
    // Working in place, the copy on disk is returned in preference to the archive's
    // Configuration.icf.
    EXPECT_EQ(extractor.ReadFile(L"Configuration.icf", L"Installer\\", bytes, false), PayloadResult::Success);
    EXPECT_EQ(AsString(bytes), "disk copy");
}

TEST(PayloadExtractorSafety, OnePayloadPerProcess)
{
    CTempFolder place;
    WriteSetupFile(place / L"first\\Setup.exe", {{"a.txt", "first"}});
    WriteSetupFile(place / L"second\\Setup.exe", {{"a.txt", "second"}});
    CPayloadExtractor first;
    ASSERT_EQ(first.OpenPayloadFrom(place / L"first\\Setup.exe", nullptr), PayloadResult::Success);
    CPayloadExtractor sameProgram;
    // The same program reached through a path that differs only in case opens successfully, while
    // a different program gets NoPayload as long as the first is open.
    EXPECT_EQ(sameProgram.OpenPayloadFrom(place / L"FIRST\\setup.exe", nullptr), PayloadResult::Success);
    CPayloadExtractor otherProgram;
    EXPECT_EQ(otherProgram.OpenPayloadFrom(place / L"second\\Setup.exe", nullptr), PayloadResult::NoPayload)
        << "a second program cannot be served while the first is open";
}

TEST(PayloadExtractorFolders, CreateFolderTreeMakesEveryLevel)
{
    CTempFolder root;
    const std::wstring deep = root / L"a\\b\\c\\d\\";
    EXPECT_TRUE(CPayloadExtractor::CreateFolderTree(deep));
    EXPECT_TRUE(Exists(deep));
    // Creating a tree that already exists is true, and a file standing in for one level makes it
    // false.
    EXPECT_TRUE(CPayloadExtractor::CreateFolderTree(deep)) << "an existing folder is fine";
    WriteBytes(root / L"file", "x");
    EXPECT_FALSE(CPayloadExtractor::CreateFolderTree(root / L"file\\sub"));
}

TEST_F(PayloadExtractorTest, ADamagedEntryFailsAndNoFileBesideTheSetupStandsIn)
{
    // The package is the archive's first packed stream: a byte flipped
    // inside it spoils its decoding or its CRC.
    std::string setup = BuildSetupBytes({{"Packages/Main/Setup/Main.msi", PseudoText(4000, 7), false, 0},
                                         {"Installer/Configuration.icf", "[GENERAL]\r\n", false, 1}});
    // The test assumes a 32-byte signature header at the archive's start and flips a byte 40 bytes
    // past it, which the comment above places inside the package's packed stream.
    const size_t signatureHeader = 32;
    // XOR with a nonzero value always changes the byte.
    setup[ArchiveOffset(setup) + signatureHeader + 40] ^= 0x55;
    WriteBytes(SetupPath(), setup);
    // A decoy placed beside the setup: a damaged archive entry must not fall back to a file on
    // disk.
    WriteBytes(MediaFolder() + L"Packages\\Main\\Setup\\Main.msi", "planted beside the setup");
    ASSERT_EQ(extractor.OpenPayloadFrom(SetupPath(), sink.Handle()), PayloadResult::Success);
    extractor.SetDestination(Cache());

    const std::wstring cached = Cache() + L"Packages\\Main\\Setup\\Main.msi";
    // Extraction reports OtherFailure and leaves no partial file in the cache.
    EXPECT_EQ(extractor.ExtractFile(L"Main.msi", L"Packages\\Main\\Setup\\", true), PayloadResult::OtherFailure);
    EXPECT_FALSE(Exists(cached)) << "nothing written in its place";
    std::vector<std::uint8_t> bytes;
    // ReadFile and ReadToMemory fail the same way and hand back no bytes.
    EXPECT_EQ(extractor.ReadFile(L"Main.msi", L"Packages\\Main\\Setup\\", bytes, false), PayloadResult::OtherFailure);
    EXPECT_TRUE(bytes.empty());
    CPayloadBuffer buffer;
    EXPECT_EQ(extractor.ReadToMemory(L"Packages\\Main\\Setup\\Main.msi", buffer), PayloadResult::OtherFailure);
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_FALSE(Exists(cached));
}
