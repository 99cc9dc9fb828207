/*
 * Streams one 7z folder through the LZMA SDK decoders in caller-sized pieces. ReadChain accepts
 * only a single copy, LZMA or LZMA2 coder, alone or feeding an x86 filter; CanStream,
 * DictionaryFor and Start all rely on it. The first Read calls Start, which finds the packed
 * bytes, sizes and allocates the dictionary and sets up the decoder. Read then pulls bytes through
 * ReadCoded, or through the filter, which calls ReadCoded in turn. It advances the position and
 * checks the folder's CRC at the last byte. Any failure is kept in m_failed and returned by every
 * later Read.
 */
#include "payload/BlockReader.h"
#include "payload/SdkAllocator.h"

extern "C" {
#include "7zCrc.h"
}

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr UInt32 kMethodCopy = 0;
constexpr UInt32 kMethodLzma = 0x030101;
constexpr UInt32 kMethodLzma2 = 0x21;
constexpr UInt32 kMethodBcj = 0x03030103;
// Input is looked at in steps of up to 64 KiB.
constexpr size_t kInputStep = 1u << 16;
// The smallest dictionary allocated, 4 KiB, even for a tiny block.
constexpr SizeT kMinDictionary = 1u << 12;

const ISzAlloc& kAllocator = SdkAllocator::kHeap;

bool IsCoder(UInt64 method) { return method == kMethodCopy || method == kMethodLzma || method == kMethodLzma2; }

// The coders of `block`, checked to be one this reader streams: a coder
// alone, or a coder whose output feeds the x86 filter.
bool ReadChain(const CSzArEx& db, UInt32 block, CSzFolder& folder)
{
    const CSzAr& ar = db.db;
    CSzData coders;
    coders.Data = ar.CodersData + ar.FoCodersOffsets[block];
    coders.Size = ar.FoCodersOffsets[block + 1] - ar.FoCodersOffsets[block];
    // The folder must be fully parsed, with one packed stream feeding coder 0, and coder 0 must be
    // a single-stream copy, LZMA or LZMA2.
    if (SzGetNextFolderItem(&folder, &coders) != SZ_OK || coders.Size != 0 || folder.NumPackStreams != 1 ||
        folder.PackStreams[0] != 0 || folder.Coders[0].NumStreams != 1 || !IsCoder(folder.Coders[0].MethodID))
        return false;
    if (folder.NumCoders == 1)
        return folder.NumBonds == 0;
    // The bond joins coder 0's output to in-stream 1, the filter's input.
    return folder.NumCoders == 2 && folder.Coders[1].MethodID == kMethodBcj && folder.Coders[1].NumStreams == 1 &&
           folder.NumBonds == 1 && folder.Bonds[0].InIndex == 1 && folder.Bonds[0].OutIndex == 0;
}
} // namespace

bool CBlockReader::CanStream(const CSzArEx& db, UInt32 block)
{
    CSzFolder folder;
    return block < db.db.NumFolders && ReadChain(db, block, folder);
}

UInt64 CBlockReader::DictionaryFor(const CSzArEx& db, UInt32 block)
{
    CSzFolder folder;
    if (block >= db.db.NumFolders || !ReadChain(db, block, folder))
        return 0;
    const CSzAr& ar = db.db;
    const Byte* props = ar.CodersData + ar.FoCodersOffsets[block] + folder.Coders[0].PropsOffset;
    const UInt64 coded = ar.CoderUnpackSizes[ar.FoToCoderUnpackSizes[block]];
    UInt64 dictionary = 0;
    if (folder.Coders[0].MethodID == kMethodLzma)
    {
        CLzmaProps decoded;
        if (LzmaProps_Decode(&decoded, props, folder.Coders[0].PropsSize) == SZ_OK)
            dictionary = decoded.dicSize;
    }
    else if (folder.Coders[0].MethodID == kMethodLzma2 && folder.Coders[0].PropsSize == 1 && props[0] <= 40)
        dictionary = props[0] == 40 ? 0xFFFFFFFFu : static_cast<UInt64>(2 | (props[0] & 1)) << (props[0] / 2 + 11);
    else
        return 0;
    // The dictionary is clamped to the coder's output size, then raised to at least 4 KiB. A 64
    // MiB dictionary over a 10 000-byte block allocates 10 000 bytes; a 100-byte block gets 4096.
    return std::max<UInt64>(std::min(dictionary, coded), kMinDictionary);
}

