// One solid block (7z folder) of an archive read as a stream from its first
// byte to its last, in pieces: memory stays at the coder's dictionary (at
// most the block's size) plus a fixed buffer, whatever the block's size.
// Streams the coder chains the packer writes and the common ones of stock
// 7-Zip archives: copy, LZMA or LZMA2, each alone or under the x86 BCJ
// filter. Other chains (BCJ2, for example) are not streamed.
#pragma once

extern "C" {
#include "7z.h"
#include "LzmaDec.h"
#include "Lzma2Dec.h"
}

#include "payload/X86Filter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CBlockReader
{
public:
    // True when `block` has a chain this reader streams.
    static bool CanStream(const CSzArEx& db, UInt32 block);
    // The dictionary a reader of `block` allocates (0 for a copied block).
    static UInt64 DictionaryFor(const CSzArEx& db, UInt32 block);

    // `input` is positioned by the reader and used by nothing else while
    // the reader lives.
    CBlockReader(const CSzArEx& db, UInt32 block, ILookInStreamPtr input);
    ~CBlockReader();

    CBlockReader(const CBlockReader&) = delete;
    CBlockReader& operator=(const CBlockReader&) = delete;

    // Gives the next bytes of the block, at most `capacity`; `produced` is 0
    // at the end only. A damaged block (or one that fails its own checksum
    // at the end) is SZ_ERROR_DATA or SZ_ERROR_CRC; a failed read
    // SZ_ERROR_READ.
    SRes Read(Byte* out, size_t capacity, size_t& produced);
    // Reads and drops `count` bytes.
    SRes Skip(UInt64 count);

    UInt64 Size() const { return m_size; }
    UInt64 Position() const { return m_position; }

private:
    enum class Method
    {
        Copy,
        Lzma,
        Lzma2,
    };

    SRes Start();
    // The coder's output, before the filter.
    SRes ReadCoded(Byte* out, size_t capacity, size_t& produced);
    SRes ReadFiltered(Byte* out, size_t capacity, size_t& produced);

    const CSzArEx& m_db;
    UInt32 m_block;
    ILookInStreamPtr m_input;
    Method m_method = Method::Copy;
    std::vector<Byte> m_props;
    UInt64 m_packOffset = 0;
    UInt64 m_packLeft = 0;
    UInt64 m_codedLeft = 0; // the coder's output still to come
    UInt64 m_size = 0;      // the block's output
    UInt64 m_position = 0;
    bool m_started = false;
    SRes m_failed = SZ_OK;

    CLzmaDec m_lzma;
    CLzma2Dec m_lzma2;
    std::unique_ptr<Byte[]> m_dictionary;

    std::optional<CX86Filter> m_x86Filter;

    bool m_checkCrc = false;
    UInt32 m_crc = 0;
};
