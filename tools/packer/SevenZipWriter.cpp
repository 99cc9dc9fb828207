#include "tools/packer/SevenZipWriter.h"

#include "payload/X86Filter.h"
#include "tools/packer/OrderedJobs.h"

extern "C" {
#include "7zCrc.h"
#include "Lzma2Enc.h"
#include "LzmaEnc.h"
}

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace
{
void* AllocBytes(ISzAllocPtr, size_t size) { return size ? std::malloc(size) : nullptr; }
void FreeBytes(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc kAllocator = {AllocBytes, FreeBytes};

void PrepareCrcTable()
{
    static std::once_flag once;
    std::call_once(once, [] { CrcGenerateTable(); });
}

// Property ids of the 7z header.
enum : std::uint8_t
{
    kEnd = 0x00,
    kHeader = 0x01,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEmptyStream = 0x0E,
    kEmptyFile = 0x0F,
    kName = 0x11,
};

class CHeaderBytes
{
public:
    void Byte(std::uint8_t value) { m_bytes.push_back(value); }
    void Bytes(const std::vector<std::uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void UInt32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void UInt64(std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            Byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // The format's variable-length number: leading one bits of the first byte
    // count the bytes that follow.
    void Number(std::uint64_t value)
    {
        std::uint8_t first = 0;
        std::uint8_t mask = 0x80;
        int extra = 0;
        for (; extra < 8; ++extra)
        {
            if (value < (std::uint64_t(1) << (7 * (extra + 1))))
            {
                first |= static_cast<std::uint8_t>(value >> (8 * extra));
                break;
            }
            first |= mask;
            mask >>= 1;
        }
        Byte(first);
        for (int i = 0; i < extra; ++i)
        {
            Byte(static_cast<std::uint8_t>(value));
            value >>= 8;
        }
    }
    void BitField(const std::vector<bool>& bits)
    {
        std::uint8_t current = 0;
        int used = 0;
        for (bool bit : bits)
        {
            current = static_cast<std::uint8_t>(current | (bit ? 0x80 >> used : 0));
            if (++used == 8)
            {
                Byte(current);
                current = 0;
                used = 0;
            }
        }
        if (used)
            Byte(current);
    }
    // A file property made of one bit per item.
    void BitProperty(std::uint8_t id, const std::vector<bool>& bits)
    {
        CHeaderBytes field;
        field.BitField(bits);
        Byte(id);
        Number(field.Get().size());
        Bytes(field.Get());
    }
    const std::vector<std::uint8_t>& Get() const { return m_bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

struct EncoderDeleter
{
    void operator()(CLzmaEncHandle encoder) const { LzmaEnc_Destroy(encoder, &kAllocator, &kAllocator); }
    void operator()(CLzma2EncHandle encoder) const { Lzma2Enc_Destroy(encoder); }
};

// The level's settings, with the dictionary no larger than the writer's
// bound nor than the bytes it will see.
CLzmaEncProps LevelProps(int level, std::uint64_t expectedSize)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = std::min(LzmaEncProps_GetDictSize(&props), CSevenZipWriter::kMostDictionary);
    props.reduceSize = expectedSize;
    props.numThreads = 2; // the match finder on a thread of its own
    return props;
}

// The encoder's output: written to `out`, or only counted without one. More
// than `limit` bytes stop the encoder before any of them is written.
struct OutStream
{
    ISeqOutStream vt;
    std::ostream* out = nullptr;
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t written = 0;
    bool overLimit = false;

    static size_t Write(ISeqOutStreamPtr p, const void* data, size_t size)
    {
        auto* self = const_cast<OutStream*>(reinterpret_cast<const OutStream*>(p));
        if (size > self->limit - self->written)
        {
            self->overLimit = true;
            return 0;
        }
        if (self->out)
        {
            self->out->write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
            if (!*self->out)
                return 0;
        }
        self->written += size;
        return size;
    }
};

// The encoder's input, passed through the x86 filter on its way.
struct X86FilteredInput
{
    ISeqInStream vt;
    ISeqInStreamPtr source;
    CX86Filter filter{CX86Filter::Direction::Encode};

    explicit X86FilteredInput(ISeqInStreamPtr unfiltered) : source(unfiltered) { vt.Read = &Read; }

    static SRes Read(ISeqInStreamPtr p, void* buffer, size_t* size)
    {
        auto* self = const_cast<X86FilteredInput*>(reinterpret_cast<const X86FilteredInput*>(p));
        auto fill = [self](Byte* space, std::size_t room, std::size_t& got) {
            got = room;
            return ISeqInStream_Read(self->source, space, &got);
        };
        std::size_t produced = 0;
        const SRes result = self->filter.Read(fill, static_cast<Byte*>(buffer), *size, produced);
        *size = produced;
        return result;
    }
};

constexpr int kMostChunkedLevel = 5;
constexpr unsigned kChunkMatchCycles = 12;

// Method ids of the coders this writer uses.
const std::vector<std::uint8_t> kLzmaMethod = {0x03, 0x01, 0x01};
const std::vector<std::uint8_t> kLzma2Method = {0x21};
const std::vector<std::uint8_t> kX86Method = {0x03, 0x03, 0x01, 0x03};

// LZMA, and the filter over LZMA's output.
std::size_t CoderCount(BlockFilter filter) { return filter == BlockFilter::X86 ? 2 : 1; }

// A block encoded apart, waiting for its turn in the output.
struct PackedBlock
{
    bool encoded = false;
    std::string bytes;
    std::string error;
};
} // namespace

void CSevenZipWriter::AddFolder(const std::u16string& name)
{
    Item item;
    item.name = name;
    item.isFolder = true;
    m_items.push_back(std::move(item));
}

void CSevenZipWriter::AddFile(const std::u16string& name, const std::filesystem::path& source,
                              std::size_t block)
{
    Item item;
    item.name = name;
    item.source = source;
    item.block = block;
    m_items.push_back(std::move(item));
}

void CSevenZipWriter::AddFileBytes(const std::u16string& name, std::vector<std::uint8_t> bytes,
                                   std::size_t block)
{
    Item item;
    item.name = name;
    item.fromMemory = true;
    item.bytes = std::move(bytes);
    item.block = block;
    m_items.push_back(std::move(item));
}

void CSevenZipWriter::SetBlockFilter(std::size_t block, BlockFilter filter) { m_filters[block] = filter; }

void CSevenZipWriter::SetThreads(unsigned threads, std::uint64_t largestBlockHeld)
{
    m_threads = threads;
    m_largestBlockHeld = largestBlockHeld;
}

// Feeds the files of one block to the encoder one after another, measuring
// each file's size and CRC as it goes.
struct CSevenZipWriter::BlockReader
{
    ISeqInStream vt;
    std::vector<Item*>* files = nullptr;
    std::size_t current = 0;
    std::ifstream file;
    bool fileOpen = false;
    std::size_t memoryPosition = 0;
    std::uint32_t crc = CRC_INIT_VAL;
    std::string error;

    void FinishCurrent()
    {
        Item& item = *(*files)[current];
        item.crc = CRC_GET_DIGEST(crc);
        crc = CRC_INIT_VAL;
        file.close();
        fileOpen = false;
        memoryPosition = 0;
        ++current;
    }

    // Fills `buffer` with up to `wanted` bytes of the current file; 0 at its end.
    bool ReadCurrent(std::uint8_t* buffer, std::size_t wanted, std::size_t& got)
    {
        Item& item = *(*files)[current];
        if (item.fromMemory)
        {
            got = std::min(wanted, item.bytes.size() - memoryPosition);
            std::copy_n(item.bytes.data() + memoryPosition, got, buffer);
            memoryPosition += got;
            return true;
        }
        if (!fileOpen)
        {
            file.open(item.source, std::ios::binary);
            if (!file)
            {
                error = "cannot open " + item.source.u8string();
                return false;
            }
            fileOpen = true;
        }
        file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(wanted));
        got = static_cast<std::size_t>(file.gcount());
        if (file.bad())
        {
            error = "cannot read " + item.source.u8string();
            return false;
        }
        return true;
    }

    static SRes Read(ISeqInStreamPtr p, void* buffer, size_t* size)
    {
        auto* self = const_cast<BlockReader*>(reinterpret_cast<const BlockReader*>(p));
        const std::size_t wanted = *size;
        *size = 0;
        while (wanted > 0 && self->current < self->files->size())
        {
            std::size_t got = 0;
            if (!self->ReadCurrent(static_cast<std::uint8_t*>(buffer), wanted, got))
                return SZ_ERROR_READ;
            if (got == 0)
            {
                self->FinishCurrent();
                continue;
            }
            Item& item = *(*self->files)[self->current];
            item.size += got;
            self->crc = CrcUpdate(self->crc, buffer, got);
            *size = got;
            return SZ_OK;
        }
        return SZ_OK;
    }
};

// Each worker encodes a block into memory; the blocks go into the output in
// their order. At most two blocks per thread are held at once.
bool CSevenZipWriter::EncodeBlocks(std::vector<Block>& blocks, std::ostream& out, std::string& error)
{
    OrderedJobs jobs;
    jobs.count = blocks.size();
    jobs.threads = Threads();
    jobs.window = 2 * std::size_t{jobs.threads};
    jobs.runsInTurn = [&](std::size_t index) { return blocks[index].plannedSize > m_largestBlockHeld; };
    const auto encodeApart = [&](std::size_t index) {
        PackedBlock packed;
        std::ostringstream bytes;
        packed.encoded = EncodeBlock(blocks[index], bytes, packed.error);
        packed.bytes = bytes.str();
        return packed;
    };
    const auto write = [&](std::size_t, PackedBlock& packed) {
        if (!packed.encoded)
        {
            error = packed.error;
            return false;
        }
        out.write(packed.bytes.data(), static_cast<std::streamsize>(packed.bytes.size()));
        if (!out)
        {
            error = "cannot write the output file";
            return false;
        }
        return true;
    };
    const auto encodeInTurn = [&](std::size_t index) { return EncodeBlock(blocks[index], out, error); };
    return RunInOrder<PackedBlock>(jobs, encodeApart, write, encodeInTurn);
}

// The x86 filter makes the calls within one program alike, but the same code
// at two places in a block unlike, as its calls become absolute addresses: a
// block of programs built from the same sources or libraries may well come
// out larger with it. So a block of programs is first measured with the
// filter, then written without it, a pass that stops as soon as it comes out
// larger, and in that case written again with the filter. Large blocks of
// related programs, where the filter tends to lose, take two passes; a single
// program, where it tends to win, three.
bool CSevenZipWriter::EncodeBlock(Block& block, std::ostream& out, std::string& error)
{
    if (block.filter == BlockFilter::X86)
    {
        if (Encode(block, BlockFilter::X86, nullptr, kNoLimit, error) != Pass::Done)
            return false;
        const std::streampos start = out.tellp();
        const Pass plain = Encode(block, BlockFilter::None, &out, block.packSize, error);
        if (plain != Pass::OverLimit)
            return plain == Pass::Done;
        out.seekp(start);
    }
    return Encode(block, block.filter, &out, kNoLimit, error) == Pass::Done;
}

std::uint64_t CSevenZipWriter::ChunkBytes() const
{
    return m_chunkBytes != 0 ? m_chunkBytes : std::uint64_t{4} * LevelProps(m_level, kNoLimit).dictSize;
}

unsigned CSevenZipWriter::Threads() const
{
    return m_threads != 0 ? m_threads : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

SRes CSevenZipWriter::EncodeLzma(Block& block, ISeqInStreamPtr input, ISeqOutStreamPtr output)
{
    const std::unique_ptr<CLzmaEnc, EncoderDeleter> encoder(LzmaEnc_Create(&kAllocator));
    if (!encoder)
        return SZ_ERROR_MEM;
    const CLzmaEncProps props = LevelProps(m_level, block.plannedSize);
    block.coderProps.assign(LZMA_PROPS_SIZE, 0);
    SizeT propsSize = block.coderProps.size();
    SRes result = LzmaEnc_SetProps(encoder.get(), &props);
    if (result == SZ_OK)
        result = LzmaEnc_WriteProperties(encoder.get(), block.coderProps.data(), &propsSize);
    if (result == SZ_OK)
        result = LzmaEnc_Encode(encoder.get(), output, input, nullptr, &kAllocator, &kAllocator);
    return result;
}

// Each chunk is encoded on its own, with a fresh dictionary, by one of the
// threads; the chunks are written in their order. Such a block is a large
// file: above level 5 it takes about three times the time to come out 2 %
// smaller, so it gets level 5 at most, and its match finder looks at 12
// candidates rather than level 5's 32 (two thirds of the time for 1.9 %
// more).
SRes CSevenZipWriter::EncodeLzma2(Block& block, ISeqInStreamPtr input, ISeqOutStreamPtr output)
{
    const std::unique_ptr<CLzma2Enc, EncoderDeleter> encoder(Lzma2Enc_Create(&kAllocator, &kAllocator));
    if (!encoder)
        return SZ_ERROR_MEM;
    CLzma2EncProps props;
    Lzma2EncProps_Init(&props);
    props.lzmaProps = LevelProps(std::min(m_level, kMostChunkedLevel), block.plannedSize);
    props.lzmaProps.mc = kChunkMatchCycles;
    props.blockSize = ChunkBytes();
    props.numBlockThreads_Max = static_cast<int>(Threads());
    props.numTotalThreads = static_cast<int>(Threads()) * props.lzmaProps.numThreads;
    SRes result = Lzma2Enc_SetProps(encoder.get(), &props);
    if (result != SZ_OK)
        return result;
    Lzma2Enc_SetDataSize(encoder.get(), block.plannedSize);
    block.coderProps.assign(1, Lzma2Enc_WriteProperties(encoder.get()));
    return Lzma2Enc_Encode2(encoder.get(), output, nullptr, nullptr, input, nullptr, 0, nullptr);
}

CSevenZipWriter::Pass CSevenZipWriter::Encode(Block& block, BlockFilter filter, std::ostream* out,
                                              std::uint64_t limit, std::string& error)
{
    for (Item* item : block.files)
        item->size = 0;

    BlockReader reader;
    reader.vt.Read = &BlockReader::Read;
    reader.files = &block.files;
    std::optional<X86FilteredInput> filtered;
    if (filter == BlockFilter::X86)
        filtered.emplace(&reader.vt);
    const ISeqInStreamPtr input = filtered ? &filtered->vt : &reader.vt;
    OutStream writer;
    writer.vt.Write = &OutStream::Write;
    writer.out = out;
    writer.limit = limit;
    SRes result = block.coder == Coder::Lzma2 ? EncodeLzma2(block, input, &writer.vt)
                                              : EncodeLzma(block, input, &writer.vt);

    // Files that ended exactly at the encoder's last read are finished here.
    while (result == SZ_OK && reader.current < block.files.size())
        reader.FinishCurrent();

    if (writer.overLimit)
        return Pass::OverLimit;
    if (result != SZ_OK)
    {
        error = !reader.error.empty() ? reader.error
                : result == SZ_ERROR_WRITE ? std::string("cannot write the output file")
                : result == SZ_ERROR_MEM   ? std::string("out of memory")
                : "compression failed (error " + std::to_string(result) + ")";
        return Pass::Failed;
    }
    block.filter = filter;
    block.packSize = writer.written;
    block.unpackSize = 0;
    for (const Item* item : block.files)
        block.unpackSize += item->size;
    return Pass::Done;
}

std::vector<std::uint8_t> CSevenZipWriter::BuildHeader(const std::vector<Item*>& order,
                                                       const std::vector<Block>& blocks) const
{
    CHeaderBytes h;
    h.Byte(kHeader);
    if (!blocks.empty())
    {
        h.Byte(kMainStreamsInfo);

        h.Byte(kPackInfo);
        h.Number(0);
        h.Number(blocks.size());
        h.Byte(kSize);
        for (const Block& block : blocks)
            h.Number(block.packSize);
        h.Byte(kEnd);

        h.Byte(kUnpackInfo);
        h.Byte(kFolder);
        h.Number(blocks.size());
        h.Byte(0); // not external
        for (const Block& block : blocks)
        {
            // Coder 0 is LZMA or LZMA2, which reads the packed stream. With the filter,
            // coder 1 takes coder 0's output (bond: its input 1 from output 0)
            // and its output is the block, as stock 7-Zip writes it.
            const std::vector<std::uint8_t>& method = block.coder == Coder::Lzma2 ? kLzma2Method : kLzmaMethod;
            h.Number(CoderCount(block.filter));
            h.Byte(static_cast<std::uint8_t>(0x20 | method.size())); // method id with properties
            h.Bytes(method);
            h.Number(block.coderProps.size());
            h.Bytes(block.coderProps);
            if (block.filter == BlockFilter::X86)
            {
                h.Byte(static_cast<std::uint8_t>(kX86Method.size())); // method id alone
                h.Bytes(kX86Method);
                h.Number(1); // bond: input of coder 1
                h.Number(0); // from output of coder 0
            }
        }
        // Each coder's output size: a filter neither adds nor drops bytes.
        h.Byte(kCodersUnpackSize);
        for (const Block& block : blocks)
            for (std::size_t coder = 0; coder < CoderCount(block.filter); ++coder)
                h.Number(block.unpackSize);
        h.Byte(kEnd);

        h.Byte(kSubStreamsInfo);
        h.Byte(kNumUnpackStream);
        for (const Block& block : blocks)
            h.Number(block.files.size());
        h.Byte(kSize);
        for (const Block& block : blocks)
            for (std::size_t i = 0; i + 1 < block.files.size(); ++i)
                h.Number(block.files[i]->size);
        h.Byte(kCrc);
        h.Byte(1); // all defined
        for (const Block& block : blocks)
            for (const Item* item : block.files)
                h.UInt32(item->crc);
        h.Byte(kEnd);

        h.Byte(kEnd);
    }

    h.Byte(kFilesInfo);
    h.Number(order.size());

    std::vector<bool> emptyStream;
    std::vector<bool> emptyFile;
    for (const Item* item : order)
    {
        emptyStream.push_back(!item->hasStream);
        if (!item->hasStream)
            emptyFile.push_back(!item->isFolder);
    }
    auto any = [](const std::vector<bool>& bits) { return std::find(bits.begin(), bits.end(), true) != bits.end(); };
    if (any(emptyStream))
    {
        h.BitProperty(kEmptyStream, emptyStream);
        if (any(emptyFile))
            h.BitProperty(kEmptyFile, emptyFile);
    }

    CHeaderBytes names;
    names.Byte(0); // not external
    for (const Item* item : order)
    {
        for (char16_t c : item->name)
        {
            names.Byte(static_cast<std::uint8_t>(c));
            names.Byte(static_cast<std::uint8_t>(c >> 8));
        }
        names.Byte(0);
        names.Byte(0);
    }
    h.Byte(kName);
    h.Number(names.Get().size());
    h.Bytes(names.Get());

    h.Byte(kEnd); // files info
    h.Byte(kEnd); // header
    return h.Take();
}

bool CSevenZipWriter::Write(std::ostream& out, std::string& error)
{
    PrepareCrcTable();
    const std::streampos start = out.tellp();
    const std::array<char, 32> placeholder{};
    out.write(placeholder.data(), placeholder.size());

    // Every file that may have bytes gets a stream; a file found empty while
    // packing keeps a zero-length stream, which the format allows.
    std::map<std::size_t, Block> byIndex;
    for (Item& item : m_items)
    {
        if (item.isFolder)
            continue;
        std::error_code ignored;
        const std::uintmax_t size = item.fromMemory ? item.bytes.size()
                                                    : std::filesystem::file_size(item.source, ignored);
        item.plannedSize = size == static_cast<std::uintmax_t>(-1) ? 0 : size;
        item.hasStream = item.plannedSize != 0;
        if (item.hasStream)
            byIndex[item.block].files.push_back(&item);
    }
    std::vector<Block> blocks;
    for (auto& entry : byIndex)
    {
        Block& block = entry.second;
        const auto filter = m_filters.find(entry.first);
        block.filter = filter == m_filters.end() ? BlockFilter::None : filter->second;
        for (const Item* item : block.files)
            block.plannedSize += item->plannedSize;
        block.coder = block.plannedSize > ChunkBytes() ? Coder::Lzma2 : Coder::Lzma;
        blocks.push_back(std::move(block));
    }
    if (!EncodeBlocks(blocks, out, error))
        return false;
    m_x86Blocks = static_cast<std::size_t>(std::count_if(
        blocks.begin(), blocks.end(), [](const Block& block) { return block.filter == BlockFilter::X86; }));

    // Folders first, then files in stream order (block by block), then the
    // files without bytes.
    std::vector<Item*> order;
    for (Item& item : m_items)
        if (item.isFolder)
            order.push_back(&item);
    for (Block& block : blocks)
        order.insert(order.end(), block.files.begin(), block.files.end());
    for (Item& item : m_items)
        if (!item.isFolder && !item.hasStream)
            order.push_back(&item);

    std::uint64_t packedTotal = 0;
    for (const Block& block : blocks)
        packedTotal += block.packSize;
    const std::vector<std::uint8_t> header = BuildHeader(order, blocks);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));

    CHeaderBytes startHeader;
    startHeader.UInt64(packedTotal); // next header offset, after the 32-byte signature header
    startHeader.UInt64(header.size());
    startHeader.UInt32(CrcCalc(header.data(), header.size()));
    CHeaderBytes signature;
    signature.Bytes({'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4});
    signature.UInt32(CrcCalc(startHeader.Get().data(), startHeader.Get().size()));
    signature.Bytes(startHeader.Get());

    const std::streampos end = out.tellp();
    out.seekp(start);
    out.write(reinterpret_cast<const char*>(signature.Get().data()),
              static_cast<std::streamsize>(signature.Get().size()));
    out.seekp(end);
    if (!out)
    {
        error = "cannot write the output file";
        return false;
    }
    return true;
}
