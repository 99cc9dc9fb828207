// Where a newer setup program is asked for: the configured server and file
// name made into one web address, and the name the download gets on disk.
#pragma once

#include <string>

struct UpdateAddress
{
    bool secure = true; // HTTPS
    std::wstring host;
    unsigned short port = 0;
    std::wstring path; // from the first "/", percent-encoded
    // The file name the download is stored under (the last part of the
    // configured name).
    std::wstring localName;

    // "https://host:port/path" for the log.
    std::wstring Text() const;
};

// Joins SERVER ("https://host[:port][/folder]", "http://...", or a bare host,
// which is asked over HTTPS) and FILENAME ("Setup.exe" or "folder/Setup.exe")
// with one "/". False when either cannot name a setup program on a server:
// no host, a bad port, another scheme, an empty name, "..", a backslash or a
// control character in the name, or a name that does not end in ".exe".
bool MakeUpdateAddress(const std::wstring& server, const std::wstring& fileName, UpdateAddress& address);
