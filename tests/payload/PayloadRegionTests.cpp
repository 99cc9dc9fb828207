// Where a payload may come from: only the part of a setup file that a
// signature's digest covers. Crafted program files with and without a
// certificate table, with payloads before, inside, behind and across it,
// and with headers that make no sense.
#include "payload/CertificateTable.h"
#include "payload/PayloadExtractor.h"
#include "payload/PayloadLocator.h"
#include "payload/PayloadMarker.h"
#include "payload/PayloadResult.h"
#include "payload/SevenZipArchive.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace TestFiles;
using Kind = CertificateTable::Kind;

namespace
{
// The PE signature is placed at 0x80, and the optional header follows its 4 bytes and the 20-byte
// file header: 0x80 + 24 = 0x98.
constexpr std::uint32_t kPeHeader = 0x80;
constexpr std::uint32_t kOptionalHeader = kPeHeader + 24;
// These are the optional header's Magic values for 32-bit and 64-bit images, and they choose every
// offset used below.
constexpr std::uint16_t kMagic32 = 0x10B;
constexpr std::uint16_t kMagic64 = 0x20B;

// Values are written little-endian; the caller must keep at + 1 inside bytes.
void Put16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Data directories start 96 bytes into a 32-bit optional header and 112 into a 64-bit one, with 8
// bytes per entry, so skipping four entries reaches the certificate table: 152 + 112 + 32 = 296
// for 64-bit, 280 for 32-bit.
std::size_t SecurityEntryAt(std::uint16_t magic) { return kOptionalHeader + (magic == kMagic32 ? 96 : 112) + 4 * 8; }

// The headers of a program without sections: what the reader looks at.
std::string ProgramImage(std::uint16_t magic = kMagic64, std::uint32_t directories = 16)
{
    // 0x400 zero bytes are enough for every header field written here; e_lfanew at 0x3C points the
    // reader at kPeHeader.
    std::string image(0x400, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, kPeHeader);
    std::memcpy(&image[kPeHeader], "PE\0\0", 4);
    // The machine field at +4 and the optional header size at +20 of the file header are set to
    // match the chosen magic.
    Put16(image, kPeHeader + 4, magic == kMagic32 ? 0x14C : 0x8664);
    Put16(image, kPeHeader + 4 + 16, magic == kMagic32 ? 0xE0 : 0xF0);
    Put16(image, kOptionalHeader, magic);
    // The directory count sits 4 bytes before the directories (92 or 108); the default of 16
    // includes the certificate entry, while a count of 4 leaves it out.
    Put32(image, kOptionalHeader + (magic == kMagic32 ? 92 : 108), directories);
    return image;
}

// This overwrites the certificate entry with a raw file offset and size, whether or not a table is
// really there.
void SetTable(std::string& file, std::uint32_t start, std::uint32_t size, std::uint16_t magic = kMagic64)
{
    Put32(file, SecurityEntryAt(magic), start);
    Put32(file, SecurityEntryAt(magic) + 4, size);
}

std::string Marker()
{
    const PayloadMarker marker = GetPayloadMarker();
    // The marker's bytes are copied so they can be concatenated with the archive.
    return std::string(marker.begin(), marker.end());
}

// The marker and an archive whose configuration says whose payload it is.
std::string PayloadOf(const std::string& whose)
{
    // whose becomes the configuration file's text, which the test reads back later to tell the
    // signer's payload from a planted one.
    const std::string setup = BuildSetupBytes({{"Installer/Configuration.icf", whose}});
    // Only the archive part of the built setup is kept, placed straight after the marker.
    return Marker() + setup.substr(ArchiveOffset(setup));
}

// Appends a certificate table holding `body` (after the alignment a signing
// tool adds) and points the headers at it.
std::string Signed(std::string file, const std::string& body, std::uint16_t magic = kMagic64)
{
    // The file is padded to a multiple of 8, for example 1029 bytes become 1032, so the table
    // starts aligned.
    file.resize((file.size() + 7) / 8 * 8, '\0');
    const std::uint32_t start = static_cast<std::uint32_t>(file.size());
    std::string table(8, '\0');
    // The entry's length counts its own 8-byte header plus the body.
    Put32(table, 0, static_cast<std::uint32_t>(8 + body.size()));
    Put16(table, 4, 0x0200); // revision 2
    Put16(table, 6, 0x0002); // PKCS #7 signed data
    file += table + body;
    // The directory size equals that single entry's length, so the table ends exactly at the end
    // of the file.
    SetTable(file, start, static_cast<std::uint32_t>(8 + body.size()), magic);
    return file;
}

const std::string kSignature = PseudoText(1500, 21); // stands for the signed data

CertificateTable TableOf(const std::string& file)
{
    // The callback refuses any range past the end; testing offset first keeps file.size() - offset
    // from wrapping, and comparing size with that difference avoids overflow in offset + size.
    return ReadCertificateTable(file.size(), [&file](std::uint64_t offset, std::uint8_t* buffer, std::size_t size) {
        if (offset > file.size() || size > file.size() - offset)
            return false;
        std::memcpy(buffer, file.data() + offset, size);
        return true;
    });
}

// Each case pairs a file builder with the kind ReadCertificateTable should report and whether the
// payload may be read.
struct RegionCase
{
    const char* name;
    std::function<std::string()> build;
    Kind kind;
    bool found; // the signer's payload is read; otherwise none at all
};

const RegionCase kRegionCases[] = {
    {"an unsigned program", [] { return ProgramImage() + PayloadOf("signer"); }, Kind::Unsigned, true},
    {"an unsigned 32-bit program", [] { return ProgramImage(kMagic32) + PayloadOf("signer"); }, Kind::Unsigned,
     true},
    {"the payload before the table", [] { return Signed(ProgramImage() + PayloadOf("signer"), kSignature); },
     Kind::Signed, true},
    {"a payload planted inside the table",
     [] { return Signed(ProgramImage(), kSignature + PayloadOf("planted")); }, Kind::Signed, false},
    {"a payload planted inside a 32-bit program's table",
     [] { return Signed(ProgramImage(kMagic32), kSignature + PayloadOf("planted"), kMagic32); }, Kind::Signed,
     false},
    {"a payload behind the table", [] { return Signed(ProgramImage(), kSignature) + PayloadOf("planted"); },
     Kind::Signed, false},
    {"an archive that runs into the table",
     [] {
         // The table claims the archive's last bytes (its header database).
         std::string file = ProgramImage() + PayloadOf("signer");
         // The table's 8 bytes overlap the archive's last 8, so the archive is refused even though
         // the file counts as signed.
         SetTable(file, static_cast<std::uint32_t>(file.size() - 8), 8);
         return file;
     },
     Kind::Signed, false},
    {"a marker that runs into the table",
     [] {
         std::string file = ProgramImage() + PayloadOf("signer");
         // The table starts 8 bytes into the marker, at 0x400 + 8, and runs to the end, so it
         // covers the rest of the marker and the whole archive.
         const std::uint32_t start = static_cast<std::uint32_t>(ProgramImage().size() + 8);
         SetTable(file, start, static_cast<std::uint32_t>(file.size() - start));
         return file;
     },
     Kind::Signed, false},
    {"an image without program headers",
     [] { return "MZ" + std::string(510, '\x90') + PayloadOf("signer"); }, Kind::NotAProgram, true},
    {"no image at all", [] { return PayloadOf("signer"); }, Kind::NotAProgram, true},
    {"program headers said to lie past the end",
     [] {
         std::string file = ProgramImage() + PayloadOf("signer");
         // e_lfanew points far past the end, so the headers are not read as a program and the
         // payload is still found.
         Put32(file, 0x3C, 0x7FFFFFF0);
         return file;
     },
     Kind::NotAProgram, true},
    {"an optional header of no known kind",
     [] { return Signed(ProgramImage(0x107), kSignature + PayloadOf("planted")); }, Kind::Malformed, false},
    {"program headers cut off by the end of the file",
     [] {
         // Only the first 64 bytes, up to and including e_lfanew, are kept; e_lfanew then points
         // at the file's end, where "PE" and 12 zero bytes are appended, so the signature is
         // present but the headers are cut short.
         std::string file = ProgramImage().substr(0, 64) + PayloadOf("signer");
         Put32(file, 0x3C, static_cast<std::uint32_t>(file.size()));
         return file + "PE" + std::string(12, '\0');
     },
     Kind::Malformed, false},
    {"too few data directories for a table",
     [] {
         std::string file = ProgramImage(kMagic64, 4) + PayloadOf("signer");
         SetTable(file, 0x500, 0x10); // past the counted directories: not looked at
         return file;
     },
     Kind::Unsigned, true},
    {"a table past the end of the file",
     [] {
         std::string file = ProgramImage() + PayloadOf("signer");
         // The table starts 8 bytes beyond the file's end.
         SetTable(file, static_cast<std::uint32_t>(file.size() + 8), 16);
         return file;
     },
     Kind::Malformed, false},
    {"a table that runs past the end of the file",
     [] {
         std::string file = Signed(ProgramImage() + PayloadOf("signer"), kSignature);
         // Only the size is enlarged, so start plus size runs far past the end of the file.
         Put32(file, SecurityEntryAt(kMagic64) + 4, 0xFFFFFFF0);
         return file;
     },
     Kind::Malformed, false},
    {"a table with an offset and no size",
     [] {
         std::string file = ProgramImage() + PayloadOf("signer");
         // The offset points at the end of the file but the size is zero.
         SetTable(file, static_cast<std::uint32_t>(file.size()), 0);
         return file;
     },
     Kind::Malformed, false},
};
} // namespace

