// Writes a 7z archive whose files are LZMA-compressed in solid blocks. Each
// block is one 7z folder, so a reader decodes only the block that holds the
// file it wants: the packer keeps the setup's own small files apart from the
// large package files. A block of x86 or x64 programs may pass the x86 branch
// filter (BCJ) before LZMA, which makes machine code compress better; the
// folder then has the two coders that stock 7-Zip writes for it.
//
// Blocks are encoded side by side, one per thread, into memory and written
// in order: the archive is the same whatever the number of threads.
//
// Folder entries are listed before every file, so an extractor that walks the
// archive in order always meets a folder before its contents.
#pragma once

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
    explicit CSevenZipWriter(int compressionLevel = 5) : m_level(compressionLevel) {}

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
    struct Block
    {
        BlockFilter filter = BlockFilter::None;
        std::vector<Item*> files;
        std::uint64_t packSize = 0;
        std::uint64_t unpackSize = 0;
        std::uint8_t coderProps[5] = {};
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
    std::vector<std::uint8_t> BuildHeader(const std::vector<Item*>& order,
                                          const std::vector<Block>& blocks) const;

    int m_level;
    unsigned m_threads = 0;
    std::uint64_t m_largestBlockHeld = kLargestBlockHeld;
    std::vector<Item> m_items;
    std::map<std::size_t, BlockFilter> m_filters;
    std::size_t m_x86Blocks = 0;
};
