/*
 * Finds the appended archive inside a program file and opens it. LocatePayload reads the
 * certificate table to learn where a payload must end. FindPayloadMarkerInFile then scans up to
 * that end in 1 MiB chunks for the first marker. OpenPayloadArchive hands the file, the offset
 * just behind the marker and the region's end to CSevenZipArchive::Open.
 */
#include "payload/PayloadLocator.h"

#include "payload/CertificateTable.h"
#include "payload/PayloadMarker.h"
#include "payload/SevenZipArchive.h"

#include <algorithm>
#include <vector>

namespace
{
bool ReadAt(HANDLE file, std::uint64_t offset, std::uint8_t* buffer, std::size_t size)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // Sizes above MAXDWORD are refused before the cast, and a short read counts as failure.
    return size <= MAXDWORD && ::ReadFile(file, buffer, static_cast<DWORD>(size), &got, &at) && got == size;
}
} // namespace

std::int64_t FindPayloadMarkerInFile(HANDLE file, std::uint64_t limit)
{
    const PayloadMarker marker = GetPayloadMarker();
    constexpr size_t kChunk = 1u << 20;
    // The last marker-size minus one bytes of each chunk are carried to the next, so a marker
    // split between two reads is still whole in the buffer.
    const size_t overlap = marker.size() - 1;
    std::vector<std::uint8_t> buffer(kChunk + overlap);
    size_t carried = 0;           // bytes kept from the previous chunk
    std::uint64_t bufferStart = 0; // file offset of buffer[0]

    for (;;)
    {
        const std::uint64_t readFrom = bufferStart + carried;
        // Reads never pass `limit`, so a match always lies wholly before it; min(limit, readFrom)
        // keeps the subtraction from wrapping. Example: limit 100, readFrom 90 gives wanted 10.
        const size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(kChunk, limit - std::min(limit, readFrom)));
        DWORD got = 0;
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(readFrom);
        at.OffsetHigh = static_cast<DWORD>(readFrom >> 32);
        // The scan ends with -1 at the limit, on a read error other than end of file, or when
        // nothing more is read.
        if (wanted == 0 || (!::ReadFile(file, buffer.data() + carried, static_cast<DWORD>(wanted), &got, &at) &&
                            ::GetLastError() != ERROR_HANDLE_EOF) ||
            got == 0)
            return -1;
        const size_t filled = carried + got;
        const std::int64_t found = FindPayloadMarker(buffer.data(), filled, marker);
        if (found >= 0)
            return static_cast<std::int64_t>(bufferStart) + found;
        // Example: the first read fills 1,048,576 bytes; the last 15 move to the front,
        // bufferStart becomes 1,048,561, and the next read starts at 1,048,576.
        carried = std::min(overlap, filled);
        std::copy(buffer.begin() + (filled - carried), buffer.begin() + filled, buffer.begin());
        bufferStart += filled - carried;
    }
}

bool LocatePayload(HANDLE file, PayloadLocation& location)
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size))
        return false;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(size.QuadPart);
    const CertificateTable table = ReadCertificateTable(
        fileSize, [file](std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
            return ReadAt(file, offset, buffer, count);
        });
    std::uint64_t regionEnd = 0;
    // No region means no payload may be taken from this file at all.
    if (!PayloadRegionEnd(table, fileSize, regionEnd))
        return false;
    const std::int64_t marker = FindPayloadMarkerInFile(file, regionEnd);
    if (marker < 0)
        return false;
    // The archive begins right after the marker's 16 bytes.
    location.archiveStart = static_cast<std::uint64_t>(marker) + GetPayloadMarker().size();
    location.regionEnd = regionEnd;
    return true;
}

std::unique_ptr<CSevenZipArchive> OpenPayloadArchive(CUniqueFile file)
{
    PayloadLocation location;
    if (!file || !LocatePayload(file.Get(), location))
        return nullptr;
    return CSevenZipArchive::Open(std::move(file), location.archiveStart, location.regionEnd);
}
