/*
 * Checks a product folder and collects findings. CheckPayload lists the folder into a
 * CPayloadFiles map from relative paths to source files, then adds the default-skin images the
 * product lacks, then checks the encoding of every text file. When the configuration reads as
 * written, it parses it and runs the configuration, package, MSI, image, language-file and
 * language-text checks in turn; the skin checks run last in every case. All helpers look files up
 * through the one shared listing, so a default-skin file counts as present. It returns false only
 * when the payload folder is missing or a folder cannot be listed.
 */
#include "tools/packer/checks/PayloadCheck.h"

#include "base/Platform.h"
#include "base/TextEncoding.h"
#include "resources/BuiltInTexts.h"
#include "resources/PngDecoder.h"
#include "resources/TextTable.h"
#include "tools/packer/DefaultSkin.h"
#include "tools/packer/MsiFacts.h"
#include "tools/packer/checks/ConfigurationChecks.h"
#include "tools/packer/checks/IcfDocument.h"
#include "tools/packer/checks/LanguageChecks.h"
#include "tools/packer/checks/NumberedFile.h"
#include "tools/packer/checks/PackageChecks.h"
#include "tools/packer/checks/PayloadFiles.h"
#include "tools/packer/checks/SkinChecks.h"
#include "tools/packer/checks/SkinSizeChecks.h"
#include "tools/packer/checks/TextFileChecks.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
const wchar_t kConfiguration[] = L"Installer\\Configuration.icf";
const wchar_t kGraphicFolder[] = L"Installer\\Graphic\\";
const wchar_t kSkinTable[] = L"Installer\\Graphic\\Skin.icf";
// Line length given to the reader for .icf files; files in a Language folder use
// CTextTable::kLanguageLineLength instead.
constexpr std::size_t kIcfLineLength = 259;

// A font loaded from memory for this process only, unloaded when done.
class CMemoryFont
{
public:
    // The font is added privately to this process, and the const_cast only meets the API's
    // non-const parameter. m_fonts stays 0 when the bytes are empty or loading fails, so Loaded is
    // false in those cases.
    CMemoryFont(const std::vector<std::uint8_t>& bytes)
    {
        DWORD fonts = 0;
        if (!bytes.empty())
            m_handle = ::AddFontMemResourceEx(const_cast<std::uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                                              nullptr, &fonts);
        m_fonts = m_handle ? fonts : 0;
    }
    ~CMemoryFont()
    {
        if (m_handle)
            ::RemoveFontMemResourceEx(m_handle);
    }
    // Copying is deleted so the handle is removed exactly once, by a single destructor.
    CMemoryFont(const CMemoryFont&) = delete;
    CMemoryFont& operator=(const CMemoryFont&) = delete;

    bool Loaded() const { return m_fonts > 0; }

private:
    HANDLE m_handle = nullptr;
    DWORD m_fonts = 0;
};

// Reads the whole file. A file that cannot be opened gives an empty vector, which the later checks
// then see as empty content.
std::vector<std::uint8_t> ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Shown(const std::wstring& relative) { return ToUtf8(relative); }

// Adds the files below `folder` that `files` lacks and `take` accepts (by
// the path relative to `folder`, "/"-separated).
bool ListFiles(const fs::path& folder, const std::wstring& prefix, CPayloadFiles& files, std::string& error,
               const std::function<bool(const std::u16string&)>& take = nullptr)
{
    std::error_code code;
    // Listing stops at the first error, which is reported through `error`. Directories are
    // skipped, so only files are added.
    for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
    {
        if (it->is_directory(code))
            continue;
        fs::path relative = it->path().lexically_relative(folder);
        // `take` sees the path with "/" separators, such as "Buttons/Next.png", whatever the
        // platform's separator is.
        if (take && !take(relative.generic_u16string()))
            continue;
        // make_preferred switches the relative path to backslashes inside the Has call, so both
        // calls use the backslash form of the constants above. A path already listed is kept,
        // which lets product files win over default-skin files listed later.
        if (!files.Has(prefix + relative.make_preferred().wstring()))
            files.Add(prefix + relative.wstring(), it->path());
    }
    if (code)
        error = "cannot list the folder \"" + folder.u8string() + "\": " + code.message();
    return !code;
}

bool IsTextFile(const std::wstring& relative)
{
    // Lowercases ASCII letters only, so the tests below ignore case.
    std::wstring lower = relative;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c + 32) : c; });
    const auto endsWith = [&lower](const std::wstring& end) {
        return lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0;
    };
    const bool packageText = lower.rfind(L"packages\\", 0) == 0 && lower.find(L"\\language\\") != std::wstring::npos;
    return (lower.rfind(L"installer\\", 0) == 0 || packageText) && (endsWith(L".txt") || endsWith(L".icf"));
}

void Append(std::vector<Finding>& findings, const std::vector<Finding>& more)
{
    findings.insert(findings.end(), more.begin(), more.end());
}

