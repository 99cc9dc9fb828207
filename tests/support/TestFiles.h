// Helpers shared by the Windows test programs: temporary folders, byte files,
// setup files built in-process, and a window that collects posted messages.
#pragma once

#include "base/Platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestFiles
{
// A fresh folder under %TEMP%, removed with its contents (read-only files
// included) when the object goes.
class CTempFolder
{
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // With a trailing "\".
    const std::wstring& Path() const { return m_path; }
    std::wstring operator/(const std::wstring& relative) const { return m_path + relative; }

private:
    std::wstring m_path;
};

std::string ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
bool Exists(const std::wstring& path);
// All files below `folder`, as relative paths with "\".
std::vector<std::wstring> ListFiles(const std::wstring& folder);
// Whether the access list of a file or folder lets in accounts other than
// its own, the administrators and the system (Everyone, Users, Authenticated
// Users). Wine keeps no access lists of its own for files: it shows one made
// from the Unix mode, so only this much of an access list can be seen there.
bool OpenToOtherUsers(const std::wstring& path);

struct ArchiveEntry
{
    std::string name; // as stored, "/" or "\" as the test needs
    std::string content;
    bool folder = false;
    std::size_t block = 0;
};

// An image that looks like a program, then the payload marker, then a 7z
// archive of `entries`.
std::string BuildSetupBytes(const std::vector<ArchiveEntry>& entries, int level = 1);
void WriteSetupFile(const std::wstring& path, const std::vector<ArchiveEntry>& entries, int level = 1);
// Offset of the archive (after the marker) in setup bytes.
std::size_t ArchiveOffset(const std::string& setupBytes);

// Deterministic compressible bytes (text-like), for big payloads.
std::string PseudoText(std::size_t size, std::uint32_t seed);

// A message-only window that records what is posted to it.
class CMessageSink
{
public:
    CMessageSink();
    ~CMessageSink();
    HWND Handle() const { return m_window; }
    // Pumps messages until one in [first, last] arrives; false on time-out.
    bool WaitFor(UINT first, UINT last, DWORD timeoutMs, UINT& message, WPARAM& wParam, LPARAM* lParam = nullptr);

private:
    HWND m_window = nullptr;
};
} // namespace TestFiles
