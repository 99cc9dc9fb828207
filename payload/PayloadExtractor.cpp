#include "payload/PayloadExtractor.h"

#include "app/AppMessages.h"
#include "payload/EntryPath.h"
#include "payload/FileOps.h"
#include "payload/PayloadImage.h"
#include "payload/PayloadResult.h"

#include <cstring>
#include <new>

namespace
{
// Destruction waits this long for the extraction thread before stopping it.
constexpr DWORD kThreadStopTimeoutMs = 3000;
// After deleting a file that is still there (another process holds it open
// for deletion), give the system a moment before copying over it.
constexpr DWORD kDeleteSettleMs = 500;

std::wstring JoinEntryPath(const std::wstring& folder, const std::wstring& fileName)
{
    return EntryPath::WithTrailingBackslash(folder) + fileName;
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyFailureCountsAsDone(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
           error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}
} // namespace

CPayloadExtractor::CPayloadExtractor() : m_image(CPayloadImage::Acquire()) {}

CPayloadExtractor::~CPayloadExtractor()
{
    StopExtractionThread();
}

int CPayloadExtractor::OpenPayload(HWND notifyWindow)
{
    wchar_t programPath[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, programPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
    {
        StartExtractionThread(notifyWindow);
        return PayloadResult::NoPayload;
    }
    return OpenPayloadFrom(programPath, notifyWindow);
}

int CPayloadExtractor::OpenPayloadFrom(const std::wstring& programPath, HWND notifyWindow)
{
    if (m_archiveOpen)
        return PayloadResult::Success;
    m_setupFolder = EntryPath::FolderOf(programPath);
    int result = PayloadResult::NoPayload;
    {
        std::lock_guard<std::mutex> guard(m_image->Lock());
        try
        {
            result = m_image->Open(programPath);
        }
        catch (const std::bad_alloc&)
        {
            result = PayloadResult::NoPayload;
        }
    }
    m_archiveOpen = result == PayloadResult::Success;
    StartExtractionThread(notifyWindow);
    return result;
}

void CPayloadExtractor::SetDestination(const std::wstring& folder)
{
    m_destination = EntryPath::WithTrailingBackslash(folder);
    m_workingInPlace = !m_setupFolder.empty() &&
                       ::CompareStringOrdinal(m_setupFolder.c_str(), -1, m_destination.c_str(), -1,
                                              TRUE) == CSTR_EQUAL;
}

void CPayloadExtractor::SetWorkingFolder(const std::wstring& folder)
{
    m_workingFolder = EntryPath::WithTrailingBackslash(folder);
    const std::wstring base = m_workingFolder.substr(0, m_workingFolder.size() - 1);
    m_workingInPlace = !base.empty() && m_setupFolder.size() >= base.size() &&
                       ::CompareStringOrdinal(m_setupFolder.c_str(), static_cast<int>(base.size()),
                                              base.c_str(), static_cast<int>(base.size()),
                                              TRUE) == CSTR_EQUAL;
}

void CPayloadExtractor::SetInstallSource(const std::wstring& folder)
{
    m_installSource = folder.empty() ? folder : EntryPath::WithTrailingBackslash(folder);
}

std::wstring CPayloadExtractor::GetInstallSource() const { return m_installSource; }
std::wstring CPayloadExtractor::GetDestination() const { return m_destination; }

std::wstring CPayloadExtractor::DiskPath(const std::wstring& fileName, const std::wstring& folder) const
{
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
        if (m_archiveOpen && !(m_workingInPlace && FileExists(path)))
        {
            std::lock_guard<std::mutex> guard(m_image->Lock());
            CSevenZipArchive& archive = *m_image->Archive();
            const int index = archive.FindBySuffix(JoinEntryPath(folder, fileName));
            const std::uint8_t* data = nullptr;
            std::size_t size = 0;
            if (index >= 0)
            {
                // A damaged entry is a failure, never a reason to take a
                // file of that name from beside the setup instead.
                if (!archive.Extract(static_cast<std::uint32_t>(index), data, size))
                    return PayloadResult::OtherFailure;
                bytes.insert(bytes.end(), data, data + size);
                return PayloadResult::Success;
            }
        }

        if (!FileExists(path) && !m_installSource.empty() && !EntryPath::IsAbsolute(folder))
            path = m_installSource + JoinEntryPath(folder, fileName);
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
        return PayloadResult::OtherFailure;
    }
}

int CPayloadExtractor::CopyIntoDestination(const std::wstring& source, const std::wstring& fileName,
                                           const std::wstring& folder, bool replaceCopy)
{
    const std::wstring targetFolder = m_destination + EntryPath::WithTrailingBackslash(folder);
    const std::wstring target = JoinEntryPath(targetFolder, fileName);
    if (!EntryPath::IsContained(JoinEntryPath(folder, fileName)))
        return PayloadResult::OtherFailure;
    FileOps::CreateFolderTree(targetFolder);
    FileOps::ClearReadOnly(target);
    if (replaceCopy)
    {
        ::DeleteFileW(target.c_str());
        if (FileExists(target))
            ::Sleep(kDeleteSettleMs);
    }
    if (::CopyFileW(source.c_str(), target.c_str(), FALSE))
        return PayloadResult::Success;
    return CopyFailureCountsAsDone(::GetLastError()) ? PayloadResult::Success
                                                     : PayloadResult::WriteFailed;
}

int CPayloadExtractor::ReadToMemory(const std::wstring& path, CPayloadBuffer& buffer)
{
    ReleaseBuffer(buffer);
    if (!m_archiveOpen)
        return PayloadResult::Success;
    try
    {
        {
            std::lock_guard<std::mutex> guard(m_image->Lock());
            CSevenZipArchive& archive = *m_image->Archive();
            const int index = archive.FindBySuffix(path);
            const std::uint8_t* data = nullptr;
            std::size_t size = 0;
            if (index >= 0)
            {
                if (!archive.Extract(static_cast<std::uint32_t>(index), data, size))
                    return PayloadResult::OtherFailure; // damaged: no other copy stands in
                buffer.m_bytes.reset(new std::uint8_t[size ? size : 1]);
                std::memcpy(buffer.m_bytes.get(), data, size);
                buffer.m_size = size;
                return PayloadResult::Success;
            }
        }
        const std::wstring relative = EntryPath::ToBackslashes(path);
        if (m_workingInPlace && ExistsUnderSetupFolder(relative))
            return PayloadResult::NotFound;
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
    if (m_destination.empty())
        return PayloadResult::NoDestination;
    const std::wstring relative = JoinEntryPath(folder, fileName);
    if (fileName.empty() || !EntryPath::IsContained(relative))
        return PayloadResult::OtherFailure;
    try
    {
        const std::wstring target = m_destination + relative;
        FileOps::CreateFolderTree(EntryPath::FolderOf(target));
        if (!overwrite && FileOps::CanOpenForReading(target))
            return PayloadResult::Exists;

        if (m_archiveOpen && !(m_workingInPlace && ExistsUnderSetupFolder(relative)))
        {
            const int result = ExtractFromArchive(relative, target);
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
    std::lock_guard<std::mutex> guard(m_image->Lock());
    CSevenZipArchive& archive = *m_image->Archive();
    const int index = archive.FindBySuffix(entryPath);
    if (index < 0)
        return PayloadResult::NotFound;
    if (!EntryPath::IsContained(archive.Entries()[static_cast<size_t>(index)].name))
        return PayloadResult::OtherFailure;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // A damaged entry fails: a file of that name beside the setup (a
    // download folder) must never stand in for it.
    if (!archive.Extract(static_cast<std::uint32_t>(index), data, size, &m_stopping))
        return PayloadResult::OtherFailure;
    FileOps::ClearReadOnly(target);
    return FileOps::WriteNewFile(target, data, size, &m_stopping);
}

int CPayloadExtractor::CopyFromDisk(const std::wstring& fileName, const std::wstring& folder,
                                    const std::wstring& target, bool overwrite)
{
    if (m_workingInPlace)
        return PayloadResult::Success;
    std::wstring source = m_setupFolder + JoinEntryPath(folder, fileName);
    if (!FileExists(source) && !m_installSource.empty())
        source = m_installSource + JoinEntryPath(folder, fileName);
    if (!FileExists(source))
        return PayloadResult::NotFound;
    if (overwrite)
        FileOps::ClearReadOnly(target);
    if (::CopyFileW(source.c_str(), target.c_str(), FALSE))
        return PayloadResult::Success;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ACCESS_DENIED ? PayloadResult::Success
                                                                       : PayloadResult::WriteFailed;
}

int CPayloadExtractor::QueueExtraction(const std::vector<ExtractionRequest>& requests, LPARAM tag, size_t* queued)
{
    m_queue.clear();
    m_queueTag = tag;
    if (queued)
        *queued = 0;
    if (requests.empty())
        return PayloadResult::OtherFailure;
    int result = PayloadResult::Success;
    for (const ExtractionRequest& request : requests)
    {
        if (request.fileName.empty())
        {
            result = PayloadResult::OtherFailure;
            continue;
        }
        if (m_destination.empty())
        {
            result = PayloadResult::NoDestination;
            continue;
        }
        const std::wstring target = m_destination + JoinEntryPath(request.folder, request.fileName);
        if (request.overwrite || !FileOps::CanOpenForReading(target))
        {
            m_queue.push_back(request);
            result = PayloadResult::Success;
        }
        else
        {
            result = PayloadResult::Exists;
        }
    }
    if (queued)
        *queued = m_queue.size();
    if (!m_queue.empty() && m_workEvent)
        ::SetEvent(m_workEvent.Get());
    return result;
}

int CPayloadExtractor::ExtractAll(const Progress& progress)
{
    if (!m_archiveOpen)
        return PayloadResult::NoArchive;
    if (m_destination.empty())
        return PayloadResult::NoDestination;
    if (!FileOps::CreateFolderTree(m_destination))
        return PayloadResult::PathNotFound;
    try
    {
        std::lock_guard<std::mutex> guard(m_image->Lock());
        CSevenZipArchive& archive = *m_image->Archive();
        const auto& entries = archive.Entries();
        std::uint64_t total = 0;
        for (const CSevenZipArchive::Entry& entry : entries)
            total += entry.size;
        std::uint64_t written = 0;
        std::wstring knownFolder; // the last folder seen to exist
        auto writeEntry = [&](std::uint32_t index, const std::uint8_t* data, std::size_t size) {
            const CSevenZipArchive::Entry& entry = entries[index];
            if (!EntryPath::IsContained(entry.name))
                return PayloadResult::OtherFailure;
            const std::wstring target = m_destination + entry.name;
            if (entry.isFolder)
            {
                FileOps::CreateFolderTree(target);
                return PayloadResult::Success;
            }
            // Archives made by other tools may list a file before its folder.
            const std::wstring parent = EntryPath::FolderOf(target);
            if (parent != knownFolder)
            {
                if (!FileOps::IsFolder(parent))
                    FileOps::CreateFolderTree(parent);
                knownFolder = parent;
            }
            int result = FileOps::WriteNewFile(target, data, size);
            if (result == PayloadResult::OtherFailure && FileOps::ClearReadOnly(target))
                result = FileOps::WriteNewFile(target, data, size);
            written += size;
            if (progress && result == PayloadResult::Success)
                progress(written, total);
            return result;
        };
        return archive.VisitAll(writeEntry, PayloadResult::OtherFailure);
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
    if (m_destination.empty())
        return std::wstring();
    return m_destination + JoinEntryPath(folder, fileName);
}

namespace
{
bool WriteBytes(HANDLE file, const void* bytes, size_t size)
{
    DWORD written = 0;
    return size == 0 ||
           (::WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size);
}

// Writes UTF-16LE text into a new file (with a byte-order mark) or at the end
// of an existing one; the file is left read-only either way.
int WriteUtf16Text(const std::wstring& path, bool createNew, const std::wstring& text)
{
    if (path.empty())
        return PayloadResult::WriteFailed;
    FileOps::ClearReadOnly(path);
    bool written = false;
    {
        CUniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                       createNew ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                       nullptr));
        if (!file)
            return PayloadResult::WriteFailed;
        static const std::uint8_t kByteOrderMark[2] = {0xFF, 0xFE};
        LARGE_INTEGER zero{};
        written = (createNew ? WriteBytes(file.Get(), kByteOrderMark, sizeof kByteOrderMark)
                             : ::SetFilePointerEx(file.Get(), zero, nullptr, FILE_END) != FALSE) &&
                  WriteBytes(file.Get(), text.data(), text.size() * sizeof(wchar_t));
    }
    FileOps::SetReadOnly(path);
    return written ? PayloadResult::Success : PayloadResult::WriteFailed;
}
} // namespace

int CPayloadExtractor::WriteTextFile(const std::wstring& fileName, const std::wstring& folder,
                                     const std::wstring& text)
{
    const std::wstring path = TextFilePath(fileName, folder);
    if (!path.empty())
        FileOps::CreateFolderTree(EntryPath::FolderOf(path));
    return WriteUtf16Text(path, true, text);
}

int CPayloadExtractor::AppendTextFile(const std::wstring& fileName, const std::wstring& folder,
                                      const std::wstring& text)
{
    return WriteUtf16Text(TextFilePath(fileName, folder), false, text);
}

bool CPayloadExtractor::CreateFolderTree(const std::wstring& path)
{
    return FileOps::CreateFolderTree(path);
}

void CPayloadExtractor::StartExtractionThread(HWND notifyWindow)
{
    m_notifyWindow = notifyWindow;
    if (m_thread)
        return;
    m_workEvent.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    m_quitEvent.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!m_workEvent || !m_quitEvent)
        return;
    DWORD threadId = 0;
    m_thread.Reset(::CreateThread(nullptr, 0, &CPayloadExtractor::ExtractionThreadMain, this, 0, &threadId));
}

DWORD WINAPI CPayloadExtractor::ExtractionThreadMain(LPVOID self)
{
    static_cast<CPayloadExtractor*>(self)->RunExtractionThread();
    return 0;
}

void CPayloadExtractor::RunExtractionThread()
{
    // Quit comes first so that it wins when both are signalled.
    const HANDLE events[2] = {m_quitEvent.Get(), m_workEvent.Get()};
    for (;;)
    {
        const DWORD signalled = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (signalled != WAIT_OBJECT_0 + 1)
            return;
        int lastFailure = PayloadResult::Success;
        for (const ExtractionRequest& request : m_queue)
        {
            if (m_stopping.load())
                return;
            const int result = ExtractFile(request.fileName, request.folder, request.overwrite);
            if (result != PayloadResult::Success)
                lastFailure = result;
        }
        if (m_stopping.load())
            return;
        if (m_notifyWindow)
        {
            if (lastFailure != PayloadResult::Success)
                ::PostMessageW(m_notifyWindow, AppMessage::ExtractionFailed,
                               static_cast<WPARAM>(lastFailure), m_queueTag);
            else
                ::PostMessageW(m_notifyWindow, AppMessage::ExtractionDone, 0, m_queueTag);
        }
    }
}

void CPayloadExtractor::StopExtractionThread()
{
    if (!m_thread)
        return;
    m_stopping = true;
    ::SetEvent(m_quitEvent.Get());
    if (::WaitForSingleObject(m_thread.Get(), kThreadStopTimeoutMs) != WAIT_OBJECT_0)
        ::TerminateThread(m_thread.Get(), 1);
    m_thread.Reset();
    m_queue.clear();
}
