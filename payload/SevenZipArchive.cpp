/*
 * Reads a 7z archive that lies within a region of a file, on top of the LZMA SDK. Open checks the
 * start header against the region, parses the database and copies each entry's name, folder flag
 * and size. Blocks larger than the kept limit that CBlockReader can stream are decoded piece by
 * piece, with their own input and a CRC check. Other blocks are decoded whole into one of two kept
 * slots, each behind its own lock, so a repeat read of the same block comes from memory. VisitAll
 * handles blockless entries first, then spreads blocks over worker threads, largest first.
 */
#include "payload/SevenZipArchive.h"

#include "payload/ArchiveInput.h"
#include "payload/BlockReader.h"
#include "payload/EntryPath.h"
#include "payload/SdkAllocator.h"

extern "C" {
#include "7z.h"
#include "7zCrc.h"
}

#include <algorithm>
#include <iterator>
#include <mutex>
#include <thread>

namespace
{
const ISzAlloc& kAllocator = SdkAllocator::kHeap;

// FileToFolder holds this for entries with no data block, which ReadEntry and VisitAll treat as
// folders or empty files.
constexpr UInt32 kNoBlock = 0xFFFFFFFF;
constexpr UInt32 kSetupBlock = 0;
// Pieces handed to sinks and visitors.
constexpr size_t kPieceSize = 1u << 18;
// Blocks decoded at once in parallel may take this much dictionary memory.
constexpr std::uint64_t kParallelDictionaryBudget = 64u << 20;
// Blocks that cannot be streamed are decoded in memory up to this size.
constexpr std::uint64_t kDefaultInMemoryLimit = sizeof(void*) == 8 ? (1ull << 30) : (256u << 20);

// In-memory blocks up to this size stay in their slot after a read; larger ones that can be
// streamed are streamed instead.
constexpr std::uint64_t kDefaultKeptBlockLimit = 4u << 20;
constexpr std::uint64_t kSetupBlockFactor = 8;
// Shared by every archive in the process; atomic so SetKeptBlockLimit and readers on other threads
// see a whole value.
std::atomic<std::uint64_t> g_keptBlockLimit{kDefaultKeptBlockLimit};

std::uint64_t KeptLimitFor(UInt32 block)
{
    // With the default 4 MiB, block 0 may be kept up to 32 MiB.
    return block == kSetupBlock ? g_keptBlockLimit * kSetupBlockFactor : g_keptBlockLimit.load();
}

void PrepareCrcTable()
{
    static std::once_flag once;
    // The SDK's CRC table must exist before any database is opened or any CRC is updated;
    // call_once builds it once even when archives open on several threads.
    std::call_once(once, [] { CrcGenerateTable(); });
}
} // namespace

// A block decoded whole, in the SDK's own cache form, with the input and the
// lock of its own.
struct CSevenZipArchive::KeptBlock
{
    std::mutex lock;
    std::unique_ptr<CArchiveInput> input;
    // The block the data belongs to, compared with the requested block before a decode can be
    // skipped.
    UInt32 block = kNoBlock;
    // Allocated by the SDK through kAllocator, so it is released with SdkAllocator::Free.
    Byte* data = nullptr;
    size_t size = 0;

    void Free()
    {
        SdkAllocator::Free(nullptr, data);
        data = nullptr;
        size = 0;
        block = kNoBlock;
    }
    ~KeptBlock() { Free(); }
};

struct CSevenZipArchive::Impl
{
    CUniqueFile file;
    std::uint64_t start = 0;
    std::uint64_t regionEnd = 0;
    CSzArEx db{};
    // Set right after SzArEx_Init, so the destructor frees the database even when SzArEx_Open
    // fails partway.
    bool dbOpen = false;
    // The setup's own block (the packer puts the setup's files first) keeps a
    // slot of its own; other small blocks take turns in the second.
    KeptBlock setup;
    KeptBlock shared;

    KeptBlock& SlotFor(UInt32 block) { return block == kSetupBlock ? setup : shared; }
    // Each slot and each streamed read gets its own input, built from the shared file handle and
    // the archive's bounds.
    std::unique_ptr<CArchiveInput> NewInput() { return std::make_unique<CArchiveInput>(file.Get(), start, regionEnd); }

