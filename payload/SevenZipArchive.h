// A 7z archive read through the LZMA SDK from a region of an open file: the
// payload that starts behind the marker and runs to the end of the file
// (a signature table appended later is ignored by the format itself).
//
// Not thread-safe: the caller serialises every call (the payload lock).
#pragma once

#include "app/Platform.h"
#include "app/UniqueHandle.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSevenZipArchive
{
public:
    struct Entry
    {
        std::wstring name; // backslash form
        bool isFolder = false;
        std::uint64_t size = 0;
    };

    // Opens the archive that starts at `archiveStart` in `file`; null when the
    // bytes there are not a readable 7z archive.
    static std::unique_ptr<CSevenZipArchive> Open(CUniqueFile file, std::uint64_t archiveStart);
    ~CSevenZipArchive();

    CSevenZipArchive(const CSevenZipArchive&) = delete;
    CSevenZipArchive& operator=(const CSevenZipArchive&) = delete;

    const std::vector<Entry>& Entries() const { return m_entries; }

    // Index of the first entry, in archive order, whose name ends with
    // `request` ("/" read as "\", case-insensitive); -1 when none does.
    int FindBySuffix(const std::wstring& request) const;

    // Decodes entry `index`. On success `data`/`size` view its bytes inside
    // the cached solid block; the view is valid until the next call. Files of
    // one block are served from the cache without decoding it again. A set
    // `cancel` flag aborts a running decode.
    bool Extract(std::uint32_t index, const std::uint8_t*& data, std::size_t& size,
                 const std::atomic<bool>* cancel = nullptr);

    // Receives each entry in turn: its index, and for a file its bytes (null
    // and 0 for folders and empty files). A non-zero result stops the walk.
    using Visitor = std::function<int(std::uint32_t index, const std::uint8_t* data, std::size_t size)>;

    // Visits every entry in archive order. An LZMA block is decoded on a
    // helper thread while the files it has already produced are visited, so
    // a visitor that writes files works alongside the decoder. Returns the
    // first non-zero visitor result, or `decodeError` when an entry's bytes
    // cannot be decoded or fail their CRC.
    int VisitAll(const Visitor& visit, int decodeError);

    // Frees the cached blocks.
    void FlushCache();

    // How many times a solid block was decoded (the cache missed).
    std::size_t BlocksDecoded() const { return m_blocksDecoded; }

private:
    struct Impl;
    struct StreamedBlock;

    bool CanStreamBlock(std::uint32_t block) const;
    void EndStreamedBlock(StreamedBlock& streamed, bool stop);
    int VisitStreamedFile(StreamedBlock& streamed, std::uint32_t index, const Visitor& visit, int decodeError);

    explicit CSevenZipArchive(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
    std::vector<Entry> m_entries;
    std::size_t m_blocksDecoded = 0;
};
