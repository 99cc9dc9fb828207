// Finds a setup file's payload: the archive behind the first payload marker
// in the part of the file a signature covers. A signed file's certificate
// table is not covered by its digest, so no marker and no archive byte may
// come from it; an unsigned file is searched to its end.
#pragma once

#include "base/Platform.h"
#include "base/UniqueHandle.h"

#include <cstdint>
#include <memory>

class CSevenZipArchive;

struct PayloadLocation
{
    std::uint64_t archiveStart = 0; // just behind the marker
    std::uint64_t regionEnd = 0;    // the archive must end at or before this
};

// False when the file has no marker in the part it may take a payload from
// (none at all when its program headers make no sense).
bool LocatePayload(HANDLE file, PayloadLocation& location);

// The payload's archive, opened on `file`; null when there is none, or it is
// unreadable or runs past the part of the file it may lie in.
std::unique_ptr<CSevenZipArchive> OpenPayloadArchive(CUniqueFile file);

// Offset of the first payload marker that lies wholly before `limit`, or -1.
// Reads the file in chunks; a marker split across two chunks is found too.
std::int64_t FindPayloadMarkerInFile(HANDLE file, std::uint64_t limit);
