#include "payload/SevenZipArchive.h"

#include "payload/EntryPath.h"

extern "C" {
#include "7z.h"
#include "7zCrc.h"
#include "LzmaDec.h"
}

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
void* AllocBytes(ISzAllocPtr, size_t size) { return size ? std::malloc(size) : nullptr; }
void FreeBytes(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc kAllocator = {AllocBytes, FreeBytes};

// Reads the file region that holds the archive. Offsets seen by the decoder
// are relative to the archive's first byte.
struct RegionInStream
{
    ISeekInStream vt;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::uint64_t start = 0;
    std::uint64_t fileSize = 0;
    std::uint64_t position = 0; // relative to start
    const std::atomic<bool>* cancel = nullptr;

    static RegionInStream* From(ISeekInStreamPtr p)
    {
        return const_cast<RegionInStream*>(reinterpret_cast<const RegionInStream*>(p));
    }

    static SRes Read(ISeekInStreamPtr p, void* buffer, size_t* size)
    {
        RegionInStream* self = From(p);
        if (self->cancel && self->cancel->load())
        {
            *size = 0;
            return SZ_ERROR_READ;
        }
        const std::uint64_t available = self->fileSize - std::min(self->fileSize, self->start + self->position);
        const DWORD wanted = static_cast<DWORD>(std::min<std::uint64_t>({*size, available, 1u << 30}));
        *size = 0;
        if (wanted == 0)
            return SZ_OK;
        LARGE_INTEGER offset;
        offset.QuadPart = static_cast<LONGLONG>(self->start + self->position);
        DWORD got = 0;
        if (!::SetFilePointerEx(self->file, offset, nullptr, FILE_BEGIN) ||
            !::ReadFile(self->file, buffer, wanted, &got, nullptr))
            return SZ_ERROR_READ;
        self->position += got;
        *size = got;
        return SZ_OK;
    }

    static SRes Seek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin)
    {
        RegionInStream* self = From(p);
        const Int64 regionSize = static_cast<Int64>(self->fileSize - self->start);
        Int64 base = 0;
        switch (origin)
        {
        case SZ_SEEK_SET: base = 0; break;
        case SZ_SEEK_CUR: base = static_cast<Int64>(self->position); break;
        case SZ_SEEK_END: base = regionSize; break;
        default: return SZ_ERROR_PARAM;
        }
        const Int64 target = base + *pos;
        if (target < 0)
            return SZ_ERROR_PARAM;
        self->position = static_cast<std::uint64_t>(target);
        *pos = target;
        return SZ_OK;
    }
};

constexpr UInt32 kNoBlock = 0xFFFFFFFF;
constexpr UInt32 kSetupBlock = 0;

// One decoded solid block, in the decoder's own cache form.
struct DecodedBlock
{
    UInt32 block = kNoBlock;
    Byte* data = nullptr;
    size_t size = 0;

    void Free()
    {
        FreeBytes(nullptr, data);
        data = nullptr;
        size = 0;
        block = kNoBlock;
    }
};
constexpr UInt32 kMethodLzma = 0x030101;

// The one coder of a block and where its packed bytes lie.
struct LzmaBlockPlan
{
    const Byte* props = nullptr;
    unsigned propsSize = 0;
    UInt64 packOffset = 0; // from the archive's first byte
    UInt64 packSize = 0;
};

bool PlanLzmaBlock(const CSzArEx& db, UInt32 block, LzmaBlockPlan& plan)
{
    const CSzAr& ar = db.db;
    CSzData coders;
    coders.Data = ar.CodersData + ar.FoCodersOffsets[block];
    coders.Size = ar.FoCodersOffsets[block + 1] - ar.FoCodersOffsets[block];
    CSzFolder folder;
    if (SzGetNextFolderItem(&folder, &coders) != SZ_OK || coders.Size != 0 || folder.NumCoders != 1 ||
        folder.NumPackStreams != 1 || folder.Coders[0].MethodID != kMethodLzma ||
        SzBitWithVals_Check(&ar.FolderCRCs, block))
        return false;
    const UInt32 packStream = ar.FoStartPackStreamIndex[block];
    plan.props = ar.CodersData + ar.FoCodersOffsets[block] + folder.Coders[0].PropsOffset;
    plan.propsSize = folder.Coders[0].PropsSize;
    plan.packOffset = db.dataPos + ar.PackPositions[packStream];
    plan.packSize = ar.PackPositions[packStream + 1] - ar.PackPositions[packStream];
    return true;
}

