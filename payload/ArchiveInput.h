// The archive's bytes as the LZMA SDK reads them: a region of an open file
// (the payload behind the program image, up to where a signature's
// certificate table begins), read at explicit offsets so that
// any number of readers on different threads can share one file handle, each
// with a look-ahead buffer of its own.
#pragma once

#include "base/Platform.h"

extern "C" {
#include "7zTypes.h"
}

#include <atomic>
#include <cstdint>
#include <vector>

class CArchiveInput
{
public:
    // `file` stays owned by the caller and must outlive this object.
    CArchiveInput(HANDLE file, std::uint64_t start, std::uint64_t end);

    CArchiveInput(const CArchiveInput&) = delete;
    CArchiveInput& operator=(const CArchiveInput&) = delete;

    // The look-ahead stream over [start, end); offsets are relative to its
    // start, and the stream ends at `end` whatever the file holds beyond.
    ILookInStreamPtr Look() { return &m_look.vt; }
    // A set flag makes every further read fail (a cancelled extraction).
    void SetCancel(const std::atomic<bool>* cancel) { m_region.cancel = cancel; }

private:
    struct Region
    {
        ISeekInStream vt;
        HANDLE file = INVALID_HANDLE_VALUE;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        std::uint64_t position = 0; // relative to start
        const std::atomic<bool>* cancel = nullptr;

        static SRes Read(ISeekInStreamPtr p, void* buffer, size_t* size);
        static SRes Seek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin);
    };

    Region m_region;
    std::vector<Byte> m_buffer;
    CLookToRead2 m_look{};
};
