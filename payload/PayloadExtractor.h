// Serves the setup's files: from the 7z payload behind the program image, or,
// when the program carries none or a file is not in it, from plain files next
// to the program or in a remembered install source folder. Files are read into
// memory, written into the run's cache folder one at a time or by the
// extraction threads in the background, or all unpacked at once.
//
// Folder arguments end in "\". Results are the codes of PayloadResult.h.
#pragma once

#include "base/Platform.h"
#include "base/UniqueHandle.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CPayloadImage;

// A file's bytes read from the payload; released when it goes out of scope
// or by CPayloadExtractor::ReleaseBuffer.
class CPayloadBuffer
{
public:
    const std::uint8_t* Data() const { return m_bytes.get(); }
    std::size_t Size() const { return m_size; }
    bool IsEmpty() const { return !m_bytes; }

private:
    friend class CPayloadExtractor;
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_size = 0;
};

struct ExtractionRequest
{
    std::wstring fileName;
    std::wstring folder; // relative to the destination
    bool overwrite = false;
    // A file that is not required (a transform for one of the languages, a
    // program run around the package) does not fail its queue.
    bool required = true;
};

// What became of each entry of one queue, in the queue's order.
struct ExtractionOutcome
{
    ExtractionRequest request;
    int result;
};

class CPayloadExtractor
{
public:
    CPayloadExtractor();
    ~CPayloadExtractor();

    CPayloadExtractor(const CPayloadExtractor&) = delete;
    CPayloadExtractor& operator=(const CPayloadExtractor&) = delete;

    // Opens the payload of the running program and starts the extraction
    // threads, which report to `notifyWindow`. Success or NoPayload.
    int OpenPayload(HWND notifyWindow);
    // The same for another program file (tests, tools).
    int OpenPayloadFrom(const std::wstring& programPath, HWND notifyWindow);
    // Opens the running program's payload and decodes the block that holds
    // `entryPath` on a thread of its own, while the caller makes its windows:
    // the first reads from that block then find it in memory (they wait for
    // the decoding when it has not ended). Once, before OpenPayload.
    void DecodeAhead(const std::wstring& entryPath);

    // Where files are written, and the folder the product caches lie in.
    // Neither is created here: writing creates what it needs.
    void SetDestination(const std::wstring& folder);
    void SetWorkingFolder(const std::wstring& folder);
    void SetInstallSource(const std::wstring& folder);
    std::wstring GetInstallSource() const;
    std::wstring GetDestination() const;
    std::wstring GetSetupFolder() const { return m_setupFolder; }
    bool IsArchiveOpen() const { return m_archiveOpen; }
    bool IsWorkingInPlace() const { return m_workingInPlace; }

    // Reading and extracting take a file from the payload when it holds one;
    // only a file the payload does not hold comes from disk (beside the
    // setup, or the install source). An entry that cannot be decoded is
    // OtherFailure: no file of that name stands in for it.
    //
    // Appends the bytes of folder + name to `bytes`.
    int ReadFile(const std::wstring& fileName, const std::wstring& folder,
                 std::vector<std::uint8_t>& bytes, bool replaceCopy);
    int ReadToMemory(const std::wstring& path, CPayloadBuffer& buffer);
    static void ReleaseBuffer(CPayloadBuffer& buffer);
    int ExtractFile(const std::wstring& fileName, const std::wstring& folder, bool overwrite);
    // Hands the entries to the extraction threads as one queue; the result
    // is the code of the last entry examined. A thread posts ExtractionDone
    // or ExtractionFailed (with the last failure of a required entry) when
    // it has worked through the queue, with `tag` as lParam so that the
    // receiver knows which queue it was; TakeOutcomes(tag) then gives each
    // entry's result. Queues are worked through side by side, up to
    // ExtractionThreads() at once, in the order they came. When no entry
    // was queued (`queued` gives the number), nothing is posted.
    int QueueExtraction(const std::vector<ExtractionRequest>& requests, LPARAM tag = 0, size_t* queued = nullptr);
    std::vector<ExtractionOutcome> TakeOutcomes(LPARAM tag);
    // Ends the extraction threads for good (a file being written may stay
    // unfinished); queues not worked through are never answered.
    void StopExtractionThreads();
    // How many queues are worked through at once: one per core, fewer when
    // the payload's blocks would need more decoding memory than a budget.
    unsigned ExtractionThreads() const { return static_cast<unsigned>(m_threads.size()); }
    // Writes every entry under the destination. `progress`, when given, is
    // told the bytes written so far and the payload's total after each file.
    using Progress = std::function<void(std::uint64_t written, std::uint64_t total)>;
    int ExtractAll(const Progress& progress = Progress());

    int WriteTextFile(const std::wstring& fileName, const std::wstring& folder, const std::wstring& text);
    int AppendTextFile(const std::wstring& fileName, const std::wstring& folder, const std::wstring& text);
    static bool CreateFolderTree(const std::wstring& path);

private:
    struct ExtractionJob
    {
        std::vector<ExtractionRequest> requests;
        LPARAM tag = 0;
        int failure = 0; // of a required entry that could not be queued
    };

    static DWORD WINAPI ExtractionThreadMain(LPVOID self);
    void RunExtractionThread();
    void RunJob(const ExtractionJob& job);
    void StartExtractionThreads(HWND notifyWindow);
    void DecodeAheadThread(const std::wstring& programPath, const std::wstring& entryPath);

    int ExtractFromArchive(const std::wstring& entryPath, const std::wstring& target);
    int CopyFromDisk(const std::wstring& fileName, const std::wstring& folder,
                     const std::wstring& target, bool overwrite);
    int CopyIntoDestination(const std::wstring& source, const std::wstring& fileName,
                            const std::wstring& folder, bool replaceCopy);
    bool ExistsUnderSetupFolder(const std::wstring& relativePath) const;
    std::wstring DiskPath(const std::wstring& fileName, const std::wstring& folder) const;
    std::wstring TextFilePath(const std::wstring& fileName, const std::wstring& folder) const;

    std::shared_ptr<CPayloadImage> m_image;
    std::thread m_decodeAhead; // joined before the image can go

    std::wstring m_destination;
    std::wstring m_workingFolder;
    std::wstring m_installSource;
    std::wstring m_setupFolder;
    bool m_archiveOpen = false;
    bool m_workingInPlace = false;

    CUniqueHandle m_jobSignal; // counts the queues waiting for a thread
    CUniqueHandle m_quitEvent;
    std::vector<CUniqueHandle> m_threads;
    HWND m_notifyWindow = nullptr;
    std::atomic<bool> m_stopping{false};
    std::mutex m_jobsLock; // guards the two below
    std::deque<ExtractionJob> m_jobs;
    std::map<LPARAM, std::vector<ExtractionOutcome>> m_outcomes;
};
