#include "tools/packer/SetupPacker.h"

#include "payload/CertificateTable.h"
#include "payload/PayloadMarker.h"
#include "tools/packer/DefaultSkin.h"
#include "tools/packer/SevenZipWriter.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A solid block's group: the folder's key (PayloadBlockKey) and whether its
// files are x86 or x64 code.
struct BlockKey
{
    std::u16string folder;
    bool x86Code = false;

    bool operator<(const BlockKey& other) const
    {
        return std::tie(folder, x86Code) < std::tie(other.folder, other.x86Code);
    }
};

// Numbers the solid blocks as the files come. The setup's own files (key "")
// all go into block 0, which comes first in the archive. Every other group
// fills blocks of up to `maxBytes` each (a larger file is a block by itself),
// so that unpacking can decode them side by side and reading one file never
// decodes more than its block.
class CBlockPlan
{
public:
    explicit CBlockPlan(std::uintmax_t maxBytes) : m_maxBytes(maxBytes) { m_open.emplace(BlockKey{}, Block{0, 0}); }

    // The block of the next file of the group `key`.
    std::size_t Place(const BlockKey& key, std::uintmax_t size)
    {
        auto block = m_open.find(key);
        if (block == m_open.end())
            block = m_open.emplace(key, Start(key)).first;
        else if (!key.folder.empty() && block->second.bytes > 0 && block->second.bytes + size > m_maxBytes)
            block->second = Start(key);
        block->second.bytes += size;
        m_used.insert(block->second.index);
        return block->second.index;
    }

    std::size_t UsedBlocks() const { return m_used.size(); }
    const std::vector<std::size_t>& X86Blocks() const { return m_x86; }

private:
    struct Block
    {
        std::size_t index;
        std::uintmax_t bytes;
    };

    Block Start(const BlockKey& key)
    {
        if (key.x86Code)
            m_x86.push_back(m_next);
        return Block{m_next++, 0};
    }

    std::uintmax_t m_maxBytes;
    std::map<BlockKey, Block> m_open;
    std::size_t m_next = 1;
    std::set<std::size_t> m_used;
    std::vector<std::size_t> m_x86;
};

// The programs of a package or of the common custom actions go apart from
// the other files of their folder, into blocks that pass the x86 filter. The
// setup's own block stays whole, programs and all: it is small and read as
// the setup starts, and one block decodes faster than two.
BlockKey BlockKeyOf(const std::u16string& relativePath, bool x86Filter)
{
    BlockKey key{PayloadBlockKey(relativePath)};
    key.x86Code = x86Filter && !key.folder.empty() && IsX86Program(relativePath);
    return key;
}

std::string Show(const fs::path& path) { return "\"" + path.u8string() + "\""; }

bool CheckProgram(const fs::path& program, std::string& error)
{
    std::error_code code;
    if (!fs::is_regular_file(program, code))
    {
        error = "program not found: " + Show(program);
        return false;
    }
    std::ifstream in(program, std::ios::binary);
    std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in)
    {
        error = "cannot read the program " + Show(program);
        return false;
    }
    if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z')
    {
        error = "not a Windows program: " + Show(program);
        return false;
    }
    if (FindPayloadMarker(image.data(), image.size(), GetPayloadMarker()) >= 0)
    {
        error = "the program already carries a payload (or holds the payload marker): " + Show(program) +
                "; pack the plain program that the build produced";
        return false;
    }
    // The setup reads its payload only from what a signature covers: behind
    // a signed program's certificate table it would never be found.
    const CertificateTable table =
        ReadCertificateTable(image.size(), [&image](std::uint64_t offset, std::uint8_t* buffer, std::size_t size) {
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), size, buffer);
            return true;
        });
    if (table.kind == CertificateTable::Kind::Signed || table.kind == CertificateTable::Kind::Malformed)
    {
        error = std::string(table.kind == CertificateTable::Kind::Signed ? "the program is signed: "
                                                                           : "the program's headers make no sense: ") +
                Show(program) + "; pack the unsigned program and sign the setup file afterwards";
        return false;
    }
    return true;
}

// A file of the archive: its name there ("/"-separated) and where its bytes
// are on disk.
struct ArchiveFile
{
    std::u16string name;
    fs::path source;
};

// Every folder and file below `folder`, as paths relative to it.
bool ListFolder(const fs::path& folder, std::vector<fs::path>& folders, std::vector<fs::path>& files,
                std::string& error)
{
    std::error_code code;
    for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
    {
        const fs::path relative = it->path().lexically_relative(folder);
        if (it->is_directory(code))
            folders.push_back(relative);
        else
            files.push_back(relative);
    }
    if (code)
        error = "cannot list the folder " + Show(folder) + ": " + code.message();
    return !code;
}

