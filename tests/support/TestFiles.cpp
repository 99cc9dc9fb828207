/*
 * Implements the helpers the Windows tests share: self-removing temporary folders, whole-file
 * reads and writes, file listings, an access-list check, in-memory setup images and a message-only
 * window to wait on. A setup image is a 512-byte program-like prefix, then the payload marker,
 * then a 7z archive that CSevenZipWriter makes from ArchiveEntry items. ArchiveOffset finds that
 * marker again in the bytes. CTempFolder and CMessageSink hold their folder or window from
 * construction to destruction.
 */
#include "tests/support/TestFiles.h"

#include "payload/PayloadMarker.h"
#include "tools/packer/SevenZipWriter.h"

#include <aclapi.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace TestFiles
{
bool OpenToOtherUsers(const std::wstring& path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        throw std::runtime_error("cannot read the access list");
    // A null access list means no access list at all, which Windows treats as open to everyone, so
    // the result starts true and the loop is skipped.
    bool others = dacl == nullptr;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i)
    {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        // Only access-allowed entries can let others in; entries of other types, and any that
        // GetAce cannot read, are passed over.
        if (!::GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const PSID sid = &ace->SidStart;
        // Once any entry names Users, Everyone or Authenticated Users the answer stays true;
        // entries for other accounts never set it.
        others = others || ::IsWellKnownSid(sid, WinBuiltinUsersSid) || ::IsWellKnownSid(sid, WinWorldSid) ||
                 ::IsWellKnownSid(sid, WinAuthenticatedUserSid);
    }
    ::LocalFree(descriptor);
    return others;
}

CTempFolder::CTempFolder()
{
    wchar_t base[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, base);
    // Shared by every folder in the process. The interlocked increment numbers the folders even
    // across threads, and with the process id and tick count it keeps two folders or two test
    // programs off the same path.
    static LONG counter = 0;
    const LONG id = ::InterlockedIncrement(&counter);
    // Example: the third folder of process 4120 at tick 905000 is "installer-test-4120-3-905000\"
    // under the temp path.
    m_path = std::wstring(base) + L"installer-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
             std::to_wstring(id) + L"-" + std::to_wstring(::GetTickCount()) + L"\\";
    fs::create_directories(m_path);
}

CTempFolder::~CTempFolder()
{
    std::error_code code;
    for (auto it = fs::recursive_directory_iterator(m_path, code); !code && it != fs::recursive_directory_iterator();
         it.increment(code))
        ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(m_path, code);
}

std::string ReadBytes(const std::wstring& path)
{
    std::ifstream in(fs::path(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read test file");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // Missing parent folders are made first, so a test can write deep paths inside a fresh folder.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write test file");
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> ListFiles(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    std::error_code code;
    for (auto it = fs::recursive_directory_iterator(folder, code); !code && it != fs::recursive_directory_iterator();
         it.increment(code))
    {
        if (it->is_regular_file())
        {
            // Example: "C:\t\a\b.txt" below "C:\t\" gives "a/b.txt" or "a\b.txt", depending on the
            // separators; the loop below turns both into "a\b.txt".
            std::wstring relative = it->path().lexically_relative(folder).wstring();
            for (auto& c : relative)
                if (c == L'/')
                    c = L'\\';
            files.push_back(relative);
        }
    }
    return files;
}

std::string BuildSetupBytes(const std::vector<ArchiveEntry>& entries, int level)
{
    CSevenZipWriter writer(level);
    for (const ArchiveEntry& entry : entries)
    {
        // Each byte of the name becomes one UTF-16 unit, which carries ASCII names over unchanged.
        const std::u16string name(entry.name.begin(), entry.name.end());
        if (entry.folder)
            writer.AddFolder(name);
        else
            writer.AddFileBytes(name, std::vector<std::uint8_t>(entry.content.begin(), entry.content.end()),
                                entry.block);
    }
    std::ostringstream out;
    // Two letters and 510 filler bytes make a 512-byte prefix, so the marker starts at offset 512
    // and the writer's archive follows right after it.
    out << "MZ" << std::string(510, '\x90');
    const PayloadMarker marker = GetPayloadMarker();
    out.write(reinterpret_cast<const char*>(marker.data()), static_cast<std::streamsize>(marker.size()));
    std::string error;
    if (!writer.Write(out, error))
        throw std::runtime_error(error);
    return out.str();
}

void WriteSetupFile(const std::wstring& path, const std::vector<ArchiveEntry>& entries, int level)
{
    WriteBytes(path, BuildSetupBytes(entries, level));
}

std::size_t ArchiveOffset(const std::string& setupBytes)
{
    const PayloadMarker marker = GetPayloadMarker();
    const std::int64_t at = FindPayloadMarker(reinterpret_cast<const std::uint8_t*>(setupBytes.data()),
                                              setupBytes.size(), marker);
    if (at < 0)
        throw std::runtime_error("no marker");
    // The archive begins right after the marker, so the marker's size is added to the offset where
    // it was found.
    return static_cast<std::size_t>(at) + marker.size();
}

std::string PseudoText(std::size_t size, std::uint32_t seed)
{
    static const char* const kWords[] = {"setup ", "package ", "install ", "cache ", "folder ",
                                         "skin ", "language ", "repair ", "product ", "version\n"};
    std::string text;
    text.reserve(size + 16);
    // Each seed gives its own stream, and all arithmetic wraps modulo 2^32; the same seed and size
    // always give the same text.
    std::uint32_t state = seed * 2654435761u + 1;
    while (text.size() < size)
    {
        state = state * 1664525u + 1013904223u;
        // Bits 16 and up choose one of the ten words. When bits 8 and up are a multiple of seven,
        // a number below 100000 is appended as well.
        text += kWords[(state >> 16) % 10];
        if ((state >> 8) % 7 == 0)
            text += std::to_string(state % 100000);
    }
    // The last word or number can run past `size`, so the text is cut back to exactly `size`
    // bytes; a size of 0 gives an empty string.
    text.resize(size);
    return text;
}

CMessageSink::CMessageSink()
{
    // HWND_MESSAGE makes a window that is never shown and only receives what is sent or posted to
    // it; if creation fails, m_window stays null.
    m_window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

CMessageSink::~CMessageSink()
{
    if (m_window)
        ::DestroyWindow(m_window);
}

bool CMessageSink::WaitFor(UINT first, UINT last, DWORD timeoutMs, UINT& message, WPARAM& wParam, LPARAM* lParam)
{
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (::GetTickCount() - start < timeoutMs)
    {
        while (::PeekMessageW(&msg, m_window, 0, 0, PM_REMOVE))
        {
            // The first message in range ends the wait without being dispatched; earlier messages
            // outside the range are dispatched and never reach the caller.
            if (msg.message >= first && msg.message <= last)
            {
                message = msg.message;
                wParam = msg.wParam;
                if (lParam)
                    *lParam = msg.lParam;
                return true;
            }
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
    return false;
}
} // namespace TestFiles
