// Assembles a setup file: the program image, the payload marker and a 7z
// archive of a payload folder.
#pragma once

#include "tools/packer/SevenZipWriter.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

struct PackRequest
{
    std::filesystem::path program;
    std::filesystem::path payloadFolder;
    std::filesystem::path output;
    int compressionLevel = CSevenZipWriter::kDefaultLevel; // the dictionary is bounded whatever the level
    // A package's files fill solid blocks of up to this size (a larger file
    // is a block of its own).
    unsigned blockMegabytes = 24;
    // Blocks compressed side by side (0: one per processor core). The setup
    // file is the same whatever the number.
    unsigned threads = 0;
    // The programs (IsX86Program) of a package or of the common custom
    // actions fill blocks apart from the folder's other files, and those
    // blocks pass the x86 branch filter before LZMA where that makes them
    // smaller.
    bool x86Filter = false;
    // The default skin: its files that the payload's skin (Installer/Graphic/)
    // lacks are packed into it as if the payload held them. Empty: none.
    std::filesystem::path defaultSkinFolder;
};

struct PackSummary
{
    std::size_t files = 0;
    std::size_t folders = 0;
    std::size_t blocks = 0;
    std::size_t x86Blocks = 0; // blocks that pass the x86 filter
    std::size_t defaultSkinFiles = 0; // files added from the default skin
    std::uintmax_t payloadBytes = 0;
    std::uintmax_t outputBytes = 0;
};

// Writes the setup file, or leaves no output file at all: the result goes to
// a temporary file beside the output that is renamed only when complete.
// False with a message on failure.
bool PackSetup(const PackRequest& request, PackSummary& summary, std::string& error);

// Solid block of a payload path ("/"-separated, relative): each package
// folder "Packages/<name>/" and the common custom-action programs
// "Installer/CommonCustomActions/" are blocks of their own; everything else
// (what the setup and its wizard read: the configuration, skin, texts,
// licences, and the packages' Language/ and Graphic/ files) shares block 0.
// Returns the key naming the block.
std::u16string PayloadBlockKey(const std::u16string& relativePath);

// True for a file whose name marks x86 or x64 machine code: a program, a
// library, a driver, a control panel item, a screen saver, an EFI program.
bool IsX86Program(const std::u16string& relativePath);