// True when `name` lies below `folder` (both "/"-separated, `folder`
// ending in "/"), compared without regard to case; gives the rest.
bool Below(const std::u16string& name, const std::u16string& folder, std::u16string& rest)
{
    if (name.size() <= folder.size() || !EqualsIgnoreCase(name.substr(0, folder.size()), folder))
        return false;
    rest = name.substr(folder.size());
    return true;
}

// Adds the default skin's files that the payload's skin lacks (and the
// folders they need) to `folderNames` and `archiveFiles`.
bool AddDefaultSkin(const PackRequest& request, std::vector<std::u16string>& folderNames,
                    std::vector<ArchiveFile>& archiveFiles, PackSummary& summary, std::string& error)
{
    const std::u16string kGraphic = u"Installer/Graphic/";
    std::u16string graphicFolder = kGraphic.substr(0, kGraphic.size() - 1);
    std::vector<std::u16string> payloadSkin;
    for (const std::u16string& name : folderNames)
        if (EqualsIgnoreCase(name, graphicFolder))
            graphicFolder = name; // the payload's own spelling
    std::u16string rest;
    for (const ArchiveFile& file : archiveFiles)
        if (Below(file.name, kGraphic, rest))
            payloadSkin.push_back(rest);

    std::vector<fs::path> skinFolders;
    std::vector<fs::path> skinFiles;
    std::error_code code;
    const bool haveSkin = !request.defaultSkinFolder.empty() && fs::is_directory(request.defaultSkinFolder, code);
    if (haveSkin && !ListFolder(request.defaultSkinFolder, skinFolders, skinFiles, error))
        return false;
    std::vector<std::u16string> defaultSkin;
    for (const fs::path& file : skinFiles)
        defaultSkin.push_back(file.generic_u16string());
    std::sort(defaultSkin.begin(), defaultSkin.end());
    const std::vector<std::u16string> additions = DefaultSkinAdditions(payloadSkin, defaultSkin);
    if (!SkinHasTable(payloadSkin, additions))
    {
        error = "the skin is missing: the payload has no Installer\\Graphic\\Skin.icf, and " +
                (request.defaultSkinFolder.empty() ? std::string("no default skin folder was given")
                 : haveSkin ? "the default skin " + Show(request.defaultSkinFolder) + " has none either"
                            : "there is no default skin folder " + Show(request.defaultSkinFolder));
        return false;
    }
    if (additions.empty())
        return true;

    auto addFolder = [&folderNames](const std::u16string& name) {
        if (std::none_of(folderNames.begin(), folderNames.end(),
                         [&name](const std::u16string& known) { return EqualsIgnoreCase(known, name); }))
            folderNames.push_back(name);
    };
    addFolder(u"Installer");
    addFolder(graphicFolder);
    for (const std::u16string& name : additions)
    {
        for (std::size_t slash = name.find(u'/'); slash != std::u16string::npos; slash = name.find(u'/', slash + 1))
            addFolder(graphicFolder + u"/" + name.substr(0, slash));
        archiveFiles.push_back(ArchiveFile{graphicFolder + u"/" + name, request.defaultSkinFolder / fs::path(name)});
    }
    summary.defaultSkinFiles = additions.size();
    return true;
}

bool CollectPayload(const PackRequest& request, CSevenZipWriter& writer, PackSummary& summary, std::string& error)
{
    const fs::path& folder = request.payloadFolder;
    std::error_code code;
    if (!fs::is_directory(folder, code))
    {
        error = "payload folder not found: " + Show(folder);
        return false;
    }
    std::vector<fs::path> folders;
    std::vector<fs::path> files;
    if (!ListFolder(folder, folders, files, error))
        return false;
    if (files.empty())
    {
        error = "the payload folder " + Show(folder) + " holds no files";
        return false;
    }
    std::vector<std::u16string> folderNames;
    for (const fs::path& relative : folders)
        folderNames.push_back(relative.generic_u16string());
    std::vector<ArchiveFile> archiveFiles;
    for (const fs::path& relative : files)
        archiveFiles.push_back(ArchiveFile{relative.generic_u16string(), folder / relative});
    if (!AddDefaultSkin(request, folderNames, archiveFiles, summary, error))
        return false;
    std::sort(folderNames.begin(), folderNames.end());
    std::sort(archiveFiles.begin(), archiveFiles.end(),
              [](const ArchiveFile& a, const ArchiveFile& b) { return a.name < b.name; });

    for (const std::u16string& name : folderNames)
        writer.AddFolder(name);

    CBlockPlan plan(std::uintmax_t{request.blockMegabytes} << 20);
    for (const ArchiveFile& file : archiveFiles)
    {
        const std::uintmax_t size = fs::file_size(file.source, code);
        writer.AddFile(file.name, file.source, plan.Place(BlockKeyOf(file.name, request.x86Filter), size));
        summary.payloadBytes += size;
    }
    for (const std::size_t block : plan.X86Blocks())
        writer.SetBlockFilter(block, BlockFilter::X86);
    summary.files = archiveFiles.size();
    summary.folders = folderNames.size();
    summary.blocks = plan.UsedBlocks();
    return true;
}

