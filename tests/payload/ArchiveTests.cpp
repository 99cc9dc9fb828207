// The archive reader against damaged and unusual setup files, the solid block
// cache, and stopping the extraction thread.
#include "payload/PayloadExtractor.h"

#include "payload/PayloadLocator.h"
#include "payload/PayloadResult.h"
#include "payload/SevenZipArchive.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace TestFiles;

namespace
{
// Five entries: a folder, which has no bytes, and four files, with the two package files given
// block 1 through the fourth field.
std::vector<ArchiveEntry> SmallTwoBlockPayload()
{
    return {
        {"Installer", "", true},
        {"Installer/Configuration.icf", PseudoText(300, 1)},
        {"Installer/Language/Installer_1033.txt", PseudoText(200, 2)},
        {"Packages/A/Setup/A.msi", PseudoText(400, 3), false, 1},
        {"Packages/A/Setup/1031.mst", PseudoText(100, 4), false, 1},
    };
}

// The handle is opened for reading with read sharing and passed as a CUniqueFile to
// OpenPayloadArchive.
std::unique_ptr<CSevenZipArchive> OpenArchiveFile(const std::wstring& path)
{
    return OpenPayloadArchive(CUniqueFile(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

// Opens a (possibly damaged) setup file, unpacks and reads everything, and
// checks that each outcome is one of the documented ones and that every file
// that was written holds exactly its original bytes.
void CheckDamagedSetup(const std::wstring& setup, const std::vector<ArchiveEntry>& original,
                       const CTempFolder& place)
{
    // Keys use backslashes because ReadToMemory and ListFiles address files with them; folder
    // entries are skipped since they have no bytes to compare.
    std::map<std::wstring, std::string> expected;
    for (const ArchiveEntry& entry : original)
    {
        if (entry.folder)
            continue;
        // A char-by-char widening, which is correct only for the ASCII names these tests use.
        std::wstring name(entry.name.begin(), entry.name.end());
        for (auto& c : name)
            if (c == L'/')
                c = L'\\';
        expected[name] = entry.content;
    }

    CPayloadExtractor extractor;
    // Damage can hide the payload entirely, so NoPayload is accepted beside Success; any other
    // result fails the test.
    const int opened = extractor.OpenPayloadFrom(setup, nullptr);
    ASSERT_TRUE(opened == PayloadResult::Success || opened == PayloadResult::NoPayload) << opened;
    // The trailing backslash lets the loop below build full paths as destination + written.
    const std::wstring destination = place / L"out\\";
    extractor.SetDestination(destination);
    const int all = extractor.ExtractAll();
    // Extraction of a found payload may fail, but only as OtherFailure; without a payload it must
    // report NoArchive.
    if (opened == PayloadResult::Success)
        EXPECT_TRUE(all == PayloadResult::Success || all == PayloadResult::OtherFailure) << all;
    else
        EXPECT_EQ(all, PayloadResult::NoArchive);

    // Each read may fail in one of three ways, but whatever bytes come back must match the
    // original exactly: damage may stop a file, never alter it.
    for (const auto& file : expected)
    {
        CPayloadBuffer buffer;
        const int read = extractor.ReadToMemory(file.first, buffer);
        EXPECT_TRUE(read == PayloadResult::Success || read == PayloadResult::NotFound ||
                    read == PayloadResult::OtherFailure)
            << read;
        if (!buffer.IsEmpty())
        {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()), file.second);
        }
    }
    for (const std::wstring& written : ListFiles(destination))
    {
        const auto it = expected.find(written);
        ASSERT_NE(it, expected.end()) << "unexpected file " << testing::PrintToString(written);
        EXPECT_EQ(ReadBytes(destination + written), it->second) << testing::PrintToString(written);
    }
    // Apart from the setup itself, nothing may be written outside out\, which catches stray
    // temporary files.
    for (const std::wstring& file : ListFiles(place.Path()))
        EXPECT_TRUE(file.rfind(L"out\\", 0) == 0 || file == L"Setup.exe") << testing::PrintToString(file);
}
} // namespace

// Blocks decoded whole and kept, or (with the limit at 0) streamed.
class PayloadArchiveBothWays : public testing::TestWithParam<std::uint64_t>
{
protected:
    // The limit is static, so TearDown puts it back to 4u << 20 and later tests do not inherit the
    // 0 of the streamed run.
    void SetUp() override { CSevenZipArchive::SetKeptBlockLimit(GetParam()); }
    void TearDown() override { CSevenZipArchive::SetKeptBlockLimit(4u << 20); }
};

// Each parameterised test runs twice: with 4 MiB as the kept-block limit and with 0.
INSTANTIATE_TEST_SUITE_P(KeptAndStreamed, PayloadArchiveBothWays, testing::Values(4u << 20, 0u));

TEST_P(PayloadArchiveBothWays, EveryFlippedByteEndsInADocumentedResult)
{
    const std::vector<ArchiveEntry> entries = SmallTwoBlockPayload();
    const std::string good = BuildSetupBytes(entries);
    const std::size_t archiveStart = ArchiveOffset(good);
    // Every byte from the archive start to the end is damaged in turn; XOR with 0x5C always
    // changes the byte because the mask is nonzero.
    for (std::size_t offset = archiveStart; offset < good.size(); ++offset)
    {
        SCOPED_TRACE("flipped byte at archive offset " + std::to_string(offset - archiveStart));
        std::string damaged = good;
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0x5C);
        CTempFolder place;
        WriteBytes(place / L"Setup.exe", damaged);
        CheckDamagedSetup(place / L"Setup.exe", entries, place);
        // The loop stops at the first failing offset so that one fault does not repeat through
        // hundreds of offsets.
        if (HasFatalFailure() || HasFailure())
            break;
    }
}

