#include "payload/SevenZipArchive.h"

#include "payload/EntryPath.h"

extern "C" {
#include "7z.h"
#include "7zCrc.h"
}

#include <algorithm>
#include <cstdlib>
#include <mutex>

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

    // The decoder's solid block cache.
    UInt32 cachedBlock = 0xFFFFFFFF;
    Byte* cachedData = nullptr;
    size_t cachedSize = 0;

    ~Impl()
    {
        FreeBytes(nullptr, cachedData);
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
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        if (EntryPath::MatchesSuffix(m_entries[i].name, request))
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
    const bool cacheHit = impl.cachedData && impl.cachedBlock == impl.db.FileToFolder[index];
    const SRes result = SzArEx_Extract(&impl.db, &impl.look.vt, index, &impl.cachedBlock,
                                       &impl.cachedData, &impl.cachedSize, &offset, &processed,
                                       &kAllocator, &kAllocator);
    impl.stream.cancel = nullptr;
    if (!cacheHit && impl.db.FileToFolder[index] != 0xFFFFFFFF)
        ++m_blocksDecoded;
    if (result != SZ_OK)
    {
        // A failed or aborted decode leaves a half-filled block behind; it
        // must not be served to the next request.
        FlushCache();
        return false;
    }
    static const std::uint8_t kEmpty = 0;
    data = impl.cachedData ? impl.cachedData + offset : &kEmpty;
    size = processed;
    return true;
}

void CSevenZipArchive::FlushCache()
{
    FreeBytes(nullptr, m_impl->cachedData);
    m_impl->cachedData = nullptr;
    m_impl->cachedSize = 0;
    m_impl->cachedBlock = 0xFFFFFFFF;
}
