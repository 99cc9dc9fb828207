// A 7z archive read through the LZMA SDK from a region of an open file: the
// payload that starts behind the marker and runs to the end of the file
// (a signature table appended later is ignored by the format itself).
//
// Files are handed out in pieces as they are decoded, so memory does not grow
// with a block's size: large blocks are decoded as a stream (see
// CBlockReader), small ones whole and kept, because the setup reads the files
// of its own block again and again. Every call may come from any thread;
// readers of different blocks do not wait for each other.
#pragma once

#include "base/Platform.h"
#include "base/UniqueHandle.h"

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

    enum class ReadResult
    {
        Done,
        Damaged,  // the bytes cannot be decoded or fail their check (or the read was cancelled)
        Refused,  // the sink refused the bytes
        TooLarge, // a block that cannot be streamed is larger than the memory limit
    };

    // Receives a file's bytes in order; false stops the reading.
    using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

    // Receives the entries one at a time: Begin, the bytes in pieces, End
    // (with `intact` false when they failed their check). A non-zero result
    // stops the walk.
    class IVisitor
    {
    public:
        virtual ~IVisitor() = default;
        virtual int Begin(std::uint32_t index) = 0;
        virtual int Write(const std::uint8_t* data, std::size_t size) = 0;
        virtual int End(bool intact) = 0;
    };

    // Blocks up to this size are decoded whole and kept (4 MiB); the
    // setup's own block, which the wizard reads from all the time, up to
    // eight times as much. Tests lower it to stream small blocks.
    static void SetKeptBlockLimit(std::uint64_t bytes);

    // Opens the archive that starts at `archiveStart` in `file` and ends at or
    // before `regionEnd`; null when the bytes there are not a readable 7z
    // archive or the archive runs past the region.
    static std::unique_ptr<CSevenZipArchive> Open(CUniqueFile file, std::uint64_t archiveStart,
                                                  std::uint64_t regionEnd);

    static constexpr std::size_t kStartHeaderSize = 32;
    // The archive's whole size as its start header gives it: the header
    // itself, the packed streams and the header database that ends the
    // archive. False when the bytes are no 7z start header or the size does
    // not fit in 64 bits.
    static bool SizeFromStartHeader(const std::uint8_t (&header)[kStartHeaderSize], std::uint64_t& size);
    ~CSevenZipArchive();

    CSevenZipArchive(const CSevenZipArchive&) = delete;
    CSevenZipArchive& operator=(const CSevenZipArchive&) = delete;

    const std::vector<Entry>& Entries() const { return m_entries; }

    // Index of the first entry, in archive order, whose name ends with
    // `request` ("/" read as "\", case-insensitive); -1 when none does.
    int FindBySuffix(const std::wstring& request) const;

    // Hands entry `index`'s bytes to `sink`. A set `cancel` flag ends a
    // running decode (Damaged).
    ReadResult ReadEntry(std::uint32_t index, const Sink& sink, const std::atomic<bool>* cancel = nullptr);
    // The same into memory (for the setup's own small files).
    ReadResult ReadEntry(std::uint32_t index, std::vector<std::uint8_t>& bytes);

    // Visits every entry, folders and empty files first. Blocks are visited
    // by up to `workers` threads at once (each with a visitor of its own from
    // `makeVisitor`), fewer when their dictionaries would take more memory
    // than a fixed budget. Returns the first non-zero visitor result, or
    // `decodeError` when a block cannot be decoded (TooLarge included).
    int VisitAll(const std::function<std::unique_ptr<IVisitor>()>& makeVisitor, unsigned workers, int decodeError);

    // How many of `wanted` readers may decode blocks side by side before
    // their dictionaries would take more memory than that budget (at least one).
    unsigned ReadersWithinBudget(unsigned wanted) const;

    // Blocks that cannot be streamed are decoded in memory up to this size.
    void SetInMemoryLimit(std::uint64_t bytes) { m_inMemoryLimit = bytes; }

    // How many times a block was decoded (kept blocks count once).
    std::size_t BlocksDecoded() const { return m_blocksDecoded; }

private:
    struct Impl;
    struct KeptBlock;

    explicit CSevenZipArchive(std::unique_ptr<Impl> impl);

    bool Streams(std::uint32_t block) const;
    ReadResult ReadFromMemory(std::uint32_t index, const Sink& sink, const std::atomic<bool>* cancel);
    ReadResult ReadStreamed(std::uint32_t index, const Sink& sink, const std::atomic<bool>* cancel);
    int VisitBlock(std::uint32_t block, IVisitor& visitor, const std::atomic<bool>& stop, int decodeError);

    std::unique_ptr<Impl> m_impl;
    std::vector<Entry> m_entries;
    std::uint64_t m_inMemoryLimit;
    std::atomic<std::size_t> m_blocksDecoded{0};
};