TEST_P(PayloadArchiveBothWays, TruncatedFilesEndInADocumentedResult)
{
    const std::vector<ArchiveEntry> entries = SmallTwoBlockPayload();
    const std::string good = BuildSetupBytes(entries);
    const std::size_t archiveStart = ArchiveOffset(good);
    // Cuts fall inside the 16-byte marker (8 before the archive), right at the archive start, 20
    // and 32 bytes into it, further in, 40 bytes short of the end and one byte short.
    for (std::size_t length : {archiveStart - 8, archiveStart, archiveStart + 20, archiveStart + 32,
                               archiveStart + 200, good.size() - 40, good.size() - 1})
    {
        SCOPED_TRACE("truncated to " + std::to_string(length));
        CTempFolder place;
        WriteBytes(place / L"Setup.exe", good.substr(0, length));
        CheckDamagedSetup(place / L"Setup.exe", entries, place);
    }
}

TEST(PayloadArchive, DataAppendedAfterTheArchiveIsIgnored)
{
    // A code signature is appended after the payload when a setup is signed.
    const std::vector<ArchiveEntry> entries = SmallTwoBlockPayload();
    // 5000 bytes of text follow the archive, yet the package file must still come out byte for
    // byte.
    CTempFolder place;
    WriteBytes(place / L"Setup.exe", BuildSetupBytes(entries) + PseudoText(5000, 9));
    CPayloadExtractor extractor;
    ASSERT_EQ(extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
    extractor.SetDestination(place / L"out");
    EXPECT_EQ(extractor.ExtractAll(), PayloadResult::Success);
    EXPECT_EQ(ReadBytes(place / L"out\\Packages\\A\\Setup\\A.msi"), entries[3].content);
}

TEST(PayloadArchive, TheFirstMarkerCountsEvenAcrossReadChunks)
{
    // The program image is larger than one read chunk and the marker straddles
    // a chunk boundary.
    const std::string setup = BuildSetupBytes({{"a.txt", "payload"}});
    // The marker occupies the 16 bytes just before the archive offset.
    const std::size_t markerAt = ArchiveOffset(setup) - 16;
    const std::string image = setup.substr(0, markerAt);
    // Padding places the marker start 7 bytes before the 1 MiB offset, so 7 of its 16 bytes fall
    // before that offset and 9 after it.
    const std::string padded = image + std::string((1u << 20) - image.size() - 7, 'x') + setup.substr(markerAt);
    CTempFolder place;
    WriteBytes(place / L"Setup.exe", padded);
    CPayloadExtractor extractor;
    ASSERT_EQ(extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
    CPayloadBuffer buffer;
    ASSERT_EQ(extractor.ReadToMemory(L"a.txt", buffer), PayloadResult::Success);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()), "payload");
}

namespace
{
// Collects every visited file's bytes; Begin can stop the walk at a count.
class CCollector : public CSevenZipArchive::IVisitor
{
public:
    // With the default stopAt of -1 the walk is never stopped, since the map holds at least one
    // entry once Begin has run.
    CCollector(std::map<std::uint32_t, std::string>& files, std::mutex& lock, int stopAt = -1)
        : m_files(files), m_lock(lock), m_stopAt(stopAt)
    {
    }
    // Begin records the index for the Write calls that follow and inserts an empty string, so
    // files with no bytes are still counted.
    int Begin(std::uint32_t index) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // m_index belongs to this collector while the map and mutex are shared, so each collector
        // follows its own current file.
        m_index = index;
        m_files[index];
        // When the number of files begun reaches m_stopAt, 4 is returned; the stopping test
        // expects VisitAll to return that same 4.
        return static_cast<int>(m_files.size()) == m_stopAt ? 4 : 0;
    }
    int Write(const std::uint8_t* data, std::size_t size) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_files[m_index].append(reinterpret_cast<const char*>(data), size);
        return 0;
    }
    // An intact file gives 0 and a file reported as not intact gives 7, a value distinct from
    // Begin's 4.
    int End(bool intact) override { return intact ? 0 : 7; }