CBlockReader::CBlockReader(const CSzArEx& db, UInt32 block, ILookInStreamPtr input)
    : m_db(db), m_block(block), m_input(input)
{
    // These macros null the decoders' allocations, so the destructor can free them even when Start
    // never ran.
    LzmaDec_CONSTRUCT(&m_lzma)
    Lzma2Dec_CONSTRUCT(&m_lzma2)
}

CBlockReader::~CBlockReader()
{
    LzmaDec_FreeProbs(&m_lzma, &kAllocator);
    Lzma2Dec_FreeProbs(&m_lzma2, &kAllocator);
}

SRes CBlockReader::Start()
{
    // Set first, so Start runs once even when it fails; Read keeps its result in m_failed.
    m_started = true;
    CSzFolder folder;
    if (m_block >= m_db.db.NumFolders || !ReadChain(m_db, m_block, folder))
        return SZ_ERROR_UNSUPPORTED;
    const CSzAr& ar = m_db.db;
    const CSzCoderInfo& coder = folder.Coders[0];
    const Byte* props = ar.CodersData + ar.FoCodersOffsets[m_block] + coder.PropsOffset;
    m_props.assign(props, props + coder.PropsSize);
    const UInt32 packStream = ar.FoStartPackStreamIndex[m_block];
    // The absolute offset of the packed bytes in the input stream.
    m_packOffset = m_db.dataPos + ar.PackPositions[packStream];
    m_packLeft = ar.PackPositions[packStream + 1] - ar.PackPositions[packStream];
    m_codedLeft = ar.CoderUnpackSizes[ar.FoToCoderUnpackSizes[m_block]];
    m_size = SzAr_GetFolderUnpackSize(&ar, m_block);
    m_checkCrc = SzBitWithVals_Check(&ar.FolderCRCs, m_block) != 0;
    m_crc = CRC_INIT_VAL;
    // m_codedLeft is coder 0's output and m_size is the folder's final output. They can differ
    // only if a filter changed the length.
    if (m_codedLeft != m_size)
        return SZ_ERROR_DATA; // a filter neither adds nor drops bytes
    RINOK(LookInStream_SeekTo(m_input, m_packOffset))

    // The decoder looks back at most one dictionary, and never before the
    // block's first byte: a dictionary larger than the block is not needed.
    const UInt64 wanted = DictionaryFor(m_db, m_block);
    const SizeT dictionary = static_cast<SizeT>(wanted);
    if (coder.MethodID != kMethodCopy)
    {
        // Reached only for LZMA or LZMA2 whose properties DictionaryFor could not read.
        if (dictionary == 0)
            return SZ_ERROR_UNSUPPORTED;
        if (dictionary != wanted)
            return SZ_ERROR_MEM; // larger than this process can address
        m_dictionary.reset(new (std::nothrow) Byte[dictionary]);
        if (!m_dictionary)
            return SZ_ERROR_MEM;
    }
    switch (coder.MethodID)
    {
    case kMethodLzma:
        m_method = Method::Lzma;
        RINOK(LzmaDec_AllocateProbs(&m_lzma, m_props.data(), static_cast<unsigned>(m_props.size()), &kAllocator))
        m_lzma.dicBufSize = dictionary;
        m_lzma.dic = m_dictionary.get();
        LzmaDec_Init(&m_lzma);
        break;
    case kMethodLzma2:
        m_method = Method::Lzma2;
        // DictionaryFor was nonzero only with exactly one property byte, so m_props[0] exists.
        RINOK(Lzma2Dec_AllocateProbs(&m_lzma2, m_props[0], &kAllocator))
        m_lzma2.decoder.dicBufSize = dictionary;
        m_lzma2.decoder.dic = m_dictionary.get();
        Lzma2Dec_Init(&m_lzma2);
        break;
    default:
        m_method = Method::Copy;
        // A copied block must have as many packed bytes as output bytes.
        if (m_packLeft != m_codedLeft)
            return SZ_ERROR_DATA;
        break;
    }
    // ReadChain allows a second coder only when it is the x86 filter.
    if (folder.NumCoders == 2)
        m_x86Filter.emplace(CX86Filter::Direction::Decode);
    return SZ_OK;
}

