#include "payload/CertificateTable.h"

namespace
{
constexpr std::uint64_t kDosHeaderSize = 64;
constexpr std::uint64_t kNewHeaderOffsetField = 0x3C;
// "PE\0\0", then the file header (20 bytes); the optional header follows.
constexpr std::uint64_t kOptionalHeaderOffset = 4 + 20;
constexpr std::uint16_t kMagic32 = 0x10B;
constexpr std::uint16_t kMagic64 = 0x20B;
// Within the optional header: the number of data directories and the first
// of them, for 32-bit and 64-bit images.
constexpr std::uint64_t kDirectoryCountOffset32 = 92;
constexpr std::uint64_t kDirectoryCountOffset64 = 108;
constexpr std::uint32_t kSecurityDirectory = 4;
constexpr std::uint64_t kDirectoryEntrySize = 8;

std::uint32_t Little32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t Little16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// Reads only what lies within the file, so a reader never sees an offset
// past its end (header fields may hold any value).
bool ReadWithin(const FileReader& read, std::uint64_t fileSize, std::uint64_t offset, std::uint8_t* buffer,
                std::size_t size)
{
    return offset <= fileSize && size <= fileSize - offset && read(offset, buffer, size);
}

CertificateTable Make(CertificateTable::Kind kind, std::uint64_t start = 0, std::uint64_t size = 0)
{
    CertificateTable table;
    table.kind = kind;
    table.start = start;
    table.size = size;
    return table;
}
} // namespace

CertificateTable ReadCertificateTable(std::uint64_t fileSize, const FileReader& read)
{
    using Kind = CertificateTable::Kind;
    std::uint8_t dos[kDosHeaderSize] = {};
    if (!ReadWithin(read, fileSize, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return Make(Kind::NotAProgram);
    const std::uint64_t peHeader = Little32(dos + kNewHeaderOffsetField);
    std::uint8_t signature[4] = {};
    if (!ReadWithin(read, fileSize, peHeader, signature, sizeof signature) || signature[0] != 'P' ||
        signature[1] != 'E' || signature[2] != 0 || signature[3] != 0)
        return Make(Kind::NotAProgram);

    // From here on the file says it is a program: headers that cannot be
    // read the way Windows reads them leave no part of it trustworthy.
    const std::uint64_t optional = peHeader + kOptionalHeaderOffset;
    std::uint8_t magicBytes[2] = {};
    if (!ReadWithin(read, fileSize, optional, magicBytes, sizeof magicBytes))
        return Make(Kind::Malformed);
    const std::uint16_t magic = Little16(magicBytes);
    if (magic != kMagic32 && magic != kMagic64)
        return Make(Kind::Malformed);
    const std::uint64_t countOffset = optional + (magic == kMagic32 ? kDirectoryCountOffset32 : kDirectoryCountOffset64);
    std::uint8_t countBytes[4] = {};
    if (!ReadWithin(read, fileSize, countOffset, countBytes, sizeof countBytes))
        return Make(Kind::Malformed);
    // Windows looks at a directory only when the header counts it.
    if (Little32(countBytes) <= kSecurityDirectory)
        return Make(Kind::Unsigned);
    std::uint8_t entry[kDirectoryEntrySize] = {};
    if (!ReadWithin(read, fileSize, countOffset + 4 + kSecurityDirectory * kDirectoryEntrySize, entry, sizeof entry))
        return Make(Kind::Malformed);
    const std::uint64_t start = Little32(entry);
    const std::uint64_t size = Little32(entry + 4);
    if (start == 0 && size == 0)
        return Make(Kind::Unsigned);
    if (start == 0 || size == 0 || start > fileSize || size > fileSize - start)
        return Make(Kind::Malformed, start, size);
    return Make(Kind::Signed, start, size);
}

bool PayloadRegionEnd(const CertificateTable& table, std::uint64_t fileSize, std::uint64_t& end)
{
    switch (table.kind)
    {
    case CertificateTable::Kind::NotAProgram:
    case CertificateTable::Kind::Unsigned: end = fileSize; return true;
    case CertificateTable::Kind::Signed: end = table.start; return true;
    case CertificateTable::Kind::Malformed: break;
    }
    return false;
}