bool WriteSetup(const PackRequest& request, CSevenZipWriter& writer, const fs::path& temporary,
                std::string& error)
{
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out)
    {
        error = "cannot create the output file " + Show(request.output);
        return false;
    }
    {
        std::ifstream program(request.program, std::ios::binary);
        out << program.rdbuf();
    }
    const PayloadMarker marker = GetPayloadMarker();
    out.write(reinterpret_cast<const char*>(marker.data()), static_cast<std::streamsize>(marker.size()));
    if (!out)
    {
        error = "cannot write the output file " + Show(request.output);
        return false;
    }
    if (!writer.Write(out, error))
        return false;
    out.close();
    if (!out)
    {
        error = "cannot write the output file " + Show(request.output);
        return false;
    }
    return true;
}
} // namespace

std::u16string PayloadBlockKey(const std::u16string& relativePath)
{
    const std::size_t first = relativePath.find(u'/');
    if (first == std::u16string::npos)
        return u"";
    const std::u16string top = relativePath.substr(0, first);
    const std::size_t second = relativePath.find(u'/', first + 1);
    if (second == std::u16string::npos)
        return u"";
    const std::u16string folder = relativePath.substr(0, second + 1);
    // The wizard reads the packages' texts and icons while it runs: they
    // stay in the setup's own small block, so that showing a package's name
    // never decodes the package.
    const std::size_t third = relativePath.find(u'/', second + 1);
    if (EqualsIgnoreCase(top, u"Packages") && third != std::u16string::npos)
    {
        const std::u16string inner = relativePath.substr(second + 1, third - second - 1);
        if (EqualsIgnoreCase(inner, u"Language") || EqualsIgnoreCase(inner, u"Graphic"))
            return u"";
    }
    // The setup reads its own block while it starts; the programs run
    // around the installation are only needed later.
    if (EqualsIgnoreCase(top, u"Packages") ||
        (EqualsIgnoreCase(top, u"Installer") && EqualsIgnoreCase(folder, u"Installer/CommonCustomActions/")))
        return folder;
    return u"";
}

bool IsX86Program(const std::u16string& relativePath)
{
    static const std::u16string kExtensions[] = {u"exe", u"dll", u"sys", u"ocx", u"cpl", u"drv", u"scr", u"efi"};
    const std::size_t dot = relativePath.rfind(u'.');
    if (dot == std::u16string::npos || relativePath.find(u'/', dot) != std::u16string::npos)
        return false;
    const std::u16string extension = relativePath.substr(dot + 1);
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const std::u16string& known) { return EqualsIgnoreCase(extension, known); });
}

bool PackSetup(const PackRequest& request, PackSummary& summary, std::string& error)
{
    summary = PackSummary{};
    if (request.compressionLevel < 0 || request.compressionLevel > 9)
    {
        error = "compression level must be 0 to 9";
        return false;
    }
    if (!CheckProgram(request.program, error))
        return false;
    std::error_code code;
    if (fs::equivalent(request.program, request.output, code))
    {
        error = "the output would overwrite the program " + Show(request.program);
        return false;
    }
    if (fs::is_directory(request.output, code))
    {
        error = "the output " + Show(request.output) + " is a folder; name the setup file to write";
        return false;
    }
    CSevenZipWriter writer(request.compressionLevel);
    writer.SetThreads(request.threads);
    if (!CollectPayload(request, writer, summary, error))
        return false;

    fs::path temporary = request.output;
    temporary += ".partial";
    const bool written = WriteSetup(request, writer, temporary, error);
    summary.x86Blocks = writer.X86Blocks();
    if (written)
    {
        fs::rename(temporary, request.output, code);
        if (code)
            error = "cannot replace the output file " + Show(request.output) + ": " + code.message();
    }
    if (!written || code)
    {
        fs::remove(temporary, code);
        return false;
    }
    summary.outputBytes = fs::file_size(request.output, code);
    return true;
}