// Decodes one LZMA block into `out`, reporting after every step how many
// bytes are final. The same loop as the SDK's own block decoder.
SRes DecodeLzmaBlock(const LzmaBlockPlan& plan, ILookInStreamPtr stream, Byte* out, SizeT outSize,
                     const std::function<void(SizeT)>& progress)
{
    RINOK(LookInStream_SeekTo(stream, plan.packOffset))
    CLzmaDec state;
    LzmaDec_CONSTRUCT(&state)
    RINOK(LzmaDec_AllocateProbs(&state, plan.props, plan.propsSize, &kAllocator))
    state.dic = out;
    state.dicBufSize = outSize;
    LzmaDec_Init(&state);
    UInt64 inLeft = plan.packSize;
    SRes result = SZ_OK;
    for (;;)
    {
        const void* in = nullptr;
        size_t lookahead = static_cast<size_t>(std::min<UInt64>(1u << 16, inLeft));
        result = ILookInStream_Look(stream, &in, &lookahead);
        if (result != SZ_OK)
            break;
        SizeT inProcessed = lookahead;
        const SizeT before = state.dicPos;
        ELzmaStatus status;
        result = LzmaDec_DecodeToDic(&state, outSize, static_cast<const Byte*>(in), &inProcessed,
                                     LZMA_FINISH_END, &status);
        inLeft -= inProcessed;
        if (result != SZ_OK)
            break;
        progress(state.dicPos);
        if (status == LZMA_STATUS_FINISHED_WITH_MARK)
        {
            if (outSize != state.dicPos || inLeft != 0)
                result = SZ_ERROR_DATA;
            break;
        }
        if (outSize == state.dicPos && inLeft == 0 && status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK)
            break;
        if (inProcessed == 0 && before == state.dicPos)
        {
            result = SZ_ERROR_DATA;
            break;
        }
        result = ILookInStream_Skip(stream, inProcessed);
        if (result != SZ_OK)
            break;
    }
    LzmaDec_FreeProbs(&state, &kAllocator);
    return result;
}

void PrepareCrcTable()
{
    static std::once_flag once;
    std::call_once(once, [] { CrcGenerateTable(); });
}
} // namespace

struct CSevenZipArchive::Impl
{
    CUniqueFile file;
    RegionInStream stream;
    CLookToRead2 look{};
    std::vector<Byte> lookBuffer;
    CSzArEx db{};
    bool dbOpen = false;

    // Decoded solid blocks. The packer puts the setup's own files
    // (configuration, skin, texts) in the first block; they are read again
    // and again during a run, so that block keeps a slot of its own while
    // package blocks take turns in the other.
    DecodedBlock setup;
    DecodedBlock shared;

    DecodedBlock& SlotFor(UInt32 block) { return block == kSetupBlock ? setup : shared; }

    ~Impl()
    {
        setup.Free();
        shared.Free();
        if (dbOpen)
            SzArEx_Free(&db, &kAllocator);
    }
};