private:
    std::map<std::uint32_t, std::string>& m_files;
    std::mutex& m_lock;
    int m_stopAt;
    std::uint32_t m_index = 0;
};

// A failed read is recorded as a non-fatal failure naming the index, and whatever bytes were
// filled are still returned.
std::string Read(CSevenZipArchive& archive, std::uint32_t index)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(archive.ReadEntry(index, bytes), CSevenZipArchive::ReadResult::Done) << index;
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

// Forty 2000-byte files share one block and one file sits in block 1, so two blocks in total.
TEST(PayloadArchive, SmallBlocksAreDecodedOnceForAllTheirFiles)
{
    std::vector<ArchiveEntry> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back({"Installer/file" + std::to_string(i) + ".txt", PseudoText(2000, i)});
    entries.push_back({"Packages/B/b.msi", PseudoText(1000, 99), false, 1});
    CTempFolder place;
    WriteSetupFile(place / L"Setup.exe", entries);
    auto archive = OpenArchiveFile(place / L"Setup.exe");
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->Entries().size(), entries.size());
    for (std::uint32_t i = 0; i < archive->Entries().size(); ++i)
    {
        const int source = archive->FindBySuffix(archive->Entries()[i].name);
        EXPECT_EQ(Read(*archive, i), entries[static_cast<std::size_t>(source)].content);
    }
    // 41 reads must cost only 2 decodes, one per block.
    EXPECT_EQ(archive->BlocksDecoded(), 2u) << "one decode per block, not one per file";
    // Reading entry 0 again must not decode its block a second time.
    Read(*archive, 0);
    EXPECT_EQ(archive->BlocksDecoded(), 2u) << "the setup's own block stays decoded";

    auto visited = OpenArchiveFile(place / L"Setup.exe");
    std::map<std::uint32_t, std::string> files;
    std::mutex lock;
    // The factory builds a collector per call, all writing into one map under one lock, with 2 as
    // the worker count.
    EXPECT_EQ(visited->VisitAll([&] { return std::make_unique<CCollector>(files, lock); }, 2, -1), 0);
    ASSERT_EQ(files.size(), entries.size());
    for (const auto& file : files)
        EXPECT_EQ(file.second, entries[static_cast<std::size_t>(visited->FindBySuffix(visited->Entries()[file.first].name))].content);
    EXPECT_EQ(visited->BlocksDecoded(), 2u);
    Read(*visited, static_cast<std::uint32_t>(visited->FindBySuffix(L"b.msi")));
    // Reading after the visit still needs no new decode, so the visit leaves small blocks cached.
    EXPECT_EQ(visited->BlocksDecoded(), 2u) << "small blocks stay decoded after a visit";
}

TEST(PayloadArchive, LargeBlocksAreStreamedInPiecesByAnyNumberOfWorkers)
{
    // Three blocks above the kept size: every file is decoded as a stream,
    // and reading one file decodes its block only up to that file's end.
    // At level 1 (a 256 KB dictionary) the writer cuts blocks this large
    // into LZMA2 chunks, so the chunks are read here too.
    std::vector<ArchiveEntry> entries = {{"Installer/Configuration.icf", PseudoText(500, 1)}};
    // Each file is 2 MiB plus 1000 per block plus its index, e.g. block 2 file 1 is 2 097 152 +
    // 2000 + 1 = 2 099 153 bytes.
    for (std::size_t block = 1; block <= 3; ++block)
        for (int i = 0; i < 3; ++i)
            entries.push_back({"Packages/P" + std::to_string(block) + "/f" + std::to_string(i) + ".bin",
                               PseudoText((2u << 20) + 1000 * block + static_cast<unsigned>(i), 10 * block + i), false,
                               block});
    CTempFolder place;
    // The final 1 is the level that the test comment says cuts these blocks into LZMA2 chunks.
    WriteSetupFile(place / L"Setup.exe", entries, 1);
    for (unsigned workers : {1u, 2u, 4u})
    {
        SCOPED_TRACE(workers);
        auto archive = OpenArchiveFile(place / L"Setup.exe");
        std::map<std::uint32_t, std::string> files;
        std::mutex lock;
        EXPECT_EQ(archive->VisitAll([&] { return std::make_unique<CCollector>(files, lock); }, workers, -1), 0);
        ASSERT_EQ(files.size(), entries.size());
        for (const auto& file : files)
            EXPECT_EQ(file.second, entries[static_cast<std::size_t>(archive->FindBySuffix(archive->Entries()[file.first].name))].content);
        // Four decodes, the installer block and three large blocks, whatever the worker count.
        EXPECT_EQ(archive->BlocksDecoded(), 4u);
    }
    auto archive = OpenArchiveFile(place / L"Setup.exe");
    // P2/f2.bin is entries[6]: after the one installer file come three per block, so block 2's
    // third file sits at 1 + 3 + 2.
    const std::uint32_t last = static_cast<std::uint32_t>(archive->FindBySuffix(L"P2/f2.bin"));
    std::size_t pieces = 0;
    std::string bytes;
    EXPECT_EQ(archive->ReadEntry(last, [&](const std::uint8_t* data, std::size_t size) {
        ++pieces;
        bytes.append(reinterpret_cast<const char*>(data), size);
        return true;
    }), CSevenZipArchive::ReadResult::Done);
    EXPECT_EQ(bytes, entries[6].content);
    EXPECT_GT(pieces, 4u) << "handed out in pieces, not as one buffer";
    // A callback that returns false makes the read end as Refused.
    EXPECT_EQ(archive->ReadEntry(last, [](const std::uint8_t*, std::size_t) { return false; }),
              CSevenZipArchive::ReadResult::Refused);
}

