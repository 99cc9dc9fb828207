// Small file and folder operations with the result codes the payload uses.
#pragma once

#include "base/UniqueHandle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace FileOps
{
bool IsFolder(const std::wstring& path);
bool CanOpenForReading(const std::wstring& path);
// True when the file was read-only and no longer is.
bool ClearReadOnly(const std::wstring& path);
void SetReadOnly(const std::wstring& path);

// Creates the folder with all missing parents; true when it exists afterwards.
bool CreateFolderTree(const std::wstring& path);

// Creates the file anew (others may write) and writes `size` bytes:
// Success, WriteFailed, PathNotFound when its folder is missing, OtherFailure
// for other creation failures. A set `cancel` flag stops between chunks with
// WriteFailed; a file that was not written completely is removed.
int WriteNewFile(const std::wstring& path, const std::uint8_t* data, std::size_t size,
                 const std::atomic<bool>* cancel = nullptr);

// A file written anew piece by piece: removed again unless Commit is called
// after its last piece (a failed or damaged write never leaves a file).
class CNewFile
{
public:
    CNewFile() = default;
    ~CNewFile();
    CNewFile(const CNewFile&) = delete;
    CNewFile& operator=(const CNewFile&) = delete;

    // Success, PathNotFound when the folder is missing, OtherFailure for
    // other creation failures (access denied, a sharing violation).
    int Create(const std::wstring& path);
    bool Write(const std::uint8_t* data, std::size_t size);
    // Closes the file and keeps it.
    void Commit();
    // Closes and removes the file.
    void Discard();

private:
    CUniqueFile m_file;
    std::wstring m_path;
};

// Appends all bytes of a file to `bytes`; false when it cannot be opened or read.
template <typename Container> bool AppendFileBytes(const std::wstring& path, Container& bytes);
} // namespace FileOps
