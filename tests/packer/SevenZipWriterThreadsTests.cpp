#include "tools/packer/SevenZipWriter.h"

#include "base/UniqueHandle.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>


#include <cstdint>
#include <random>
#include <sstream>

namespace
{
// Bytes that compress somewhat, like text or code: words drawn from a small
// vocabulary, with x86 call instructions (E8) among them.
std::vector<std::uint8_t> SomeBytes(unsigned seed, std::size_t size)
{
    std::mt19937 random(seed);
    const char* words[] = {"setup ", "package ", "\xE8\x10\x20\x00\x00", "folder ", "\x8B\x45\xFC", "cache\r\n"};
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < size)
    {
        const std::string word = words[random() % 6];
        bytes.insert(bytes.end(), word.begin(), word.end());
        if (random() % 5 == 0)
            bytes.push_back(static_cast<std::uint8_t>(random()));
    }
    bytes.resize(size);
    return bytes;
}

struct Packed
{
    bool written = false;
    std::string bytes;
    std::string error;
    std::size_t x86Blocks = 0;
};

// Eight blocks of various sizes, two of them offered the x86 filter, and
// optionally a file that cannot be opened in block 5. With `chunkBytes`,
// the blocks over that size are LZMA2 in chunks of it.
Packed Pack(unsigned threads, std::uint64_t largestBlockHeld, const std::wstring& lockedFile = {},
            std::uint64_t chunkBytes = 0)
{
    CSevenZipWriter writer(5);
    writer.SetThreads(threads, largestBlockHeld);
    writer.SetChunkBytes(chunkBytes);
    writer.AddFolder(u"Packages");
    for (std::size_t block = 0; block < 8; ++block)
    {
        for (unsigned file = 0; file < 3; ++file)
        {
            const std::u16string name = u"Packages/b" + std::u16string(1, char16_t(u'0' + block)) + u"/f" +
                                        std::u16string(1, char16_t(u'0' + file));
            writer.AddFileBytes(name, SomeBytes(unsigned(block * 10 + file), 20000 + block * 9000 + file * 3), block);
        }
    }
    writer.AddFileBytes(u"empty.txt", {}, 3);
    writer.SetBlockFilter(2, BlockFilter::X86);
    writer.SetBlockFilter(6, BlockFilter::X86);
    if (!lockedFile.empty())
        writer.AddFile(u"Packages/b5/locked.bin", lockedFile, 5);
    std::ostringstream out;
    Packed packed;
    packed.written = writer.Write(out, packed.error);
    packed.bytes = out.str();
    packed.x86Blocks = writer.X86Blocks();
    return packed;
}
} // namespace

TEST(SevenZipWriterThreads, TheArchiveIsTheSameWhateverTheThreads)
{
    const Packed sequential = Pack(1, CSevenZipWriter::kLargestBlockHeld);
    ASSERT_TRUE(sequential.written) << sequential.error;
    ASSERT_GT(sequential.bytes.size(), 32u);
    EXPECT_EQ(sequential.bytes.compare(0, 6, "7z\xBC\xAF\x27\x1C"), 0);
    for (unsigned threads : {2u, 3u, 8u})
    {
        SCOPED_TRACE(threads);
        const Packed parallel = Pack(threads, CSevenZipWriter::kLargestBlockHeld);
        ASSERT_TRUE(parallel.written) << parallel.error;
        EXPECT_EQ(parallel.x86Blocks, sequential.x86Blocks);
        EXPECT_TRUE(parallel.bytes == sequential.bytes) << parallel.bytes.size() << " bytes against "
                                                        << sequential.bytes.size();
    }
}

TEST(SevenZipWriterThreads, ChunkedBlocksAreTheSameWhateverTheThreads)
{
    // Blocks 1 to 7 (over 70 000 bytes) are LZMA2 in chunks, two of them
    // offered the x86 filter; the larger ones also go straight into the
    // output.
    const Packed sequential = Pack(1, 100000, {}, 70000);
    ASSERT_TRUE(sequential.written) << sequential.error;
    EXPECT_FALSE(sequential.bytes == Pack(1, 100000).bytes);
    for (unsigned threads : {2u, 3u, 8u})
    {
        SCOPED_TRACE(threads);
        const Packed parallel = Pack(threads, 100000, {}, 70000);
        ASSERT_TRUE(parallel.written) << parallel.error;
        EXPECT_EQ(parallel.x86Blocks, sequential.x86Blocks);
        EXPECT_TRUE(parallel.bytes == sequential.bytes);
    }
}

TEST(SevenZipWriterThreads, BlocksTooLargeToHoldGoStraightIntoTheOutputUnchanged)
{
    const Packed sequential = Pack(1, CSevenZipWriter::kLargestBlockHeld);
    // Blocks 4 to 7 (over 100 000 bytes each) are written in their turn.
    const Packed straight = Pack(3, 100000);
    ASSERT_TRUE(straight.written) << straight.error;
    EXPECT_TRUE(straight.bytes == sequential.bytes);
}

TEST(SevenZipWriterThreads, AFileThatCannotBeOpenedFailsTheSameWay)
{
    TestFiles::CTempFolder folder;
    const std::wstring locked = folder / L"locked.bin";
    TestFiles::WriteBytes(locked, "bytes that will not be read");
    // Opened without sharing: the writer cannot open it while this is held.
    const CUniqueFile holder(CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);

    const Packed sequential = Pack(1, CSevenZipWriter::kLargestBlockHeld, locked);
    EXPECT_FALSE(sequential.written);
    EXPECT_NE(sequential.error.find("locked.bin"), std::string::npos) << sequential.error;
    const Packed parallel = Pack(4, CSevenZipWriter::kLargestBlockHeld, locked);
    EXPECT_FALSE(parallel.written);
    EXPECT_EQ(parallel.error, sequential.error);
}
