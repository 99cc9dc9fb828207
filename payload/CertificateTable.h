// Where a program file's certificate table (its Authenticode signature) lies.
//
// The signature's digest covers the file up to that table but not the table
// itself, so a payload may only come from the bytes before it: a marker and
// an archive put into the table of a signed program would otherwise pass as
// the signer's. The table is found through the PE headers' security data
// directory entry, which holds a file offset (not an address) and a size.
// Portable: the packer shares this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct CertificateTable
{
    enum class Kind
    {
        NotAProgram, // no PE headers: nothing can be signed, the whole file counts
        Unsigned,    // a program without a certificate table
        Signed,      // a program with a table at [start, start + size)
        Malformed,   // PE headers whose optional header or table make no sense
    };
    Kind kind = Kind::NotAProgram;
    std::uint64_t start = 0;
    std::uint64_t size = 0;
};

// Reads `size` bytes at `offset` of the file into `buffer`; false when they
// cannot be read. Asked only for bytes within the file size given.
using FileReader = std::function<bool(std::uint64_t offset, std::uint8_t* buffer, std::size_t size)>;

CertificateTable ReadCertificateTable(std::uint64_t fileSize, const FileReader& read);

// The end of the part of the file a payload may lie in (the table's start,
// or the file's end when there is no table); false when a payload must not
// be read from the file at all (Malformed).
bool PayloadRegionEnd(const CertificateTable& table, std::uint64_t fileSize, std::uint64_t& end);
