/*
 * Serves setup files from an archive payload appended to the program, or from disk, and writes
 * them into a destination cache. OpenPayload and OpenPayloadFrom open the image under its lock,
 * then start a pool of extraction threads. The folder setters fix the paths that ReadFile,
 * ReadToMemory and ExtractFile consult: each tries the archive first unless working in place lets
 * a disk file win, then falls back to the setup folder or the install source. QueueExtraction
 * hands jobs to the threads, which store outcomes by tag and post a window message, while
 * ExtractAll fans every entry out to CEntryWriter visitors sharing one progress counter. The
 * destructor joins the decode-ahead thread before stopping the workers.
 */
#include "payload/PayloadExtractor.h"

#include "base/AppMessages.h"
#include "payload/EntryPath.h"
#include "payload/FileOps.h"
#include "payload/PayloadImage.h"
#include "payload/PayloadResult.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace
{
// Destruction waits this long for the extraction threads before stopping them.
constexpr DWORD kThreadStopTimeoutMs = 3000;
// After deleting a file that is still there (another process holds it open
// for deletion), give the system a moment before copying over it.
constexpr DWORD kDeleteSettleMs = 500;

// Puts fileName after folder once EntryPath::WithTrailingBackslash has given the folder its
// separator, so "Lang" and "x.mst" join as "Lang\x.mst".
std::wstring JoinEntryPath(const std::wstring& folder, const std::wstring& fileName)
{
    return EntryPath::WithTrailingBackslash(folder) + fileName;
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Directories count as absent, so a folder with the file's name never passes for the file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Compares the volume serial number and the file index taken from open handles, so two spellings
// of one path (different case, a short name, a hard link) still match; failing to open either path
// gives false.
bool IsSameFile(const std::wstring& first, const std::wstring& second)
{
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    const auto identify = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& information) {
        // Access 0 with every share flag only asks for metadata, so a file another process holds
        // open for writing or deletion can still be identified.
        CUniqueFile file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return file && ::GetFileInformationByHandle(file.Get(), &information);
    };
    return identify(first, a) && identify(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// A copy into the cache. A target in use, or one this account may not
// replace, is a failure (a stale file would stay there), unless it is the
// source itself: a setup started from the cache finds its files in place.
int CopyOrSameFile(const std::wstring& source, const std::wstring& target)
{
    // CopyFileW with FALSE replaces an existing target; identity is checked only when that copy
    // fails, so copying a file onto itself counts as Success rather than WriteFailed.
    if (::CopyFileW(source.c_str(), target.c_str(), FALSE) || IsSameFile(source, target))
        return PayloadResult::Success;
    return PayloadResult::WriteFailed;
}

// Refused becomes WriteFailed and TooLarge keeps its meaning; Damaged leaves the switch and, like
// any value not listed, ends as OtherFailure.
int ResultOf(CSevenZipArchive::ReadResult read)
{
    switch (read)
    {
    case CSevenZipArchive::ReadResult::Done: return PayloadResult::Success;
    case CSevenZipArchive::ReadResult::Refused: return PayloadResult::WriteFailed;
    case CSevenZipArchive::ReadResult::TooLarge: return PayloadResult::TooLarge;
    case CSevenZipArchive::ReadResult::Damaged: break;
    }
    return PayloadResult::OtherFailure;
}

// The bytes written by all the writers of one ExtractAll, told to its
// progress callback one call at a time.
class CUnpackProgress
{
public:
    // Holds the caller's Progress by reference, so the Progress must outlive this object;
    // ExtractAll keeps both alive for the whole VisitAll call.
    CUnpackProgress(const CPayloadExtractor::Progress& progress, std::uint64_t total) : m_progress(progress), m_total(total)
    {
    }
    void Add(std::uint64_t bytes)
    {
        // Writers on different threads add here, so the sum and the callback run under one lock:
        // callbacks never overlap and the written count they see never decreases.
        std::lock_guard<std::mutex> guard(m_lock);
        m_written += bytes;
        // An empty std::function is skipped, so ExtractAll with its default argument only counts.
        if (m_progress)
            m_progress(m_written, m_total);
    }

private:
    const CPayloadExtractor::Progress& m_progress;
    const std::uint64_t m_total;
    std::mutex m_lock;
    std::uint64_t m_written = 0;
};

// Writes the entries one block's worker is given under the destination.
class CEntryWriter : public CSevenZipArchive::IVisitor
{
public:
    // The factory in ExtractAll makes a fresh writer for each call, so m_file, m_knownFolder and
    // m_size belong to one writer and need no lock.
    CEntryWriter(const CSevenZipArchive& archive, const std::wstring& destination, CUnpackProgress& progress)
        : m_entries(archive.Entries()), m_destination(destination), m_progress(progress)
    {
    }

    int Begin(std::uint32_t index) override
    {
        const CSevenZipArchive::Entry& entry = m_entries[index];
        // A name that EntryPath::IsContained rejects fails the visit before any folder or file is
        // created from it.
        if (!EntryPath::IsContained(entry.name))
            return PayloadResult::OtherFailure;
        // m_destination already ends in a backslash (SetDestination adds it), so the entry name is
        // appended directly.
        const std::wstring target = m_destination + entry.name;
        // Reset for every entry, so a folder entry, which writes nothing, reports zero bytes if
        // End follows.
        m_size = 0;
        if (entry.isFolder)
        {
            FileOps::CreateFolderTree(target);
            return PayloadResult::Success;
        }
        // Archives made by other tools may list a file before its folder.
        const std::wstring parent = EntryPath::FolderOf(target);
        // Remembering the last parent means consecutive files in one folder, such as a\b\1.dll
        // then a\b\2.dll, test IsFolder only once.
        if (parent != m_knownFolder)
        {
            if (!FileOps::IsFolder(parent))
                FileOps::CreateFolderTree(parent);
            m_knownFolder = parent;
        }
        int created = m_file.Create(target);
        // An OtherFailure from the first create may come from a read-only existing file, so after
        // ClearReadOnly succeeds the create is retried once; any other failure, or a second
        // failure, is reported as WriteFailed.
        if (created == PayloadResult::OtherFailure && FileOps::ClearReadOnly(target))
            created = m_file.Create(target);
        return created == PayloadResult::Success ? created : PayloadResult::WriteFailed;
    }

    int Write(const std::uint8_t* data, std::size_t size) override
    {
        // Counts the bytes handed over even when the write fails; they reach the shared progress
        // only through End for an intact entry.
        m_size += size;
        return m_file.Write(data, size) ? PayloadResult::Success : PayloadResult::WriteFailed;
    }

    int End(bool intact) override
    {
        if (!intact)
        {
            m_file.Discard(); // a file that failed its check is never left behind
            return PayloadResult::OtherFailure;
        }
        // Only intact entries are committed and counted, so the reported written bytes are those
        // of files that were kept.
        m_file.Commit();
        m_progress.Add(m_size);
        return PayloadResult::Success;
    }

private:
    const std::vector<CSevenZipArchive::Entry>& m_entries;
    const std::wstring& m_destination;
    CUnpackProgress& m_progress;
    FileOps::CNewFile m_file;
    std::wstring m_knownFolder; // the last folder seen to exist
    std::uint64_t m_size = 0;
};
} // namespace

// The image comes through a shared_ptr from CPayloadImage::Acquire; its lock keeps Open from
// running in this thread and in the decode-ahead thread at once.
CPayloadExtractor::CPayloadExtractor() : m_image(CPayloadImage::Acquire()) {}

CPayloadExtractor::~CPayloadExtractor()
{
    // The decode-ahead thread uses m_image and this object, so it is joined first; then the
    // workers are stopped, and any still running after the timeout are terminated.
    if (m_decodeAhead.joinable())
        m_decodeAhead.join();
    StopExtractionThreads();
}

void CPayloadExtractor::DecodeAhead(const std::wstring& entryPath)
{
    wchar_t programPath[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, programPath, MAX_PATH);
    // A path that fills MAX_PATH is taken as truncated and the decoding is given up, as is a
    // second call while the first thread exists.
    if (length == 0 || length >= MAX_PATH || m_decodeAhead.joinable())
        return;
    try
    {
        // The path and the entry go into the thread as copies, so the caller's string may go away;
        // a failed thread creation throws std::system_error, which is caught below.
        m_decodeAhead = std::thread(&CPayloadExtractor::DecodeAheadThread, this, std::wstring(programPath), entryPath);
    }
    catch (const std::system_error&)
    {
        // Without the thread the first read decodes the block itself.
    }
}

void CPayloadExtractor::DecodeAheadThread(const std::wstring& programPath, const std::wstring& entryPath)
{
    try
    {
        {
            // Open runs under the same lock that OpenPayloadFrom takes; the lock is released
            // before the long decode, so the main thread can open the payload meanwhile.
            std::lock_guard<std::mutex> guard(m_image->Lock());
            if (m_image->Open(programPath) != PayloadResult::Success)
                return;
        }
        CSevenZipArchive& archive = *m_image->Archive();
        const int index = archive.FindBySuffix(entryPath);
        // The visitor discards every piece and asks for more, so the whole entry is decoded and
        // its block is left in memory for later reads.
        if (index >= 0)
            archive.ReadEntry(static_cast<std::uint32_t>(index), [](const std::uint8_t*, std::size_t) { return true; });
    }
    catch (const std::exception&)
    {
        // The reads that need the block will meet the same failure and report it.
    }
}

int CPayloadExtractor::OpenPayload(HWND notifyWindow)
{
    wchar_t programPath[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, programPath, MAX_PATH);
    // Without a usable module path no payload can be found, but the worker threads still start, so
    // queued copies from disk still work.
    if (length == 0 || length >= MAX_PATH)
    {
        StartExtractionThreads(notifyWindow);
        return PayloadResult::NoPayload;
    }
    return OpenPayloadFrom(programPath, notifyWindow);
}

int CPayloadExtractor::OpenPayloadFrom(const std::wstring& programPath, HWND notifyWindow)
{
    // A second call after a successful open returns at once and keeps the existing threads and
    // notify window.
    if (m_archiveOpen)
        return PayloadResult::Success;
    // Set even when Open fails, so disk fallbacks still look beside the program.
    m_setupFolder = EntryPath::FolderOf(programPath);
    int result = PayloadResult::NoPayload;
    {
        std::lock_guard<std::mutex> guard(m_image->Lock());
        try
        {
            // Open failing for lack of memory is reported as NoPayload instead of leaving this
            // method.
            result = m_image->Open(programPath);
        }
        catch (const std::bad_alloc&)
        {
            result = PayloadResult::NoPayload;
        }
    }
    m_archiveOpen = result == PayloadResult::Success;
    // Started after m_archiveOpen is set, because the thread count depends on the archive's
    // ReadersWithinBudget.
    StartExtractionThreads(notifyWindow);
    return result;
}

void CPayloadExtractor::SetDestination(const std::wstring& folder)
{
    m_destination = EntryPath::WithTrailingBackslash(folder);
    // Working in place means the destination is the setup folder itself, compared by ordinal and
    // ignoring case; the files beside the program then already are the cache.
    m_workingInPlace = !m_setupFolder.empty() &&
                       ::CompareStringOrdinal(m_setupFolder.c_str(), -1, m_destination.c_str(), -1,
                                              TRUE) == CSTR_EQUAL;
}

void CPayloadExtractor::SetWorkingFolder(const std::wstring& folder)
{
    m_workingFolder = EntryPath::WithTrailingBackslash(folder);
    // The trailing backslash is cut off and only the first base.size() characters of the setup
    // folder are compared, so a setup anywhere under the working folder counts as in place; this
    // call and SetDestination both set m_workingInPlace, and the later call decides.
    const std::wstring base = m_workingFolder.substr(0, m_workingFolder.size() - 1);
    m_workingInPlace = !base.empty() && m_setupFolder.size() >= base.size() &&
                       ::CompareStringOrdinal(m_setupFolder.c_str(), static_cast<int>(base.size()),
                                              base.c_str(), static_cast<int>(base.size()),
                                              TRUE) == CSTR_EQUAL;
}

void CPayloadExtractor::SetInstallSource(const std::wstring& folder)
{
    // An empty folder stays empty, and callers test that to mean there is no install source.
    m_installSource = folder.empty() ? folder : EntryPath::WithTrailingBackslash(folder);
}

std::wstring CPayloadExtractor::GetInstallSource() const { return m_installSource; }
std::wstring CPayloadExtractor::GetDestination() const { return m_destination; }

std::wstring CPayloadExtractor::DiskPath(const std::wstring& fileName, const std::wstring& folder) const
{
    // Absolute folders are used as they stand; relative ones are resolved against the folder of
    // the running program.
    if (EntryPath::IsAbsolute(folder))
        return JoinEntryPath(folder, fileName);
    return m_setupFolder + JoinEntryPath(folder, fileName);
}

bool CPayloadExtractor::ExistsUnderSetupFolder(const std::wstring& relativePath) const
{
    return FileExists(m_setupFolder + relativePath);
}

int CPayloadExtractor::ReadFile(const std::wstring& fileName, const std::wstring& folder,
                                std::vector<std::uint8_t>& bytes, bool replaceCopy)
{
    try
    {
        std::wstring path = DiskPath(fileName, folder);
        // The archive is tried unless this setup works in place and the file already exists on
        // disk; in that case the disk copy wins.
        if (m_archiveOpen && !(m_workingInPlace && FileExists(path)))
        {
            CSevenZipArchive& archive = *m_image->Archive();
            const int index = archive.FindBySuffix(JoinEntryPath(folder, fileName));
            // A damaged entry is a failure, never a reason to take a file of
            // that name from beside the setup instead.
            if (index >= 0)
                return ResultOf(archive.ReadEntry(static_cast<std::uint32_t>(index), bytes));
        }

        // Reached when the archive is closed, or open but without the entry; a file missing beside
        // the setup is looked for in the install source, but only for relative folders.
        if (!FileExists(path) && !m_installSource.empty() && !EntryPath::IsAbsolute(folder))
            path = m_installSource + JoinEntryPath(folder, fileName);
        // A file that is missing and one that cannot be read are both reported as NotFound.
        if (!FileOps::AppendFileBytes(path, bytes))
            return PayloadResult::NotFound;
        // Files that came from disk are kept in the cache too, so that later
        // runs from the cache find them. Absolute folders lie outside the
        // payload layout and are not mirrored.
        if (!m_workingInPlace && !m_destination.empty() && !EntryPath::IsAbsolute(folder))
            return CopyIntoDestination(path, fileName, folder, replaceCopy);
        return PayloadResult::Success;
    }
    catch (const std::bad_alloc&)
    {
        // Only allocation failure is caught here; other exceptions reach the caller.
        return PayloadResult::OtherFailure;
    }
}

int CPayloadExtractor::CopyIntoDestination(const std::wstring& source, const std::wstring& fileName,
                                           const std::wstring& folder, bool replaceCopy)
{
    // The target mirrors the source's relative folder under the destination, keeping the payload
    // layout.
    const std::wstring targetFolder = m_destination + EntryPath::WithTrailingBackslash(folder);
    const std::wstring target = JoinEntryPath(targetFolder, fileName);
    // Containment is checked before any folder is made, so a relative path that IsContained
    // rejects creates nothing.
    if (!EntryPath::IsContained(JoinEntryPath(folder, fileName)))
        return PayloadResult::OtherFailure;
    FileOps::CreateFolderTree(targetFolder);
    // Read-only is cleared first, because CopyFileW fails on a read-only existing target.
    FileOps::ClearReadOnly(target);
    if (replaceCopy)
    {
        ::DeleteFileW(target.c_str());
        // A file that still exists after DeleteFileW was only marked for deletion; the short wait
        // gives its holder time to close it before the copy.
        if (FileExists(target))
            ::Sleep(kDeleteSettleMs);
    }
    return CopyOrSameFile(source, target);
}

int CPayloadExtractor::ReadToMemory(const std::wstring& path, CPayloadBuffer& buffer)
{
    // Emptied up front, so every failure path leaves the buffer empty; with no archive open this
    // returns Success with an empty buffer, which callers tell apart through IsEmpty.
    ReleaseBuffer(buffer);
    if (!m_archiveOpen)
        return PayloadResult::Success;
    try
    {
        CSevenZipArchive& archive = *m_image->Archive();
        const int index = archive.FindBySuffix(path);
        if (index >= 0)
        {
            const std::uint64_t size = archive.Entries()[static_cast<size_t>(index)].size;
            // Refuses an entry whose 64-bit size does not fit size_t, which can only happen where
            // size_t is 32 bits.
            if (size != static_cast<std::size_t>(size))
                return PayloadResult::TooLarge;
            // At least one byte is allocated, so a zero-length entry still gives a non-null buffer
            // and IsEmpty is false.
            buffer.m_bytes.reset(new std::uint8_t[size ? static_cast<std::size_t>(size) : 1]);
            const int read = ResultOf(archive.ReadEntry(static_cast<std::uint32_t>(index),
                                                        [&buffer, size](const std::uint8_t* data, std::size_t piece) {
                                                            // Pieces beyond the listed size are refused instead
                                                            // of being copied past the allocation.
                                                            if (buffer.m_size + piece > size)
                                                                return false;
                                                            std::memcpy(buffer.m_bytes.get() + buffer.m_size, data, piece);
                                                            buffer.m_size += piece;
                                                            return true;
                                                        }));
            // A short read fails too: with size 100 and pieces totalling 90, read is Success but
            // m_size is 90, so the buffer is freed and OtherFailure returned.
            if (read != PayloadResult::Success || buffer.m_size != size)
            {
                ReleaseBuffer(buffer); // damaged: no other copy stands in
                return read != PayloadResult::Success ? read : PayloadResult::OtherFailure;
            }
            return PayloadResult::Success;
        }
        const std::wstring relative = EntryPath::ToBackslashes(path);
        // The entry is not in the archive; when working in place the file is already on disk, so
        // NotFound just sends the caller there.
        if (m_workingInPlace && ExistsUnderSetupFolder(relative))
            return PayloadResult::NotFound;
        // A file found only in the install source is copied into the destination without
        // overwriting, and NotFound is still returned so the caller reads it from disk; the copy's
        // own result is ignored.
        if (!m_installSource.empty() && FileExists(m_installSource + relative))
        {
            const std::wstring folder = EntryPath::FolderOf(relative);
            ExtractFile(relative.substr(folder.size()), folder, false);
        }
        return PayloadResult::NotFound;
    }
    catch (const std::bad_alloc&)
    {
        ReleaseBuffer(buffer);
        return PayloadResult::OtherFailure;
    }
}

void CPayloadExtractor::ReleaseBuffer(CPayloadBuffer& buffer)
{
    buffer.m_bytes.reset();
    buffer.m_size = 0;
}

int CPayloadExtractor::ExtractFile(const std::wstring& fileName, const std::wstring& folder, bool overwrite)
{
    // Without a destination nothing can be written; this is checked before any path is built.
    if (m_destination.empty())
        return PayloadResult::NoDestination;
    const std::wstring relative = JoinEntryPath(folder, fileName);
    // An empty name would aim at the folder itself and is refused, as is a path that IsContained
    // rejects.
    if (fileName.empty() || !EntryPath::IsContained(relative))
        return PayloadResult::OtherFailure;
    try
    {
        const std::wstring target = m_destination + relative;
        // The parent folder is created even when the file then turns out to exist.
        FileOps::CreateFolderTree(EntryPath::FolderOf(target));
        // Without overwrite, a target that can be opened for reading is left as it is and reported
        // as Exists.
        if (!overwrite && FileOps::CanOpenForReading(target))
            return PayloadResult::Exists;

        if (m_archiveOpen && !(m_workingInPlace && ExistsUnderSetupFolder(relative)))
        {
            const int result = ExtractFromArchive(relative, target);
            // Only NotFound falls through to disk; any archive failure, a damaged entry included,
            // is final.
            if (result != PayloadResult::NotFound)
                return result;
        }
        return CopyFromDisk(fileName, folder, target, overwrite);
    }
    catch (const std::bad_alloc&)
    {
        return PayloadResult::OtherFailure;
    }
}

int CPayloadExtractor::ExtractFromArchive(const std::wstring& entryPath, const std::wstring& target)
{
    // Callers check m_archiveOpen first, and Archive() is dereferenced without a test.
    CSevenZipArchive& archive = *m_image->Archive();
    const int index = archive.FindBySuffix(entryPath);
    if (index < 0)
        return PayloadResult::NotFound;
    // The entry's own stored name is checked as well as the requested path before anything is
    // written.
    if (!EntryPath::IsContained(archive.Entries()[static_cast<size_t>(index)].name))
        return PayloadResult::OtherFailure;
    FileOps::ClearReadOnly(target);
    // Written as it is decoded. A file in use or one this account may not
    // replace is a failure: the cache would keep a stale copy. So is a
    // damaged entry, and then no file is left: a file of that name beside
    // the setup (a download folder) must never stand in for it either.
    FileOps::CNewFile file;
    const int created = file.Create(target);
    if (created != PayloadResult::Success)
        return created == PayloadResult::PathNotFound ? created : PayloadResult::WriteFailed;
    bool writeFailed = false;
    // m_stopping is passed to the read, which lets StopExtractionThreads reach into a long decode.
    const int read = ResultOf(archive.ReadEntry(
        static_cast<std::uint32_t>(index),
        [&file, &writeFailed](const std::uint8_t* data, std::size_t size) {
            writeFailed = !file.Write(data, size);
            return !writeFailed;
        },
        &m_stopping));
    // Commit happens only when every piece was written and the entry was read through; a failed
    // write takes precedence over the read's code.
    if (writeFailed || read != PayloadResult::Success)
        return writeFailed ? PayloadResult::WriteFailed : read;
    file.Commit();
    return PayloadResult::Success;
}

int CPayloadExtractor::CopyFromDisk(const std::wstring& fileName, const std::wstring& folder,
                                    const std::wstring& target, bool overwrite)
{
    // When working in place the files beside the program already are the destination, so nothing
    // is copied and Success is returned.
    if (m_workingInPlace)
        return PayloadResult::Success;
    std::wstring source = m_setupFolder + JoinEntryPath(folder, fileName);
    // The setup folder is searched first, then the install source.
    if (!FileExists(source) && !m_installSource.empty())
        source = m_installSource + JoinEntryPath(folder, fileName);
    if (!FileExists(source))
        return PayloadResult::NotFound;
    // Read-only is cleared only when overwriting; without overwrite ExtractFile has already
    // returned Exists for a readable target.
    if (overwrite)
        FileOps::ClearReadOnly(target);
    return CopyOrSameFile(source, target);
}

// Gathers the usable requests into one job and returns the code of the last request examined, so a
// list of one queued file followed by one existing file returns Exists although a file was queued.
int CPayloadExtractor::QueueExtraction(const std::vector<ExtractionRequest>& requests, LPARAM tag, size_t* queued)
{
    ExtractionJob job;
    job.tag = tag;
    if (queued)
        *queued = 0;
    if (requests.empty())
        return PayloadResult::OtherFailure;
    int result = PayloadResult::Success;
    for (const ExtractionRequest& request : requests)
    {
        if (request.fileName.empty() || m_destination.empty())
        {
            // A required request that cannot even be queued is kept in job.failure, so the message
            // posted later still reports a failure.
            result = request.fileName.empty() ? PayloadResult::OtherFailure : PayloadResult::NoDestination;
            if (request.required)
                job.failure = result; // the queue cannot succeed
            continue;
        }
        const std::wstring target = m_destination + JoinEntryPath(request.folder, request.fileName);
        // Whether the target exists is decided now, at queue time, not when a thread picks up the
        // job.
        if (request.overwrite || !FileOps::CanOpenForReading(target))
        {
            job.requests.push_back(request);
            result = PayloadResult::Success;
        }
        else
        {
            result = PayloadResult::Exists;
        }
    }
    if (queued)
        *queued = job.requests.size();
    // Nothing is queued or posted when every request was skipped or the semaphore was never
    // created; each queued job adds one semaphore count, which wakes one worker.
    if (!job.requests.empty() && m_jobSignal)
    {
        {
            std::lock_guard<std::mutex> guard(m_jobsLock);
            // Older outcomes under the same tag are dropped, so TakeOutcomes returns only this
            // queue's results.
            m_outcomes.erase(tag);
            m_jobs.push_back(std::move(job));
        }
        ::ReleaseSemaphore(m_jobSignal.Get(), 1, nullptr);
    }
    return result;
}

// Moves the results out and forgets the tag, so a second call for the same tag returns an empty
// vector until another job with it finishes.
std::vector<ExtractionOutcome> CPayloadExtractor::TakeOutcomes(LPARAM tag)
{
    std::lock_guard<std::mutex> guard(m_jobsLock);
    const auto found = m_outcomes.find(tag);
    if (found == m_outcomes.end())
        return {};
    std::vector<ExtractionOutcome> outcomes = std::move(found->second);
    m_outcomes.erase(found);
    return outcomes;
}

int CPayloadExtractor::ExtractAll(const Progress& progress)
{
    if (!m_archiveOpen)
        return PayloadResult::NoArchive;
    if (m_destination.empty())
        return PayloadResult::NoDestination;
    // The destination tree is created first, and failing to create it is PathNotFound.
    if (!FileOps::CreateFolderTree(m_destination))
        return PayloadResult::PathNotFound;
    try
    {
        CSevenZipArchive& archive = *m_image->Archive();
        std::uint64_t total = 0;
        // The total adds up every entry's size and is the denominator passed to the progress
        // callback.
        for (const CSevenZipArchive::Entry& entry : archive.Entries())
            total += entry.size;
        CUnpackProgress shared(progress, total);
        // Each call builds a new writer bound to the shared progress; VisitAll receives this
        // factory together with the core count and OtherFailure.
        const auto makeWriter = [this, &archive, &shared] {
            return std::make_unique<CEntryWriter>(archive, m_destination, shared);
        };
        // hardware_concurrency may return 0, so at least one is used.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        return archive.VisitAll(makeWriter, cores, PayloadResult::OtherFailure);
    }
    catch (const std::exception&)
    {
        return PayloadResult::OtherFailure;
    }
}

std::wstring CPayloadExtractor::TextFilePath(const std::wstring& fileName, const std::wstring& folder) const
{
    if (EntryPath::IsAbsolute(folder))
        return JoinEntryPath(folder, fileName);
    // A relative folder with no destination gives an empty path, which WriteUtf16Text turns into
    // WriteFailed.
    if (m_destination.empty())
        return std::wstring();
    return m_destination + JoinEntryPath(folder, fileName);
}

namespace
{
bool WriteBytes(HANDLE file, const void* bytes, size_t size)
{
    DWORD written = 0;
    // Zero bytes succeed without calling WriteFile; otherwise one call must write everything, and
    // a short count is a failure.
    return size == 0 ||
           (::WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size);
}

// Writes UTF-16LE text into a new file (with a byte-order mark) or at the end
// of an existing one; the file is left read-only either way.
int WriteUtf16Text(const std::wstring& path, bool createNew, const std::wstring& text)
{
    if (path.empty())
        return PayloadResult::WriteFailed;
    // Read-only is cleared so the file can be opened for writing; it is set again afterwards
    // whether the write succeeded or not.
    FileOps::ClearReadOnly(path);
    bool written = false;
    {
        // Share mode 0 keeps others from opening the file while it is written; CREATE_ALWAYS
        // truncates a new file, while OPEN_EXISTING makes an append to a missing file fail.
        CUniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                       createNew ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                       nullptr));
        if (!file)
            return PayloadResult::WriteFailed;
        // The UTF-16LE byte-order mark is written only when the file is created; appends seek to
        // the end instead.
        static const std::uint8_t kByteOrderMark[2] = {0xFF, 0xFE};
        LARGE_INTEGER zero{};
        written = (createNew ? WriteBytes(file.Get(), kByteOrderMark, sizeof kByteOrderMark)
                             : ::SetFilePointerEx(file.Get(), zero, nullptr, FILE_END) != FALSE) &&
                  WriteBytes(file.Get(), text.data(), text.size() * sizeof(wchar_t));
    }
    // Runs after the inner scope has closed the handle.
    FileOps::SetReadOnly(path);
    return written ? PayloadResult::Success : PayloadResult::WriteFailed;
}
} // namespace