TEST(PayloadArchive, AVisitorThatStopsEndsTheWalkWithItsResult)
{
    std::vector<ArchiveEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back({"f" + std::to_string(i), PseudoText(100000, i)});
    CTempFolder place;
    WriteSetupFile(place / L"Setup.exe", entries);
    auto archive = OpenArchiveFile(place / L"Setup.exe");
    std::map<std::uint32_t, std::string> files;
    std::mutex lock;
    // With one worker and stopAt 3 the walk returns the collector's 4 after exactly three files
    // were begun.
    EXPECT_EQ(archive->VisitAll([&] { return std::make_unique<CCollector>(files, lock, 3); }, 1, -1), 4);
    EXPECT_EQ(files.size(), 3u);
    // The archive stays usable after a stopped walk: the last file still reads whole.
    EXPECT_EQ(Read(*archive, 9), entries[9].content);
}

TEST(PayloadArchive, ABlockThatCannotBeStreamedStopsAtTheMemoryLimit)
{
    CTempFolder place;
    WriteSetupFile(place / L"Setup.exe", {{"a.txt", PseudoText(5000, 1)}});
    auto archive = OpenArchiveFile(place / L"Setup.exe");
    // A 4000-byte limit is below the 5000-byte file, so reading into a buffer reports TooLarge.
    archive->SetInMemoryLimit(4000);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(archive->ReadEntry(0, bytes), CSevenZipArchive::ReadResult::TooLarge);
    // A limit equal to the file size is enough.
    archive->SetInMemoryLimit(5000);
    EXPECT_EQ(archive->ReadEntry(0, bytes), CSevenZipArchive::ReadResult::Done);
}

TEST(PayloadArchive, DestructionStopsABusyExtractionThreadInTime)
{
    CTempFolder place;
    const std::string big = PseudoText(96u << 20, 5);
    // A 96 MiB file in block 1 keeps the extraction thread busy long enough to be interrupted.
    WriteSetupFile(place / L"Setup.exe", {{"small.txt", "small"}, {"Packages/Big/big.bin", big, false, 1}}, 0);
    auto extractor = std::make_unique<CPayloadExtractor>();
    ASSERT_EQ(extractor->OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
    extractor->SetDestination(place / L"out");
    // QueueExtraction returns while the work continues; the 30 ms pause lets the thread get
    // started.
    ASSERT_EQ(extractor->QueueExtraction({{L"big.bin", L"Packages\\Big\\", true}}), PayloadResult::Success);
    ::Sleep(30);
    const DWORD start = ::GetTickCount();
    extractor.reset();
    const DWORD elapsed = ::GetTickCount() - start;
    // Destroying the extractor must stop the thread and return within 3.5 seconds.
    EXPECT_LT(elapsed, 3000u + 500u);
    // The payload lock was released: a new extractor can read again.
    CPayloadExtractor again;
    // A fresh extractor opening the same setup shows the earlier one let go of the file.
    ASSERT_EQ(again.OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
    CPayloadBuffer buffer;
    EXPECT_EQ(again.ReadToMemory(L"small.txt", buffer), PayloadResult::Success);
    // The interrupted extraction leaves no big.bin.partial behind.
    EXPECT_FALSE(Exists(place / L"out\\Packages\\Big\\big.bin.partial"));
}