CSevenZipArchive::CSevenZipArchive(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
CSevenZipArchive::~CSevenZipArchive() = default;

std::unique_ptr<CSevenZipArchive> CSevenZipArchive::Open(CUniqueFile file, std::uint64_t archiveStart)
{
    PrepareCrcTable();
    LARGE_INTEGER fileSize{};
    if (!file || !::GetFileSizeEx(file.Get(), &fileSize) ||
        static_cast<std::uint64_t>(fileSize.QuadPart) < archiveStart)
        return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->file = std::move(file);
    impl->stream.vt.Read = &RegionInStream::Read;
    impl->stream.vt.Seek = &RegionInStream::Seek;
    impl->stream.file = impl->file.Get();
    impl->stream.start = archiveStart;
    impl->stream.fileSize = static_cast<std::uint64_t>(fileSize.QuadPart);

    constexpr size_t kLookBufferSize = 1u << 18;
    impl->lookBuffer.resize(kLookBufferSize);
    LookToRead2_CreateVTable(&impl->look, False);
    impl->look.buf = impl->lookBuffer.data();
    impl->look.bufSize = kLookBufferSize;
    impl->look.realStream = &impl->stream.vt;
    LookToRead2_INIT(&impl->look);

    SzArEx_Init(&impl->db);
    impl->dbOpen = true;
    if (SzArEx_Open(&impl->db, &impl->look.vt, &kAllocator, &kAllocator) != SZ_OK)
        return nullptr;

    std::unique_ptr<CSevenZipArchive> archive(new CSevenZipArchive(std::move(impl)));
    const CSzArEx& db = archive->m_impl->db;
    archive->m_entries.resize(db.NumFiles);
    std::vector<UInt16> name;
    for (UInt32 i = 0; i < db.NumFiles; ++i)
    {
        Entry& entry = archive->m_entries[i];
        name.resize(SzArEx_GetFileNameUtf16(&db, i, nullptr));
        SzArEx_GetFileNameUtf16(&db, i, name.data());
        entry.name.assign(name.begin(), name.end());
        while (!entry.name.empty() && entry.name.back() == L'\0')
            entry.name.pop_back();
        entry.name = EntryPath::ToBackslashes(entry.name);
        entry.isFolder = SzArEx_IsDir(&db, i) != 0;
        entry.size = SzArEx_GetFileSize(&db, i);
    }
    return archive;
}

int CSevenZipArchive::FindBySuffix(const std::wstring& request) const
{
    const std::wstring wanted = EntryPath::ToBackslashes(request);
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        if (EntryPath::MatchesSuffix(m_entries[i].name, wanted))
            return static_cast<int>(i);
    }
    return -1;
}

bool CSevenZipArchive::Extract(std::uint32_t index, const std::uint8_t*& data, std::size_t& size,
                               const std::atomic<bool>* cancel)
{
    data = nullptr;
    size = 0;
    if (index >= m_entries.size())
        return false;
    Impl& impl = *m_impl;
    impl.stream.cancel = cancel;
    size_t offset = 0;
    size_t processed = 0;
    const UInt32 block = impl.db.FileToFolder[index];
    DecodedBlock& slot = impl.SlotFor(block);
    const bool cacheHit = slot.data && slot.block == block;
    const SRes result = SzArEx_Extract(&impl.db, &impl.look.vt, index, &slot.block, &slot.data, &slot.size, &offset,
                                       &processed, &kAllocator, &kAllocator);
    impl.stream.cancel = nullptr;
    if (!cacheHit && block != kNoBlock)
        ++m_blocksDecoded;
    if (result != SZ_OK)
    {
        // A failed or aborted decode leaves a half-filled block behind; it
        // must not be served to the next request.
        slot.Free();
        return false;
    }
    static const std::uint8_t kEmpty = 0;
    data = slot.data ? slot.data + offset : &kEmpty;
    size = processed;
    return true;
}

void CSevenZipArchive::FlushCache()
{
    m_impl->setup.Free();
    m_impl->shared.Free();
}

// A block being decoded on a helper thread into the cache buffer. The
// decoder publishes how many leading bytes are final; the visiting thread
// waits for the bytes of each file before handing them out.
struct CSevenZipArchive::StreamedBlock
{
    UInt32 block = kNoBlock;
    UInt64 blockStart = 0; // unpack position of the block's first byte
    std::thread decoder;
    std::mutex mutex;
    std::condition_variable progressed;
    SizeT decoded = 0;
    bool finished = false;
    SRes result = SZ_OK;
    std::atomic<bool> cancel{false};

    // Waits until `end` bytes are final or the decoder stopped; true when
    // they are there.
    bool WaitFor(SizeT end)
    {
        std::unique_lock<std::mutex> lock(mutex);
        progressed.wait(lock, [&] { return decoded >= end || finished; });
        return decoded >= end;
    }

    ~StreamedBlock() { Finish(true); }

    // Stops the decoder (if still running) and waits for it; its result.
    SRes Finish(bool stop)
    {
        if (stop)
            cancel = true;
        if (decoder.joinable())
            decoder.join();
        return result;
    }
};

