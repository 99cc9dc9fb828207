// The archive reader against damaged and unusual setup files, the solid block
// cache, and stopping the extraction thread.
#include "payload/PayloadExtractor.h"

#include "payload/PayloadImage.h"
#include "payload/PayloadResult.h"
#include "payload/SevenZipArchive.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <map>

using namespace TestFiles;

namespace
{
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

std::unique_ptr<CSevenZipArchive> OpenArchiveFile(const std::wstring& path)
{
    CUniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::int64_t marker = FindPayloadMarkerInFile(file.Get());
    if (marker < 0)
        return nullptr;
    return CSevenZipArchive::Open(std::move(file), static_cast<std::uint64_t>(marker) + 16);
}

// Opens a (possibly damaged) setup file, unpacks and reads everything, and
// checks that each outcome is one of the documented ones and that every file
// that was written holds exactly its original bytes.
void CheckDamagedSetup(const std::wstring& setup, const std::vector<ArchiveEntry>& original,
                       const CTempFolder& place)
{
    std::map<std::wstring, std::string> expected;
    for (const ArchiveEntry& entry : original)
    {
        if (entry.folder)
            continue;
        std::wstring name(entry.name.begin(), entry.name.end());
        for (auto& c : name)
            if (c == L'/')
                c = L'\\';
        expected[name] = entry.content;
    }

    CPayloadExtractor extractor;
    const int opened = extractor.OpenPayloadFrom(setup, nullptr);
    ASSERT_TRUE(opened == PayloadResult::Success || opened == PayloadResult::NoPayload) << opened;
    const std::wstring destination = place / L"out\\";
    extractor.SetDestination(destination);
    const int all = extractor.ExtractAll();
    if (opened == PayloadResult::Success)
        EXPECT_TRUE(all == PayloadResult::Success || all == PayloadResult::OtherFailure) << all;
    else
        EXPECT_EQ(all, PayloadResult::NoArchive);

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
    for (const std::wstring& file : ListFiles(place.Path()))
        EXPECT_TRUE(file.rfind(L"out\\", 0) == 0 || file == L"Setup.exe") << testing::PrintToString(file);
}
} // namespace

TEST(PayloadArchive, EveryFlippedByteEndsInADocumentedResult)
{
    const std::vector<ArchiveEntry> entries = SmallTwoBlockPayload();
    const std::string good = BuildSetupBytes(entries);
    const std::size_t archiveStart = ArchiveOffset(good);
    for (std::size_t offset = archiveStart; offset < good.size(); ++offset)
    {
        SCOPED_TRACE("flipped byte at archive offset " + std::to_string(offset - archiveStart));
        std::string damaged = good;
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0x5C);
        CTempFolder place;
        WriteBytes(place / L"Setup.exe", damaged);
        CheckDamagedSetup(place / L"Setup.exe", entries, place);
        if (HasFatalFailure() || HasFailure())
            break;
    }
}

TEST(PayloadArchive, TruncatedFilesEndInADocumentedResult)
{
    const std::vector<ArchiveEntry> entries = SmallTwoBlockPayload();
    const std::string good = BuildSetupBytes(entries);
    const std::size_t archiveStart = ArchiveOffset(good);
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
    const std::size_t markerAt = ArchiveOffset(setup) - 16;
    const std::string image = setup.substr(0, markerAt);
    const std::string padded = image + std::string((1u << 20) - image.size() - 7, 'x') + setup.substr(markerAt);
    CTempFolder place;
    WriteBytes(place / L"Setup.exe", padded);
    CPayloadExtractor extractor;
    ASSERT_EQ(extractor.OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
    CPayloadBuffer buffer;
    ASSERT_EQ(extractor.ReadToMemory(L"a.txt", buffer), PayloadResult::Success);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()), "payload");
}

TEST(PayloadArchive, ASolidBlockIsDecodedOnceForAllItsFiles)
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
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        ASSERT_TRUE(archive->Extract(i, data, size));
        const int source = archive->FindBySuffix(archive->Entries()[i].name);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size),
                  entries[static_cast<std::size_t>(source)].content);
    }
    EXPECT_EQ(archive->BlocksDecoded(), 2u) << "one decode per block, not one per file";
    // The setup's own block stays decoded while package blocks come and go.
    const std::uint8_t* again = nullptr;
    std::size_t againSize = 0;
    ASSERT_TRUE(archive->Extract(0, again, againSize));
    EXPECT_EQ(archive->BlocksDecoded(), 2u);

    // Visiting everything decodes each block once more, on the helper thread,
    // and leaves the last block cached.
    auto visited = OpenArchiveFile(place / L"Setup.exe");
    std::size_t files = 0;
    const int outcome = visited->VisitAll(
        [&](std::uint32_t index, const std::uint8_t* data, std::size_t size) {
            const int source = visited->FindBySuffix(visited->Entries()[index].name);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size),
                      entries[static_cast<std::size_t>(source)].content);
            ++files;
            return 0;
        },
        -1);
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(files, entries.size());
    EXPECT_EQ(visited->BlocksDecoded(), 2u);
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(visited->Extract(static_cast<std::uint32_t>(visited->FindBySuffix(L"b.msi")), data, size));
    EXPECT_EQ(visited->BlocksDecoded(), 2u) << "the block visited last stays cached";
}

TEST(PayloadArchive, AVisitorThatStopsEndsTheWalkWithItsResult)
{
    std::vector<ArchiveEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back({"f" + std::to_string(i), PseudoText(100000, i)});
    CTempFolder place;
    WriteSetupFile(place / L"Setup.exe", entries);
    auto archive = OpenArchiveFile(place / L"Setup.exe");
    int calls = 0;
    EXPECT_EQ(archive->VisitAll([&](std::uint32_t, const std::uint8_t*, std::size_t) { return ++calls == 3 ? 4 : 0; }, -1), 4);
    EXPECT_EQ(calls, 3);
    // The interrupted block was not kept: reading decodes it again, correctly.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(archive->Extract(9, data, size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), entries[9].content);
}

TEST(PayloadArchive, DestructionStopsABusyExtractionThreadInTime)
{
    CTempFolder place;
    const std::string big = PseudoText(96u << 20, 5);
    WriteSetupFile(place / L"Setup.exe", {{"small.txt", "small"}, {"Packages/Big/big.bin", big, false, 1}}, 0);
    auto extractor = std::make_unique<CPayloadExtractor>();
    ASSERT_EQ(extractor->OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
    extractor->SetDestination(place / L"out");
    ASSERT_EQ(extractor->QueueExtraction({{L"big.bin", L"Packages\\Big\\", true}}), PayloadResult::Success);
    ::Sleep(30);
    const DWORD start = ::GetTickCount();
    extractor.reset();
    const DWORD elapsed = ::GetTickCount() - start;
    EXPECT_LT(elapsed, 3000u + 500u);
    // The payload lock was released: a new extractor can read again.
    CPayloadExtractor again;
    ASSERT_EQ(again.OpenPayloadFrom(place / L"Setup.exe", nullptr), PayloadResult::Success);
    CPayloadBuffer buffer;
    EXPECT_EQ(again.ReadToMemory(L"small.txt", buffer), PayloadResult::Success);
    EXPECT_FALSE(Exists(place / L"out\\Packages\\Big\\big.bin.partial"));
}
