/*
 * Small Win32 wrappers for attributes, folder creation and file writing. WriteNewFile drives a
 * CNewFile: Create opens the file with CREATE_ALWAYS and records its path, and Write sends the
 * bytes. Commit must be the last call, or the destructor's Discard deletes what was written.
 * AppendFileBytes reads a whole file onto the end of a container and is instantiated here only for
 * std::vector<std::uint8_t>.
 */
#include "base/Platform.h"

#include "payload/FileOps.h"

#include "base/UniqueHandle.h"
#include "payload/EntryPath.h"
#include "payload/PayloadResult.h"


#include <algorithm>

namespace FileOps
{
bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CanOpenForReading(const std::wstring& path)
{
    // Sharing read and write lets the probe succeed on a file another process holds open for
    // writing.
    CUniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid();
}

bool ClearReadOnly(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // False both when the attributes cannot be read and when the flag was never set, so true means
    // this call removed it.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != FALSE;
}

void SetReadOnly(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ::SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

bool CreateFolderTree(const std::wstring& path)
{
    std::wstring folder = path;
    // `size() > 1` keeps a lone "\". Stripping matters because FolderOf("a\\b\\") would return the
    // path itself instead of its parent.
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    if (folder.empty())
        return false;
    if (IsFolder(folder))
        return true;
    if (::CreateDirectoryW(folder.c_str(), nullptr))
        return true;
    const DWORD error = ::GetLastError();
    // The existing object may be a file of that name, so only a real folder counts.
    if (error == ERROR_ALREADY_EXISTS)
        return IsFolder(folder);
    if (error != ERROR_PATH_NOT_FOUND)
        return false; // access denied and the like: no point in trying the parents
    const std::wstring parent = EntryPath::FolderOf(folder);
    // The length check ends the recursion when FolderOf cannot shorten the path: "\" gives "\"
    // again.
    if (parent.empty() || parent.size() >= folder.size() || !CreateFolderTree(parent))
        return false;
    // Another process may create the folder between the two calls; IsFolder accepts that.
    return ::CreateDirectoryW(folder.c_str(), nullptr) || IsFolder(folder);
}

int WriteNewFile(const std::wstring& path, const std::uint8_t* data, std::size_t size,
                 const std::atomic<bool>* cancel)
{
    CNewFile file;
    const int created = file.Create(path);
    if (created != PayloadResult::Success)
        return created;
    // 4 MiB chunks mean the cancel flag is checked at least once per 4 MiB.
    constexpr std::size_t kChunk = 4u << 20;
    for (std::size_t written = 0; written < size; written += kChunk)
    {
        // Returning destroys `file`, whose destructor calls Discard and deletes what was written.
        if ((cancel && cancel->load()) || !file.Write(data + written, std::min(kChunk, size - written)))
            return PayloadResult::WriteFailed; // the partial file goes with `file`
    }
    file.Commit();
    return PayloadResult::Success;
}

CNewFile::~CNewFile() { Discard(); }

int CNewFile::Create(const std::wstring& path)
{
    Discard();
    m_file.Reset(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_file)
        return ::GetLastError() == ERROR_PATH_NOT_FOUND ? PayloadResult::PathNotFound : PayloadResult::OtherFailure;
    // m_path is set only after a successful open, so Discard never deletes a file this object did
    // not create.
    m_path = path;
    return PayloadResult::Success;
}

bool CNewFile::Write(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kChunk = 4u << 20;
    for (std::size_t written = 0; written < size;)
    {
        // kChunk keeps each part well within DWORD range.
        const DWORD part = static_cast<DWORD>(std::min(kChunk, size - written));
        DWORD done = 0;
        // A short write counts as failure, because the file would then be incomplete.
        if (!m_file || !::WriteFile(m_file.Get(), data + written, part, &done, nullptr) || done != part)
            return false;
        written += part;
    }
    // With size 0 the loop does not run, and the result only tells whether a file is open.
    return m_file.IsValid();
}

void CNewFile::Commit()
{
    // Closing the handle first leaves Discard, and so the destructor, with nothing to delete.
    m_file.Reset();
    m_path.clear();
}

void CNewFile::Discard()
{
    if (!m_file)
        return;
    m_file.Reset();
    ::DeleteFileW(m_path.c_str());
    m_path.clear();
}

template <typename Container> bool AppendFileBytes(const std::wstring& path, Container& bytes)
{
    CUniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    LARGE_INTEGER fileSize{};
    if (!::GetFileSizeEx(file.Get(), &fileSize) || fileSize.QuadPart < 0)
        return false;
    const std::size_t start = bytes.size();
    // The container grows before reading; on any failure it is cut back to `start`, leaving its
    // earlier contents as they were.
    bytes.resize(start + static_cast<std::size_t>(fileSize.QuadPart));
    std::size_t done = 0;
    const std::size_t total = static_cast<std::size_t>(fileSize.QuadPart);
    while (done < total)
    {
        // Each read is capped at 1 GiB because ReadFile takes a DWORD count. A read of 0 bytes
        // before `total` means the file shrank, which counts as failure.
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(total - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(file.Get(), reinterpret_cast<char*>(&bytes[start]) + done, part, &got,
                        nullptr) ||
            got == 0)
        {
            bytes.resize(start);
            return false;
        }
        done += got;
    }
    return true;
}

// An explicit instantiation, so the header's template links for byte vectors.
template bool AppendFileBytes<std::vector<std::uint8_t>>(const std::wstring&,
                                                         std::vector<std::uint8_t>&);
} // namespace FileOps
