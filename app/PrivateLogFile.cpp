/*
 * Creates and copies log files that only SYSTEM, the administrators and the current account can
 * open. Create makes the folder tree, builds the access list with Descriptor, makes the file new,
 * and then reads its real location back from the handle with IsAt, deleting it if the path led
 * elsewhere. Copy opens the source, calls Create for the target and streams the bytes across.
 */
#include "app/PrivateLogFile.h"

#include "payload/EntryPath.h"
#include "payload/FileOps.h"
#include "payload/ProtectedFolder.h"

#include <sddl.h>

#include <vector>

namespace
{
// Turns a handle's final path back into an ordinary one: "\\?\C:\x" gives "C:\x", and
// "\\?\UNC\srv\sh" keeps the backslash at index 7 and adds one, giving "\\srv\sh".
std::wstring WithoutLongPathPrefix(const std::wstring& path)
{
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return L"\\" + path.substr(7);
    if (path.compare(0, 4, L"\\\\?\\") == 0)
        return path.substr(4);
    return path;
}

// Whether the open file is the one `path` names, read back from the handle;
// the folder is compared in its long form, as the handle gives it.
bool OpenFileIsAt(HANDLE file, const std::wstring& path)
{
    // 32768 characters holds the longest path Windows allows; a result that does not fit counts as
    // a mismatch rather than being retried.
    std::vector<wchar_t> final(32768);
    const DWORD length = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= final.size())
        return false;
    const size_t slash = path.find_last_of(L'\\');
    std::vector<wchar_t> folder(32768);
    // Only the folder is expanded, since the file itself already exists and its name is appended
    // as given; short 8.3 folder names would otherwise never equal the handle's long form.
    const DWORD folderLength = ::GetLongPathNameW(path.substr(0, slash + 1).c_str(), folder.data(),
                                                  static_cast<DWORD>(folder.size()));
    if (folderLength == 0 || folderLength >= folder.size())
        return false;
    const std::wstring expected = std::wstring(folder.data(), folderLength) + path.substr(slash + 1);
    const std::wstring actual = WithoutLongPathPrefix(std::wstring(final.data(), length));
    // Compared ordinally and ignoring case, as file names on Windows are.
    return ::CompareStringOrdinal(expected.c_str(), -1, actual.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool WriteAll(HANDLE file, const void* bytes, DWORD size)
{
    DWORD written = 0;
    // A zero-byte write counts as done without calling WriteFile, so the final empty read in Copy
    // succeeds.
    return size == 0 || (::WriteFile(file, bytes, size, &written, nullptr) && written == size);
}

void DeleteOpen(HANDLE file)
{
    // Marks the file to be deleted when its last handle closes; this needs the DELETE access that
    // Create asks for, and a failure here is ignored.
    FILE_DISPOSITION_INFO gone{TRUE};
    ::SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
}
} // namespace

namespace PrivateLogFile
{
void CDescriptorDeleter::operator()(void* memory) const { ::LocalFree(memory); }

CDescriptor Descriptor()
{
    // This account reads the log it asked for.
    const std::wstring sid = ProtectedFolder::ThisAccountSid();
    // The protected access list ("P") inherits nothing from the folder; when the account's SID
    // cannot be found, the fixed private descriptor is used instead.
    const std::wstring text = sid.empty() ? std::wstring(ProtectedFolder::kPrivateDescriptor)
                                          : L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    return CDescriptor(descriptor);
}

bool IsAt(HANDLE file, const std::wstring& path) { return OpenFileIsAt(file, path); }

CUniqueFile Create(const std::wstring& path, bool replace, std::wstring& problem)
{
    const std::wstring folder = EntryPath::FolderOf(path);
    if (!folder.empty() && !FileOps::CreateFolderTree(folder))
    {
        problem = L"its folder cannot be made (error " + std::to_wstring(::GetLastError()) + L")";
        return CUniqueFile();
    }
    const CDescriptor descriptor = Descriptor();
    if (!descriptor)
    {
        problem = L"no access list could be made for it";
        return CUniqueFile();
    }
    // Not inheritable, so child processes get no copy of the handle.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    // Deleted, then made new: a file put back in between is not taken.
    if (replace && !::DeleteFileW(path.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
    {
        problem = L"it cannot be replaced (error " + std::to_wstring(::GetLastError()) + L")";
        return CUniqueFile();
    }
    // CREATE_NEW fails on any existing entry, so a file or link put back after the delete is never
    // opened. FILE_FLAG_OPEN_REPARSE_POINT keeps the final name from being followed.
    CUniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, &attributes,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
    {
        problem = L"it cannot be made (error " + std::to_wstring(::GetLastError()) + L")";
        return CUniqueFile();
    }
    // A link in a parent folder can still redirect the new file; in that case it is removed
    // through its own handle.
    if (!IsAt(file.Get(), path))
    {
        DeleteOpen(file.Get());
        problem = L"its path leads to another place (a link in one of its folders)";
        return CUniqueFile();
    }
    return file;
}

bool Copy(const std::wstring& source, const std::wstring& path, bool replace, std::wstring& problem)
{
    // Write sharing lets a log that another handle is still writing be read.
    CUniqueFile from(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!from)
    {
        problem = L"its source cannot be read (error " + std::to_wstring(::GetLastError()) + L")";
        return false;
    }
    CUniqueFile to = Create(path, replace, problem);
    if (!to)
        return false;
    std::vector<char> buffer(64 * 1024);
    for (;;)
    {
        DWORD read = 0;
        if (!::ReadFile(from.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) ||
            !WriteAll(to.Get(), buffer.data(), read))
        {
            problem = L"it cannot be written (error " + std::to_wstring(::GetLastError()) + L")";
            // A partial copy is not left behind: the target is deleted on close.
            DeleteOpen(to.Get());
            return false;
        }
        // A zero-byte read means end of file.
        if (read == 0)
            return true;
    }
}
} // namespace PrivateLogFile