void CSevenZipArchive::EndStreamedBlock(StreamedBlock& streamed, bool stop)
{
    if (streamed.block == kNoBlock)
        return;
    // A block decoded in full stays cached like any other; an incomplete one
    // must never be served.
    DecodedBlock& slot = m_impl->SlotFor(streamed.block);
    if (streamed.Finish(stop) == SZ_OK && !streamed.cancel)
        slot.block = streamed.block;
    else
        slot.Free();
    streamed.block = kNoBlock;
}

bool CSevenZipArchive::CanStreamBlock(std::uint32_t block) const
{
    LzmaBlockPlan plan;
    return PlanLzmaBlock(m_impl->db, block, plan);
}

int CSevenZipArchive::VisitStreamedFile(StreamedBlock& streamed, std::uint32_t index, const Visitor& visit,
                                        int decodeError)
{
    const CSzArEx& db = m_impl->db;
    const SizeT offset = static_cast<SizeT>(db.UnpackPositions[index] - streamed.blockStart);
    const SizeT size = static_cast<SizeT>(SzArEx_GetFileSize(&db, index));
    if (!streamed.WaitFor(offset + size))
        return decodeError;
    const Byte* data = m_impl->SlotFor(streamed.block).data + offset;
    if (SzBitWithVals_Check(&db.CRCs, index) && CrcCalc(data, size) != db.CRCs.Vals[index])
        return decodeError;
    return visit(index, data, size);
}

int CSevenZipArchive::VisitAll(const Visitor& visit, int decodeError)
{
    Impl& impl = *m_impl;
    const CSzArEx& db = impl.db;
    StreamedBlock streamed;
    int outcome = 0;
    for (UInt32 index = 0; index < db.NumFiles && outcome == 0; ++index)
    {
        const UInt32 block = db.FileToFolder[index];
        if (block == kNoBlock)
        {
            outcome = visit(index, nullptr, 0);
            continue;
        }
        if (block == streamed.block)
        {
            outcome = VisitStreamedFile(streamed, index, visit, decodeError);
            continue;
        }
        EndStreamedBlock(streamed, false);
        DecodedBlock& slot = impl.SlotFor(block);
        const bool cached = slot.data && slot.block == block;
        if (cached || !CanStreamBlock(block))
        {
            const std::uint8_t* data = nullptr;
            std::size_t size = 0;
            outcome = Extract(index, data, size) ? visit(index, data, size) : decodeError;
            continue;
        }

        // Decode this block on a helper thread into a fresh cache buffer.
        slot.Free();
        const UInt64 unpackSize = SzAr_GetFolderUnpackSize(&db.db, block);
        if (unpackSize != static_cast<SizeT>(unpackSize) ||
            !(slot.data = static_cast<Byte*>(AllocBytes(nullptr, static_cast<size_t>(unpackSize) + 1))))
        {
            outcome = decodeError;
            continue;
        }
        slot.size = static_cast<size_t>(unpackSize);
        ++m_blocksDecoded;
        LzmaBlockPlan plan;
        PlanLzmaBlock(db, block, plan);
        streamed.block = block;
        streamed.blockStart = db.UnpackPositions[db.FolderToFile[block]];
        streamed.decoded = 0;
        streamed.finished = false;
        streamed.cancel = false;
        impl.stream.cancel = &streamed.cancel;
        streamed.decoder = std::thread([this, plan, &streamed, target = &slot] {
            const SRes result = DecodeLzmaBlock(plan, &m_impl->look.vt, target->data, target->size,
                                                [&streamed](SizeT decoded) {
                                                    std::lock_guard<std::mutex> lock(streamed.mutex);
                                                    streamed.decoded = decoded;
                                                    streamed.progressed.notify_all();
                                                });
            std::lock_guard<std::mutex> lock(streamed.mutex);
            streamed.result = result;
            streamed.finished = true;
            streamed.progressed.notify_all();
        });
        outcome = VisitStreamedFile(streamed, index, visit, decodeError);
    }
    EndStreamedBlock(streamed, outcome != 0);
    impl.stream.cancel = nullptr;
    return outcome;
}