int CPayloadExtractor::WriteTextFile(const std::wstring& fileName, const std::wstring& folder,
                                     const std::wstring& text)
{
    const std::wstring path = TextFilePath(fileName, folder);
    // Parent folders are created only for a non-empty path.
    if (!path.empty())
        FileOps::CreateFolderTree(EntryPath::FolderOf(path));
    return WriteUtf16Text(path, true, text);
}

int CPayloadExtractor::AppendTextFile(const std::wstring& fileName, const std::wstring& folder,
                                      const std::wstring& text)
{
    // No folder is created here: appending needs an existing file anyway.
    return WriteUtf16Text(TextFilePath(fileName, folder), false, text);
}

bool CPayloadExtractor::CreateFolderTree(const std::wstring& path)
{
    return FileOps::CreateFolderTree(path);
}

void CPayloadExtractor::StartExtractionThreads(HWND notifyWindow)
{
    // The window is replaced on every call, even when the threads already run.
    m_notifyWindow = notifyWindow;
    if (!m_threads.empty())
        return;
    // The semaphore counts waiting jobs up to LONG_MAX; the event is manual-reset, so once set it
    // stays set.
    m_jobSignal.Reset(::CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr));
    m_quitEvent.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr)); // every thread sees it
    if (!m_jobSignal || !m_quitEvent)
        return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // With an archive the count is limited by ReadersWithinBudget; without one a single thread
    // serves the disk copies.
    const unsigned count = m_archiveOpen ? m_image->Archive()->ReadersWithinBudget(cores) : 1;
    for (unsigned i = 0; i < count; ++i)
    {
        DWORD threadId = 0;
        CUniqueHandle thread(::CreateThread(nullptr, 0, &CPayloadExtractor::ExtractionThreadMain, this, 0, &threadId));
        // A thread that fails to start is skipped, so fewer threads than counted may run.
        if (!thread)
            continue;
        // Caching runs while the user reads the pages and watches the
        // progress: the wizard's thread comes first.
        ::SetThreadPriority(thread.Get(), THREAD_PRIORITY_BELOW_NORMAL);
        m_threads.push_back(std::move(thread));
    }
}