    ~Impl()
    {
        if (dbOpen)
            SzArEx_Free(&db, &kAllocator);
    }
};

CSevenZipArchive::CSevenZipArchive(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl)), m_inMemoryLimit(kDefaultInMemoryLimit)
{
}

CSevenZipArchive::~CSevenZipArchive() = default;

// The archive's full size is the start header plus the next header's offset and size, both stored
// little-endian.
bool CSevenZipArchive::SizeFromStartHeader(const std::uint8_t (&header)[kStartHeaderSize], std::uint64_t& size)
{
    static const std::uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
    if (!std::equal(std::begin(kSignature), std::end(kSignature), header))
        return false;
    // Builds the value from its highest byte down, so that byte ends up most significant.
    const auto little64 = [&header](size_t at) {
        std::uint64_t value = 0;
        for (size_t i = 8; i-- > 0;)
            value = value << 8 | header[at + i];
        return value;
    };
    const std::uint64_t nextHeaderOffset = little64(12);
    const std::uint64_t nextHeaderSize = little64(20);
    const std::uint64_t most = ~std::uint64_t{0};
    // Rejects sizes whose sum would wrap past 2^64; the check is ordered so that no subtraction
    // underflows.
    if (nextHeaderOffset > most - kStartHeaderSize || nextHeaderSize > most - kStartHeaderSize - nextHeaderOffset)
        return false;
    size = kStartHeaderSize + nextHeaderOffset + nextHeaderSize;
    return true;
}

namespace
{
// The archive's start header ends where the region allows and gives a size
// that ends there too.
bool FitsInRegion(HANDLE file, std::uint64_t archiveStart, std::uint64_t regionEnd)
{
    // The order matters: archiveStart is tested first, so regionEnd - archiveStart cannot
    // underflow.
    if (archiveStart > regionEnd || regionEnd - archiveStart < CSevenZipArchive::kStartHeaderSize)
        return false;
    std::uint8_t header[CSevenZipArchive::kStartHeaderSize] = {};
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(archiveStart);
    at.OffsetHigh = static_cast<DWORD>(archiveStart >> 32);
    DWORD got = 0;
    std::uint64_t size = 0;
    return ::ReadFile(file, header, sizeof header, &got, &at) && got == sizeof header &&
           CSevenZipArchive::SizeFromStartHeader(header, size) && size <= regionEnd - archiveStart;
}
} // namespace

std::unique_ptr<CSevenZipArchive> CSevenZipArchive::Open(CUniqueFile file, std::uint64_t archiveStart,
                                                         std::uint64_t regionEnd)
{
    PrepareCrcTable();
    LARGE_INTEGER fileSize{};
    // A region reaching past the file's end is refused before any header is read.
    if (!file || !::GetFileSizeEx(file.Get(), &fileSize) ||
        static_cast<std::uint64_t>(fileSize.QuadPart) < regionEnd || !FitsInRegion(file.Get(), archiveStart, regionEnd))
        return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->file = std::move(file);
    impl->start = archiveStart;
    impl->regionEnd = regionEnd;
    // The setup slot's input also serves to parse the database.
    impl->setup.input = impl->NewInput();
    impl->shared.input = impl->NewInput();
    SzArEx_Init(&impl->db);
    impl->dbOpen = true;
    // Returning null here destroys impl, which frees the partly built database and closes the
    // file.
    if (SzArEx_Open(&impl->db, impl->setup.input->Look(), &kAllocator, &kAllocator) != SZ_OK)
        return nullptr;

    std::unique_ptr<CSevenZipArchive> archive(new CSevenZipArchive(std::move(impl)));
    const CSzArEx& db = archive->m_impl->db;
    archive->m_entries.resize(db.NumFiles);
    std::vector<UInt16> name;
    for (UInt32 i = 0; i < db.NumFiles; ++i)
    {
        Entry& entry = archive->m_entries[i];
        // The first call returns the length in UTF-16 units, including the terminator, to size the
        // buffer; the second call fills it, and trailing NULs are stripped next.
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
    // When several entries end with the request, the first in archive order wins.
    const std::wstring wanted = EntryPath::ToBackslashes(request);
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        if (EntryPath::MatchesSuffix(m_entries[i].name, wanted))
            return static_cast<int>(i);
    }
    return -1;
}