TEST(PayloadRegion, OnlyWhatASignatureCoversCanHoldThePayload)
{
    // Each case is checked three ways: by the table reader, by the archive locator on an open
    // handle, and by the extractor the setup program uses.
    for (const RegionCase& c : kRegionCases)
    {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.build();
        EXPECT_EQ(TableOf(bytes).kind, c.kind);

        CTempFolder place;
        const std::wstring setup = place / L"Setup.exe";
        WriteBytes(setup, bytes);
        // OpenPayloadArchive returns null when it accepts no payload in the file.
        EXPECT_EQ(OpenPayloadArchive(CUniqueFile(::CreateFileW(setup.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) !=
                      nullptr,
                  c.found);
        // The setup program's own reader of its payload.
        CPayloadExtractor extractor;
        // A refused payload is reported as NoPayload rather than as an error.
        EXPECT_EQ(extractor.OpenPayloadFrom(setup, nullptr), c.found ? PayloadResult::Success : PayloadResult::NoPayload);
        // Without a payload the setup reads its files from beside itself
        // (none here): the buffer stays empty.
        CPayloadBuffer configuration;
        // Reading still succeeds without a payload, so an empty buffer is the only sign that
        // nothing was found.
        ASSERT_EQ(extractor.ReadToMemory(L"Installer\\Configuration.icf", configuration), PayloadResult::Success);
        EXPECT_EQ(configuration.IsEmpty() ? std::string()
                                          : std::string(reinterpret_cast<const char*>(configuration.Data()),
                                                        configuration.Size()),
                  c.found ? "signer" : "");
    }
}

TEST(PayloadRegion, TheArchiveSizeComesFromItsStartHeader)
{
    // The lambda builds a start header of kStartHeaderSize bytes: the 7z signature, then version
    // bytes 0 and 4, the next header's offset at byte 12 and its size at byte 20, both
    // little-endian.
    const auto header = [](std::uint64_t nextHeaderOffset, std::uint64_t nextHeaderSize, bool signature) {
        std::uint8_t bytes[CSevenZipArchive::kStartHeaderSize] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
        // A broken signature must be refused whatever the offsets say.
        if (!signature)
            bytes[2] = 0;
        for (int i = 0; i < 8; ++i)
        {
            bytes[12 + i] = static_cast<std::uint8_t>(nextHeaderOffset >> (8 * i));
            bytes[20 + i] = static_cast<std::uint8_t>(nextHeaderSize >> (8 * i));
        }
        std::uint64_t size = 0;
        // 0 can stand for refusal because an accepted size is never below 32.
        return CSevenZipArchive::SizeFromStartHeader(bytes, size) ? size : 0;
    };
    const std::uint64_t most = ~std::uint64_t{0};
    // The size is 32 + offset + size, for example 32 + 1000 + 90 = 1122; an offset of most - 31
    // already makes 32 + offset wrap to 0, while most - 40 + 8 + 32 reaches exactly most and one
    // more byte wraps, so both are refused.
    const struct
    {
        std::uint64_t nextHeaderOffset, nextHeaderSize;
        bool signature;
        std::uint64_t size; // 0: refused
    } cases[] = {
        {1000, 90, true, 32 + 1000 + 90},
        {0, 0, true, 32}, // an empty archive
        {1000, 90, false, 0},
        {most - 31, 0, true, 0},
        {most - 40, 8, true, most},
        {most - 40, 9, true, 0},
        {5, most, true, 0},
    };
    // The stream message names the inputs of a failing case.
    for (const auto& c : cases)
        EXPECT_EQ(header(c.nextHeaderOffset, c.nextHeaderSize, c.signature), c.size)
            << c.nextHeaderOffset << " + " << c.nextHeaderSize;
}
