/*
 * Wraps a region of a file in the LZMA SDK's seekable and look-ahead stream interfaces. Region
 * implements ISeekInStream over [start, end) with a position of its own, and CLookToRead2 buffers
 * its reads in m_buffer. The SDK calls Region only through the function pointers set in the
 * constructor.
 */
#include "payload/ArchiveInput.h"

#include <algorithm>

namespace
{
// 256 KiB of look-ahead buffer per reader.
constexpr size_t kLookBufferSize = 1u << 18;
} // namespace

CArchiveInput::CArchiveInput(HANDLE file, std::uint64_t start, std::uint64_t end) : m_buffer(kLookBufferSize)
{
    m_region.vt.Read = &Region::Read;
    m_region.vt.Seek = &Region::Seek;
    m_region.file = file;
    m_region.start = start;
    m_region.end = end;
    LookToRead2_CreateVTable(&m_look, False);
    m_look.buf = m_buffer.data();
    m_look.bufSize = m_buffer.size();
    m_look.realStream = &m_region.vt;
    // Resets the buffer's read positions; must come after buf and bufSize are set.
    LookToRead2_INIT(&m_look);
}

SRes CArchiveInput::Region::Read(ISeekInStreamPtr p, void* buffer, size_t* size)
{
    // vt is Region's first member, so the interface pointer is the Region's own address.
    Region* self = const_cast<Region*>(reinterpret_cast<const Region*>(p));
    if (self->cancel && self->cancel->load())
    {
        *size = 0;
        return SZ_ERROR_READ;
    }
    // Example: start 1000, end 5000, position 4500. start plus position is 5500, which is clamped
    // to 5000, so nothing is available and the read reports the end with size 0.
    const std::uint64_t available = self->end - std::min(self->end, self->start + self->position);
    // At most 1 GiB per call, so the count fits ReadFile's DWORD.
    const DWORD wanted = static_cast<DWORD>(std::min<std::uint64_t>({*size, available, 1u << 30}));
    *size = 0;
    if (wanted == 0)
        return SZ_OK;
    // A read at an explicit offset: other readers share the handle and its
    // file pointer.
    const std::uint64_t offset = self->start + self->position;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // ERROR_HANDLE_EOF counts as reaching the end, with got staying 0.
    if (!::ReadFile(self->file, buffer, wanted, &got, &at) && ::GetLastError() != ERROR_HANDLE_EOF)
        return SZ_ERROR_READ;
    self->position += got;
    *size = got;
    return SZ_OK;
}

SRes CArchiveInput::Region::Seek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin)
{
    Region* self = const_cast<Region*>(reinterpret_cast<const Region*>(p));
    const Int64 regionSize = static_cast<Int64>(self->end - self->start);
    Int64 base = 0;
    switch (origin)
    {
    case SZ_SEEK_SET: base = 0; break;
    case SZ_SEEK_CUR: base = static_cast<Int64>(self->position); break;
    case SZ_SEEK_END: base = regionSize; break;
    default: return SZ_ERROR_PARAM;
    }
    // A target past the region's end is accepted; reads from there give 0 bytes.
    const Int64 target = base + *pos;
    if (target < 0)
        return SZ_ERROR_PARAM;
    self->position = static_cast<std::uint64_t>(target);
    *pos = target;
    return SZ_OK;
}