void CSevenZipArchive::SetKeptBlockLimit(std::uint64_t bytes) { g_keptBlockLimit = bytes; }

bool CSevenZipArchive::Streams(std::uint32_t block) const
{
    // A block is streamed only when it is too big to keep and CBlockReader supports it; any other
    // block goes through memory, whatever its size, subject to m_inMemoryLimit.
    return SzAr_GetFolderUnpackSize(&m_impl->db.db, block) > KeptLimitFor(block) &&
           CBlockReader::CanStream(m_impl->db, block);
}

CSevenZipArchive::ReadResult CSevenZipArchive::ReadEntry(std::uint32_t index, const Sink& sink,
                                                         const std::atomic<bool>* cancel)
{
    // An index outside the entry list counts as damage rather than as a missing entry.
    if (index >= m_entries.size())
        return ReadResult::Damaged;
    const UInt32 block = m_impl->db.FileToFolder[index];
    if (block == kNoBlock)
        return ReadResult::Done; // a folder or an empty file
    return Streams(block) ? ReadStreamed(index, sink, cancel) : ReadFromMemory(index, sink, cancel);
}

CSevenZipArchive::ReadResult CSevenZipArchive::ReadEntry(std::uint32_t index, std::vector<std::uint8_t>& bytes)
{
    // Appends every piece and never refuses, so this overload ends in Refused only if the sink
    // were to reject data.
    return ReadEntry(index, [&bytes](const std::uint8_t* data, std::size_t size) {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    });
}

CSevenZipArchive::ReadResult CSevenZipArchive::ReadFromMemory(std::uint32_t index, const Sink& sink,
                                                              const std::atomic<bool>* cancel)
{
    const CSzArEx& db = m_impl->db;
    const UInt32 block = db.FileToFolder[index];
    // Checked before any decoding, so an oversized block costs no memory.
    if (SzAr_GetFolderUnpackSize(&db.db, block) > m_inMemoryLimit)
        return ReadResult::TooLarge;
    KeptBlock& slot = m_impl->SlotFor(block);
    // The lock is held through the decode and every sink call, so reads of blocks that share a
    // slot run one after another.
    std::lock_guard<std::mutex> guard(slot.lock);
    // The cancel flag is only borrowed for this call and is detached right after the decode.
    slot.input->SetCancel(cancel);
    // The SDK reuses the buffer without decoding when it already holds this block, so only a miss
    // counts as a decode.
    const bool kept = slot.data && slot.block == block;
    size_t offset = 0;
    size_t processed = 0;
    const SRes result = SzArEx_Extract(&db, slot.input->Look(), index, &slot.block, &slot.data, &slot.size, &offset,
                                       &processed, &kAllocator, &kAllocator);
    slot.input->SetCancel(nullptr);
    if (!kept)
        ++m_blocksDecoded;
    if (result != SZ_OK)
    {
        // A failed or cancelled decode leaves a half-filled block behind; it
        // must not be served to the next request.
        slot.Free();
        return result == SZ_ERROR_MEM ? ReadResult::TooLarge : ReadResult::Damaged;
    }
    bool accepted = true;
    // Example: 600 KiB processed goes out as 256, 256 and 88 KiB pieces, stopping at the first
    // piece the sink rejects.
    for (size_t done = 0; done < processed && accepted; done += kPieceSize)
        accepted = sink(slot.data + offset + done, std::min(kPieceSize, processed - done));
    // Only small blocks are worth keeping.
    if (slot.size > KeptLimitFor(block))
        slot.Free();
    return accepted ? ReadResult::Done : ReadResult::Refused;
}