DWORD WINAPI CPayloadExtractor::ExtractionThreadMain(LPVOID self)
{
    // self is this object, which must outlive the thread; the destructor waits for the threads or
    // terminates them before it is gone.
    static_cast<CPayloadExtractor*>(self)->RunExtractionThread();
    return 0;
}

void CPayloadExtractor::RunExtractionThread()
{
    // Quit comes first so that it wins when both are signalled.
    const HANDLE events[2] = {m_quitEvent.Get(), m_jobSignal.Get()};
    // Each wake takes one semaphore count; an empty deque, for example after StopExtractionThreads
    // cleared it, just goes back to waiting.
    while (::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
    {
        ExtractionJob job;
        {
            std::lock_guard<std::mutex> guard(m_jobsLock);
            if (m_jobs.empty())
                continue;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        RunJob(job);
        // A stop is checked after each job, so the thread returns without waiting again.
        if (m_stopping.load())
            return;
    }
}

// Requests run in order, and the last failure of a required one is kept; a stop in mid-job
// abandons it, so no outcomes are stored and no message is posted.
void CPayloadExtractor::RunJob(const ExtractionJob& job)
{
    std::vector<ExtractionOutcome> outcomes;
    int lastFailure = job.failure;
    for (const ExtractionRequest& request : job.requests)
    {
        if (m_stopping.load())
            return;
        const int result = ExtractFile(request.fileName, request.folder, request.overwrite);
        outcomes.push_back({request, result});
        if (request.required && result != PayloadResult::Success)
            lastFailure = result;
    }
    if (m_stopping.load())
        return;
    {
        std::lock_guard<std::mutex> guard(m_jobsLock);
        // Outcomes are stored before posting, so the window's handler can fetch them with
        // TakeOutcomes.
        m_outcomes[job.tag] = std::move(outcomes);
    }
    if (!m_notifyWindow)
        return;
    // The failure code goes in wParam and the job's tag in lParam.
    if (lastFailure != PayloadResult::Success)
        ::PostMessageW(m_notifyWindow, AppMessage::ExtractionFailed, static_cast<WPARAM>(lastFailure), job.tag);
    else
        ::PostMessageW(m_notifyWindow, AppMessage::ExtractionDone, 0, job.tag);
}

void CPayloadExtractor::StopExtractionThreads()
{
    if (m_threads.empty())
        return;
    // m_stopping is set before the quit event, so a thread that wakes for it, or one in the middle
    // of a job, sees the stop at its next check.
    m_stopping = true;
    ::SetEvent(m_quitEvent.Get());
    std::vector<HANDLE> handles;
    for (const CUniqueHandle& thread : m_threads)
        handles.push_back(thread.Get());
    // Waits up to kThreadStopTimeoutMs for all threads together, then terminates each one that has
    // not yet ended.
    if (::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, kThreadStopTimeoutMs) !=
        WAIT_OBJECT_0)
        for (HANDLE thread : handles)
            if (::WaitForSingleObject(thread, 0) != WAIT_OBJECT_0)
                ::TerminateThread(thread, 1);
    // Jobs left in the deque are dropped without any message, and m_stopping is never cleared
    // again.
    m_threads.clear();
    m_jobs.clear();
}
