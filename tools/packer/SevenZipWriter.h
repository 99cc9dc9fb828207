// Writes a 7z archive whose files are LZMA-compressed in solid blocks. Each
// block is one 7z folder, so a reader decodes only the block that holds the
// file it wants: the packer keeps the setup's own small files apart from the
// large package files.
//
// Folder entries are listed before every file, so an extractor that walks the
// archive in order always meets a folder before its contents.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

class CSevenZipWriter
{
public:
    explicit CSevenZipWriter(int compressionLevel = 5) : m_level(compressionLevel) {}

    // Names use "/" between components and are stored as given.
    void AddFolder(const std::u16string& name);
    void AddFile(const std::u16string& name, const std::filesystem::path& source, std::size_t block);
    void AddFileBytes(const std::u16string& name, std::vector<std::uint8_t> bytes, std::size_t block);

    // Writes the archive at the stream's current position (seeks back once to
    // fill in the start header). False with a message on failure.
    bool Write(std::ostream& out, std::string& error);

private:
    struct Item
    {
        std::u16string name;
        bool isFolder = false;
        bool fromMemory = false;
        std::filesystem::path source;
        std::vector<std::uint8_t> bytes;
        std::size_t block = 0;
        // Filled while writing.
        std::uint64_t plannedSize = 0;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        bool hasStream = false;
    };
    struct Block
    {
        std::vector<Item*> files;
        std::uint64_t packSize = 0;
        std::uint64_t unpackSize = 0;
        std::uint8_t coderProps[5] = {};
    };

    struct BlockReader;

    bool EncodeBlock(Block& block, std::ostream& out, std::string& error);
    std::vector<std::uint8_t> BuildHeader(const std::vector<Item*>& order,
                                          const std::vector<Block>& blocks) const;

    int m_level;
    std::vector<Item> m_items;
};