CSevenZipArchive::ReadResult CSevenZipArchive::ReadStreamed(std::uint32_t index, const Sink& sink,
                                                            const std::atomic<bool>* cancel)
{
    const CSzArEx& db = m_impl->db;
    const UInt32 block = db.FileToFolder[index];
    // A streamed read uses its own input and reader and takes no slot lock, so it can run beside
    // other reads.
    const std::unique_ptr<CArchiveInput> input = m_impl->NewInput();
    input->SetCancel(cancel);
    CBlockReader reader(db, block, input->Look());
    ++m_blocksDecoded;
    // The reader starts at the block's first byte, so it skips to the entry's offset measured from
    // the block's first file.
    const UInt64 blockStart = db.UnpackPositions[db.FolderToFile[block]];
    if (reader.Skip(db.UnpackPositions[index] - blockStart) != SZ_OK)
        return ReadResult::Damaged;
    std::vector<Byte> piece(kPieceSize);
    UInt64 left = SzArEx_GetFileSize(&db, index);
    UInt32 crc = CRC_INIT_VAL;
    while (left > 0)
    {
        size_t got = 0;
        // Zero bytes before the entry is complete means the data ended early.
        if (reader.Read(piece.data(), static_cast<size_t>(std::min<UInt64>(left, piece.size())), got) != SZ_OK ||
            got == 0)
            return ReadResult::Damaged;
        crc = CrcUpdate(crc, piece.data(), got);
        left -= got;
        if (!sink(piece.data(), got))
            return ReadResult::Refused;
    }
    // The CRC is checked only when the database stores one; the sink has already received every
    // byte by then.
    if (SzBitWithVals_Check(&db.CRCs, index) && CRC_GET_DIGEST(crc) != db.CRCs.Vals[index])
        return ReadResult::Damaged;
    return ReadResult::Done;
}

int CSevenZipArchive::VisitBlock(std::uint32_t block, IVisitor& visitor, const std::atomic<bool>& stop,
                                 int decodeError)
{
    const CSzArEx& db = m_impl->db;
    // A streamed block is decoded once, straight through all its files; otherwise each file goes
    // through ReadFromMemory, which reuses the kept slot.
    const bool streamed = Streams(block);
    std::unique_ptr<CArchiveInput> input;
    std::unique_ptr<CBlockReader> reader;
    if (streamed)
    {
        input = m_impl->NewInput();
        reader = std::make_unique<CBlockReader>(db, block, input->Look());
        ++m_blocksDecoded;
    }
    const UInt64 blockStart = db.UnpackPositions[db.FolderToFile[block]];
    std::vector<Byte> piece(streamed ? kPieceSize : 0);
    // A block's files are consecutive from FolderToFile[block]; blockless entries among them are
    // skipped, and the first entry of another block ends the walk.
    for (UInt32 index = db.FolderToFile[block]; index < db.NumFiles; ++index)
    {
        if (db.FileToFolder[index] == kNoBlock)
            continue;
        if (db.FileToFolder[index] != block)
            break;
        // Stopping returns 0, so the outcome of the worker that set stop is the one reported.
        if (stop)
            return 0;
        int outcome = visitor.Begin(index);
        if (outcome != 0)
            return outcome;
        if (!streamed)
        {
            const ReadResult read = ReadFromMemory(index, [&](const std::uint8_t* data, std::size_t size) {
                outcome = visitor.Write(data, size);
                return outcome == 0;
            }, nullptr);
            // Refused means the visitor's Write returned nonzero; that value goes back without
            // calling End.
            if (read == ReadResult::Refused)
                return outcome;
            // End learns whether the data was complete, but a decode failure still returns
            // decodeError even when End succeeds.
            const int ended = visitor.End(read == ReadResult::Done);
            if (read != ReadResult::Done)
                return decodeError;
            if (ended != 0)
                return ended;
            continue;
        }
        // Entries are visited in increasing offset order, so the reader only ever skips forward
        // over gaps.
        if (reader->Position() != db.UnpackPositions[index] - blockStart &&
            reader->Skip(db.UnpackPositions[index] - blockStart - reader->Position()) != SZ_OK)
        {
            visitor.End(false);
            return decodeError;
        }
        UInt64 left = SzArEx_GetFileSize(&db, index);
        UInt32 crc = CRC_INIT_VAL;
        while (left > 0)
        {
            size_t got = 0;
            if (stop || reader->Read(piece.data(), static_cast<size_t>(std::min<UInt64>(left, piece.size())), got) !=
                            SZ_OK || got == 0)
            {
                visitor.End(false);
                return stop ? 0 : decodeError;
            }
            crc = CrcUpdate(crc, piece.data(), got);
            left -= got;
            // A failed Write returns its code at once, without calling End.
            if ((outcome = visitor.Write(piece.data(), got)) != 0)
                return outcome;
        }
        const bool intact = !SzBitWithVals_Check(&db.CRCs, index) || CRC_GET_DIGEST(crc) == db.CRCs.Vals[index];
        const int ended = visitor.End(intact);
        if (!intact)
            return decodeError;
        if (ended != 0)
            return ended;
    }
    return 0;
}

