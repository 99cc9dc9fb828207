// Writes a 7z archive whose files are LZMA-compressed in solid blocks. Each
// block is one 7z folder, so a reader decodes only the block that holds the
// file it wants: the packer keeps the setup's own small files apart from the
// large package files. A block of x86 or x64 programs may pass the x86 branch
// filter (BCJ) before LZMA, which makes machine code compress better; the
// folder then has the two coders that stock 7-Zip writes for it.
//
// Blocks are encoded side by side, one per thread, into memory and written
// in order: the archive is the same whatever the number of threads. A block
// much larger than the dictionary (a large file is a block by itself) is
// LZMA2 instead, cut into chunks that are encoded side by side; each chunk
// starts afresh, so the chunks, and so the archive, do not depend on the
// number of threads either.
//
// The dictionary is at most kMostDictionary whatever the level: the setup
// decodes one block per core, each with a dictionary of its own, and this
// bounds the memory that unpacking takes.
//
// Folder entries are listed before every file, so an extractor that walks the
// archive in order always meets a folder before its contents.
#pragma once

extern "C" {
#include "7zTypes.h"
}

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

enum class BlockFilter
{
    None,
    X86, // the x86 branch converter (BCJ), for x86 and x64 machine code
};

class CSevenZipWriter
{
public:
    explicit CSevenZipWriter(int compressionLevel = kDefaultLevel) : m_level(compressionLevel) {}
    static constexpr int kDefaultLevel = 9;
    static constexpr std::uint32_t kMostDictionary = std::uint32_t{24} << 20;

    // Names use "/" between components and are stored as given.
    void AddFolder(const std::u16string& name);
    void AddFile(const std::u16string& name, const std::filesystem::path& source, std::size_t block);
    void AddFileBytes(const std::u16string& name, std::vector<std::uint8_t> bytes, std::size_t block);
    // Blocks are not filtered unless this says so. A block of programs gets
    // the x86 filter only where it comes out smaller with it.
    void SetBlockFilter(std::size_t block, BlockFilter filter);
    // How many blocks are encoded side by side (0: one per processor core, at
    // most kMostThreads; each takes about 11 times its dictionary in memory).
    // A block of more than `largestBlockHeld` bytes is encoded straight into
    // the output when its turn comes instead of being held in memory.
    void SetThreads(unsigned threads, std::uint64_t largestBlockHeld = kLargestBlockHeld);
    static constexpr unsigned kMostThreads = 8;
    static constexpr std::uint64_t kLargestBlockHeld = std::uint64_t{64} << 20;
    // A block of more than one chunk is LZMA2 in chunks of this many bytes
    // (0: four times the dictionary, as stock 7-Zip cuts them).
    void SetChunkBytes(std::uint64_t bytes) { m_chunkBytes = bytes; }
    // After Write: how many blocks pass the x86 filter.
    std::size_t X86Blocks() const { return m_x86Blocks; }

    // Writes the archive at the stream's current position (seeks back once to
    // fill in the start header). False with a message on failure.
    bool Write(std::ostream& out, std::string& error);

private:
    struct Item
    {
        std::u16string name;
        bool isFolder = false;
        bool fromMemory = false;
        std::filesystem::path source;
        std::vector<std::uint8_t> bytes;
        std::size_t block = 0;
        // Filled while writing.
        std::uint64_t plannedSize = 0;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        bool hasStream = false;
    };
    enum class Coder
    {
        Lzma,
        Lzma2, // in chunks encoded side by side
    };
    struct Block
    {
        BlockFilter filter = BlockFilter::None;
        Coder coder = Coder::Lzma;
        std::vector<Item*> files;
        std::uint64_t plannedSize = 0;
        std::uint64_t packSize = 0;
        std::uint64_t unpackSize = 0;
        std::vector<std::uint8_t> coderProps;
    };

    struct BlockReader;

    enum class Pass
    {
        Done,
        OverLimit,
        Failed,
    };
    static constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

    bool EncodeBlocks(std::vector<Block>& blocks, std::ostream& out, std::string& error);
    bool EncodeBlock(Block& block, std::ostream& out, std::string& error);
    // Encodes the block once into `out` (nullptr: counts the packed bytes
    // only), filling in its sizes, its files' sizes and checksums, and its
    // filter. More than `limit` packed bytes stop it with nothing written
    // past the limit (OverLimit): the block must then be encoded again.
    Pass Encode(Block& block, BlockFilter filter, std::ostream* out, std::uint64_t limit, std::string& error);
    SRes EncodeLzma(Block& block, ISeqInStreamPtr input, ISeqOutStreamPtr output);
    SRes EncodeLzma2(Block& block, ISeqInStreamPtr input, ISeqOutStreamPtr output);
    std::uint64_t ChunkBytes() const;
    unsigned Threads() const;
    std::vector<std::uint8_t> BuildHeader(const std::vector<Item*>& order,
                                          const std::vector<Block>& blocks) const;

    int m_level;
    unsigned m_threads = 0;
    std::uint64_t m_largestBlockHeld = kLargestBlockHeld;
    std::uint64_t m_chunkBytes = 0;
    std::vector<Item> m_items;
    std::map<std::size_t, BlockFilter> m_filters;
    std::size_t m_x86Blocks = 0;
};