void CheckPackagesAgainstMsis(const IcfDocument& document, const CPayloadFiles& files, const std::string& file,
                              std::vector<Finding>& findings)
{
    const std::vector<long> thirdParty = ThirdPartyPackageNumbers(document);
    for (const IcfSection* package : document.SectionsOf(Icf::SectionKind::Package))
    {
        const std::wstring path = PackageFilePath(*package);
        // Skips repeated package sections, sections without a package path, packages whose file is
        // absent (CheckPackageFiles reports those) and third-party packages.
        if (document.Package(package->header.first) != package || path.empty() || !files.Has(path) ||
            std::find(thirdParty.begin(), thirdParty.end(), package->header.first) != thirdParty.end())
            continue;
        MsiFacts facts;
        std::string problem;
        if (!ReadMsiFacts(files.Source(path), facts, problem))
        {
            // The reader's message is cut after its first ": ", so "<name>: <reason>" keeps only
            // <reason>, because the path is put in front here anyway.
            const std::size_t reason = problem.find(": ");
            findings.push_back(Finding{Severity::Error, file, package->Find(L"PACKAGENAME")->line,
                                       Shown(path) + ": " + problem.substr(reason == std::string::npos ? 0 : reason + 2) +
                                           "; the setup installs every package that is not third-party through the "
                                           "Windows Installer"});
            continue;
        }
        Append(findings, CheckMsiIdentity(*package, facts, file));
    }
}

void CheckTexts(const IcfDocument& document, const CPayloadFiles& files, std::vector<Finding>& findings)
{
    // Holds the paths already checked, so a file that several LANGUAGES entries name is checked
    // only once.
    std::vector<std::wstring> checked;
    for (const IcfSection* general : document.SectionsOf(Icf::SectionKind::General))
        for (const IcfKeyLine* line : general->FindAll(L"LANGUAGES"))
            for (long language : Icf::ParseNumberList(line->value))
            {
                const std::wstring path = LanguageFilePath(language);
                if (path.empty() || !files.Has(path) ||
                    std::find(checked.begin(), checked.end(), path) != checked.end())
                    continue;
                checked.push_back(path);
                const std::vector<std::uint8_t> bytes = ReadBytes(files.Source(path));
                if (!ReadsAsWritten(bytes))
                    continue; // its encoding is the finding
                const NumberedFile texts = ReadNumberedFile(bytes, CTextTable::kLanguageLineLength);
                // Each file is compared with the built-in English texts and reported under its own
                // path.
                Append(findings, CheckLanguageTexts(texts, BuiltInTexts().Entries(), Shown(path)));
            }
}

// What the packer knows of a PNG of the payload.
ImageFacts PayloadImageFacts(const CPayloadFiles& files, const std::wstring& path)
{
    ImageFacts facts;
    // An absent image keeps the default facts. Otherwise width and height are copied from the
    // image whatever DecodePng returned.
    facts.present = files.Has(path);
    if (!facts.present)
        return facts;
    const std::vector<std::uint8_t> bytes = ReadBytes(files.Source(path));
    DecodedImage image;
    facts.decoded = DecodePng(bytes.data(), bytes.size(), image);
    facts.width = image.width;
    facts.height = image.height;
    return facts;
}

void CheckPackageImages(const IcfDocument& document, const CPayloadFiles& files, const std::string& file,
                        std::vector<Finding>& findings)
{
    for (const IcfSection* package : document.SectionsOf(Icf::SectionKind::Package))
    {
        const IcfKeyLine* directory = package->Find(L"PACKAGEDIRECTORY");
        const IcfKeyLine* icon = package->Find(L"ICONFILE");
        // Every package section is visited here, not only the one document.Package returns;
        // sections lacking either key are skipped.
        if (!directory || !icon)
            continue;
        const std::wstring folder = L"Packages\\" + directory->value + L"\\Graphic\\";
        // The lambda lets CheckPackageImageSizes look up any file name relative to the package's
        // Graphic folder.
        const auto facts = [&](const std::wstring& name) { return PayloadImageFacts(files, folder + name); };
        Append(findings, CheckPackageImageSizes(icon->value, facts, file, icon->line));
    }
}