unsigned CSevenZipArchive::ReadersWithinBudget(unsigned wanted) const
{
    const CSzArEx& db = m_impl->db;
    // Starts at 1 so the division below can never be by zero.
    std::uint64_t largestDictionary = 1;
    for (UInt32 block = 0; block < db.db.NumFolders; ++block)
        largestDictionary = std::max<std::uint64_t>(largestDictionary, CBlockReader::DictionaryFor(db, block));
    // Example: with a 64 MiB budget, a 16 MiB largest dictionary allows 4 readers, and a 128 MiB
    // one still allows 1.
    const std::uint64_t byMemory = std::max<std::uint64_t>(1, kParallelDictionaryBudget / largestDictionary);
    return static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(wanted, byMemory)));
}

int CSevenZipArchive::VisitAll(const std::function<std::unique_ptr<IVisitor>()>& makeVisitor, unsigned workers,
                               int decodeError)
{
    const CSzArEx& db = m_impl->db;
    // Folders and empty files first: the files' own folders exist before
    // any of them is written.
    {
        // This visitor serves only the blockless entries and is destroyed before any worker
        // starts.
        const std::unique_ptr<IVisitor> visitor = makeVisitor();
        for (UInt32 index = 0; index < db.NumFiles; ++index)
        {
            if (db.FileToFolder[index] != kNoBlock)
                continue;
            int outcome = visitor->Begin(index);
            if (outcome == 0)
                outcome = visitor->End(true);
            if (outcome != 0)
                return outcome;
        }
    }
    // The largest blocks first, so that the workers finish together.
    std::vector<UInt32> blocks(db.db.NumFolders);
    for (UInt32 block = 0; block < blocks.size(); ++block)
        blocks[block] = block;
    // stable_sort keeps blocks of equal size in index order.
    std::stable_sort(blocks.begin(), blocks.end(), [&db](UInt32 a, UInt32 b) {
        return SzAr_GetFolderUnpackSize(&db.db, a) > SzAr_GetFolderUnpackSize(&db.db, b);
    });
    // At least one worker even when there are no blocks; it then finds nothing to do and returns
    // 0.
    const unsigned count = std::max(1u, std::min(ReadersWithinBudget(workers), static_cast<unsigned>(blocks.size())));

    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex outcomeLock;
    // Guarded by outcomeLock; only the first nonzero outcome is kept, and later ones are dropped.
    int firstOutcome = 0;
    const auto work = [&] {
        const std::unique_ptr<IVisitor> visitor = makeVisitor();
        // next++ hands each block to exactly one worker; after stop is set, no worker takes
        // another block.
        for (size_t at; !stop && (at = next++) < blocks.size();)
        {
            const int outcome = VisitBlock(blocks[at], *visitor, stop, decodeError);
            if (outcome != 0)
            {
                std::lock_guard<std::mutex> guard(outcomeLock);
                if (firstOutcome == 0)
                    firstOutcome = outcome;
                stop = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < count; ++i)
        helpers.emplace_back(work);
    // The calling thread works too, and each worker builds a visitor of its own.
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return firstOutcome;
}
