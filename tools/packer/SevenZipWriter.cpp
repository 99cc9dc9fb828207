#include "tools/packer/SevenZipWriter.h"

extern "C" {
#include "7zCrc.h"
#include "LzmaEnc.h"
}

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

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

struct OutStream
{
    ISeqOutStream vt;
    std::ostream* out = nullptr;
    std::uint64_t written = 0;

    static size_t Write(ISeqOutStreamPtr p, const void* data, size_t size)
    {
        auto* self = const_cast<OutStream*>(reinterpret_cast<const OutStream*>(p));
        self->out->write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!*self->out)
            return 0;
        self->written += size;
        return size;
    }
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

bool CSevenZipWriter::EncodeBlock(Block& block, std::ostream& out, std::string& error)
{
    CLzmaEncHandle encoder = LzmaEnc_Create(&kAllocator);
    if (!encoder)
    {
        error = "out of memory";
        return false;
    }
    std::uint64_t expectedSize = 0;
    for (const Item* item : block.files)
        expectedSize += item->plannedSize;

    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = m_level;
    props.reduceSize = expectedSize;
    props.numThreads = 2;
    SizeT propsSize = sizeof block.coderProps;
    SRes result = LzmaEnc_SetProps(encoder, &props);
    if (result == SZ_OK)
        result = LzmaEnc_WriteProperties(encoder, block.coderProps, &propsSize);

    BlockReader reader;
    reader.vt.Read = &BlockReader::Read;
    reader.files = &block.files;
    OutStream writer;
    writer.vt.Write = &OutStream::Write;
    writer.out = &out;
    if (result == SZ_OK)
        result = LzmaEnc_Encode(encoder, &writer.vt, &reader.vt, nullptr, &kAllocator, &kAllocator);
    LzmaEnc_Destroy(encoder, &kAllocator, &kAllocator);
    // Files that ended exactly at the encoder's last read are finished here.
    while (result == SZ_OK && reader.current < block.files.size())
        reader.FinishCurrent();

    if (result != SZ_OK)
    {
        error = !reader.error.empty() ? reader.error
                : result == SZ_ERROR_WRITE ? std::string("cannot write the output file")
                : "compression failed (error " + std::to_string(result) + ")";
        return false;
    }
    block.packSize = writer.written;
    block.unpackSize = 0;
    for (const Item* item : block.files)
        block.unpackSize += item->size;
    return true;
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
            h.Number(1);   // one coder
            h.Byte(0x23);  // 3-byte method id, with properties
            h.Bytes({0x03, 0x01, 0x01}); // LZMA
            h.Number(sizeof block.coderProps);
            h.Bytes(std::vector<std::uint8_t>(std::begin(block.coderProps), std::end(block.coderProps)));
        }
        h.Byte(kCodersUnpackSize);
        for (const Block& block : blocks)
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
        blocks.push_back(std::move(entry.second));
    for (Block& block : blocks)
    {
        if (!EncodeBlock(block, out, error))
            return false;
    }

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