void CheckSkin(const IcfDocument* document, const CPayloadFiles& files, std::vector<Finding>& findings)
{
    // `files` already holds the default skin, so a missing table here is missing in both places.
    if (!files.Has(kSkinTable))
    {
        findings.push_back(Finding{Severity::Error, Shown(kSkinTable), 0,
                                   "is missing, in the product folder and in the default skin: the setup has no "
                                   "images without it"});
        return;
    }
    const std::vector<std::uint8_t> tableBytes = ReadBytes(files.Source(kSkinTable));
    // The table and its size lines are read from the same bytes, both with the skin line length.
    const NumberedFile table = ReadNumberedFile(tableBytes, CTextTable::kSkinLineLength);
    const auto imageFacts = [&files](const std::wstring& name) {
        return PayloadImageFacts(files, kGraphicFolder + name);
    };
    Append(findings, CheckSkinTable(table, imageFacts, Shown(kSkinTable)));
    Append(findings, CheckSkinSizes(ReadSkinSizeLines(tableBytes, CTextTable::kSkinLineLength), table, imageFacts,
                                    Shown(kSkinTable)));
    // Fonts are named in the configuration, so the font check is skipped when there is no parsed
    // document.
    if (!document)
        return;
    const auto fontFacts = [&files](const std::wstring& name) {
        FontFacts facts;
        const std::wstring path = kGraphicFolder + name;
        facts.present = files.Has(path);
        if (facts.present)
            facts.loads = CMemoryFont(ReadBytes(files.Source(path))).Loaded();
        return facts;
    };
    Append(findings, CheckSkinFont(*document, fontFacts, Shown(kConfiguration)));
}
} // namespace

bool CheckPayload(const fs::path& payloadFolder, const fs::path& defaultSkinFolder, std::vector<Finding>& findings,
                  std::string& error)
{
    // findings is emptied first; `error` is set only when false is returned.
    findings.clear();
    CPayloadFiles files;
    std::error_code code;
    if (!fs::is_directory(payloadFolder, code))
    {
        error = "payload folder not found: \"" + payloadFolder.u8string() + "\"";
        return false;
    }
    if (!ListFiles(payloadFolder, L"", files, error))
        return false;
    // The default skin's files fill in what the product's skin lacks, as
    // packing does.
    const CPayloadFiles productFiles = files;
    const auto takeDefault = [&productFiles](const std::u16string& name) {
        // A default file is left out when the product already has its unit image under Graphic;
        // names that UnitImageName maps to an empty string are always taken. Each UTF-16 unit is
        // copied into a wchar_t, and "/" becomes "\".
        const std::u16string unit = UnitImageName(name);
        std::wstring path = kGraphicFolder + std::wstring(unit.begin(), unit.end());
        std::replace(path.begin(), path.end(), L'/', L'\\');
        return unit.empty() || !productFiles.Has(path);
    };
    // A default skin folder that is missing or not a directory is skipped without any error.
    if (!defaultSkinFolder.empty() && fs::is_directory(defaultSkinFolder, code) &&
        !ListFiles(defaultSkinFolder, kGraphicFolder, files, error, takeDefault))
        return false;
    if (!defaultSkinFolder.empty())
    {
        // True when the default skin holds a file of that name whose bytes equal the product
        // file's bytes.
        const auto sameAsDefault = [&](const std::wstring& name) {
            const fs::path defaultFile = defaultSkinFolder / fs::path(name);
            std::error_code missing;
            return fs::is_regular_file(defaultFile, missing) &&
                   ReadBytes(defaultFile) == ReadBytes(productFiles.Source(kGraphicFolder + name));
        };
        Append(findings, CheckCopiedLargerVersions(productFiles.Children(kGraphicFolder), sameAsDefault,
                                                   Shown(kGraphicFolder)));
    }

    for (const std::wstring& path : files.All())
        if (IsTextFile(path))
            Append(findings, CheckTextFile(ReadBytes(files.Source(path)),
                                           path.find(L"\\Language\\") != std::wstring::npos
                                               ? CTextTable::kLanguageLineLength
                                               : kIcfLineLength,
                                           Shown(path)));

    IcfDocument document;
    const bool haveConfiguration = files.Has(kConfiguration);
    const std::vector<std::uint8_t> configuration =
        haveConfiguration ? ReadBytes(files.Source(kConfiguration)) : std::vector<std::uint8_t>();
    // A configuration that does not read as written gets no further configuration checks; the
    // text-file check above has already reported its encoding.
    if (!haveConfiguration)
        findings.push_back(Finding{Severity::Error, Shown(kConfiguration), 0,
                                   "is missing: every setup needs its configuration (packer --new writes one)"});
    else if (ReadsAsWritten(configuration))
    {
        const std::string file = Shown(kConfiguration);
        document = ReadIcfDocument(configuration);
        // Findings are appended in this order: syntax, rules, package files, MSI identities,
        // package images, language files, language texts.
        Append(findings, CheckConfigurationSyntax(document, file));
        Append(findings, CheckConfigurationRules(document, file));
        Append(findings, CheckPackageFiles(document, files, file));
        CheckPackagesAgainstMsis(document, files, file, findings);
        CheckPackageImages(document, files, file, findings);
        Append(findings, CheckLanguageFiles(document, files, file));
        CheckTexts(document, files, findings);
    }
    // The skin is checked in every case, but the document is passed on only when it was parsed.
    CheckSkin(haveConfiguration && ReadsAsWritten(configuration) ? &document : nullptr, files, findings);
    // true means the check ran to the end, however many findings it made.
    return true;
}