SRes CBlockReader::ReadCoded(Byte* out, size_t capacity, size_t& produced)
{
    produced = 0;
    // Never asks for more than the coder still owes.
    capacity = static_cast<size_t>(std::min<UInt64>(capacity, m_codedLeft));
    // Loops because a decoder can use input, such as headers, without producing output.
    while (produced == 0 && capacity > 0)
    {
        const void* in = nullptr;
        // The input is limited to the block's remaining packed bytes, so the decoder never reads
        // beyond them.
        size_t available = static_cast<size_t>(std::min<UInt64>(kInputStep, m_packLeft));
        if (m_method == Method::Copy)
            available = std::min(available, capacity);
        RINOK(ILookInStream_Look(m_input, &in, &available))
        if (m_method == Method::Copy)
        {
            if (available == 0)
                return SZ_ERROR_DATA; // the archive ends inside the block
            std::memcpy(out, in, available);
            produced = available;
            m_packLeft -= available;
            RINOK(ILookInStream_Skip(m_input, available))
            break;
        }
        // In: bytes offered and room available; out: bytes consumed and bytes produced.
        SizeT inUsed = available;
        SizeT outMade = capacity;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        const SRes result =
            m_method == Method::Lzma
                ? LzmaDec_DecodeToBuf(&m_lzma, out, &outMade, static_cast<const Byte*>(in), &inUsed, LZMA_FINISH_ANY, &status)
                : Lzma2Dec_DecodeToBuf(&m_lzma2, out, &outMade, static_cast<const Byte*>(in), &inUsed, LZMA_FINISH_ANY,
                                       &status);
        RINOK(result)
        m_packLeft -= inUsed;
        RINOK(ILookInStream_Skip(m_input, inUsed))
        produced = outMade;
        // Output still owed but no input left, or no progress at all: the
        // stream is damaged or cut short.
        if (outMade == 0 && (inUsed == 0 || status == LZMA_STATUS_FINISHED_WITH_MARK))
            return SZ_ERROR_DATA;
    }
    m_codedLeft -= produced;
    return SZ_OK;
}

SRes CBlockReader::ReadFiltered(Byte* out, size_t capacity, size_t& produced)
{
    auto coded = [this](Byte* space, size_t room, size_t& got) { return ReadCoded(space, room, got); };
    // The filter pulls coded bytes through the lambda as it needs them.
    return m_x86Filter->Read(coded, out, capacity, produced);
}

SRes CBlockReader::Read(Byte* out, size_t capacity, size_t& produced)
{
    produced = 0;
    // The decoder is set up lazily, on the first Read.
    if (!m_started)
        m_failed = Start();
    if (m_failed != SZ_OK)
        return m_failed;
    // At the block's end the capacity becomes 0, and Read returns SZ_OK with nothing produced.
    capacity = static_cast<size_t>(std::min<UInt64>(capacity, m_size - m_position));
    if (capacity == 0)
        return SZ_OK;
    SRes result = m_x86Filter ? ReadFiltered(out, capacity, produced) : ReadCoded(out, capacity, produced);
    // Output was still owed but none came, so the block is treated as damaged.
    if (result == SZ_OK && produced == 0)
        result = SZ_ERROR_DATA;
    if (result != SZ_OK)
        return m_failed = result;
    m_position += produced;
    if (m_checkCrc)
    {
        m_crc = CrcUpdate(m_crc, out, produced);
        // The CRC is compared only once the last byte has been read.
        if (m_position == m_size && CRC_GET_DIGEST(m_crc) != m_db.db.FolderCRCs.Vals[m_block])
            return m_failed = SZ_ERROR_CRC;
    }
    return SZ_OK;
}

SRes CBlockReader::Skip(UInt64 count)
{
    // A 16 KiB scratch buffer on the stack.
    Byte scrap[1u << 14];
    while (count > 0)
    {
        size_t got = 0;
        RINOK(Read(scrap, static_cast<size_t>(std::min<UInt64>(count, sizeof scrap)), got))
        if (got == 0)
            return SZ_ERROR_DATA;
        count -= got;
    }
    return SZ_OK;
}
