/*
 * CResources reads the setup's skin table, images, language texts and font, from the packed
 * payload when the extractor has an archive open, else from files under the program folder.
 * LoadSkin fills m_images with file names only; GetImage decodes an entry on first request, scales
 * it for m_displayDpi, redraws it for high contrast in that order, and keeps it for later calls.
 * SetDisplayDpi and SetHighContrast revisit only images already decoded, so images decoded later
 * get the current settings from GetImage itself. Texts resolve through the chosen table, the
 * payload's English table and the built-in texts, while package images and package texts are
 * cached per path and per package pointer.
 */
#include "resources/Resources.h"

#include "config/Configuration.h"
#include "config/TextFileDecoder.h"
#include "payload/EntryPath.h"
#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"
#include "resources/BuiltInTexts.h"
#include "resources/Fonts.h"
#include "resources/HighContrastImages.h"
#include "resources/TextFallback.h"

#include <cwchar>

namespace
{
const wchar_t kGraphicFolder[] = L"Installer\\Graphic\\";
const wchar_t kLanguageFolder[] = L"Installer\\Language\\";
const wchar_t kEnglishLanguageFile[] = L"Installer_eng.txt";

struct LanguageName
{
    LANGID language;
    long textId;
};
// Pairs each language ID with the number of the text that names it; GetLanguageName searches it
// linearly.
const LanguageName kLanguageNames[] = {
    {1025, 20139}, {1028, 20141}, {1029, 20143}, {1030, 20144}, {1031, 20151}, {1032, 20152}, {1033, 20147},
    {1034, 20168}, {1035, 20148}, {1036, 20149}, {1037, 20153}, {1038, 20154}, {1040, 20156}, {1041, 20157},
    {1042, 20175}, {1043, 20145}, {1044, 20159}, {1045, 20160}, {1046, 20162}, {1048, 20163}, {1049, 20164},
    {1050, 20294}, {1051, 20166}, {1052, 20171}, {1053, 20170}, {1054, 20172}, {1055, 20173}, {1057, 20155},
    {1060, 20167}, {1061, 20295}, {1062, 20296}, {1063, 20297}, {1066, 20174}, {1086, 20158}, {2052, 20142},
    {2057, 20146}, {2058, 20169}, {2070, 20161}, {3076, 20140}, {3084, 20150},
};

// True only for a path that exists and is not a folder; any error from GetFileAttributesW counts
// as absent.
bool IsFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

// The extractor may be null: payload reads then give NotFound, and images and fonts are looked for
// as files under ProgramFolder.
CResources::CResources(CPayloadExtractor* extractor) : m_extractor(extractor) {}

CResources::~CResources() { UnloadFont(); }

std::wstring CResources::ProgramFolder() const
{
    // The extractor's setup folder wins when it has one; otherwise the folder of the running
    // executable is used.
    if (m_extractor && !m_extractor->GetSetupFolder().empty())
        return m_extractor->GetSetupFolder();
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of 0 means the call failed and MAX_PATH means the path may be cut off, so both give
    // an empty folder.
    return length > 0 && length < MAX_PATH ? EntryPath::FolderOf(path) : std::wstring();
}

bool CResources::ReadPayloadFile(const std::wstring& fileName, const std::wstring& folder,
                                 std::vector<std::uint8_t>& bytes)
{
    return ReadPayloadFileResult(fileName, folder, bytes) == PayloadResult::Success;
}

int CResources::ReadPayloadFileResult(const std::wstring& fileName, const std::wstring& folder,
                                      std::vector<std::uint8_t>& bytes)
{
    // Cleared first so a failed read never leaves bytes from an earlier call; with no extractor
    // the result is NotFound without touching the disk.
    bytes.clear();
    return m_extractor ? m_extractor->ReadFile(fileName, folder, bytes, false) : PayloadResult::NotFound;
}

namespace
{
// How a file the setup could not read is named in a start-up failure.
const wchar_t* ReadFailure(int result)
{
    // Only NotFound is shown as missing; every other code means the file is there but could not be
    // read out.
    return result == PayloadResult::NotFound ? L"missing" : L"cannot be read from the payload";
}
} // namespace

// --- Images ------------------------------------------------------------------------------

int CResources::LoadSkin()
{
    std::vector<std::uint8_t> bytes;
    const int read = ReadPayloadFileResult(L"Skin.icf", kGraphicFolder, bytes);
    // Set or cleared on every call, so SkinFileProblem always reflects the latest LoadSkin.
    m_skinFileProblem = read == PayloadResult::Success ? L"" : ReadFailure(read);
    if (read != PayloadResult::Success)
        return ResourceResult::FileNotRead;
    // Kept even when the table parses, because RequiredImageProblem appends it when a required ID
    // is absent, which explains a table that is no text.
    m_skinNotText = TextFileDecoder::WhyNotText(bytes.data(), bytes.size());
    CTextTable table;
    table.Parse(bytes.data(), bytes.size(), CTextTable::kSkinLineLength);
    // emplace keeps an ID already in the map, so a second LoadSkin adds new IDs but replaces no
    // entry or image decoded before.
    for (const auto& entry : table.Entries())
        m_images.emplace(entry.first, ImageEntry{entry.second, nullptr, LargerSource()});
    // Size lines for IDs the table does not name are dropped; the rest give their entries the
    // larger versions ScaleForDisplay may read.
    for (auto& sizes : ReadSkinSizes(bytes.data(), bytes.size(), CTextTable::kSkinLineLength))
    {
        const auto entry = m_images.find(sizes.first);
        if (entry != m_images.end())
            entry->second.larger.sizes = std::move(sizes.second);
    }
    return ResourceResult::Success;
}

std::wstring CResources::RequiredImageProblem()
{
    // Checks in List order and reports only the first image that is not usable; the check decodes
    // each image, which then stays cached for drawing.
    for (const RequiredImages::Required& required : RequiredImages::List())
    {
        const RequiredImages::State state = ImageState(required.id);
        if (state != RequiredImages::State::Usable)
            return RequiredImages::Problem(required, state, ImageFileName(required.id), m_skinNotText);
    }
    return std::wstring();
}

RequiredImages::State CResources::ImageState(long id)
{
    using RequiredImages::State;
    if (m_images.find(id) == m_images.end())
        return State::NotInTable;
    CSkinImage* image = nullptr;
    // Usable means decoded with a colour plane of non-zero size; a failed decode leaves an empty
    // image whose width is 0.
    if (GetImage(id, &image) == ResourceResult::Success && image && image->GetWidth(CSkinImage::ColourPlane) > 0 &&
        image->GetHeight(CSkinImage::ColourPlane) > 0)
        return State::Usable;
    // Not drawable: the bytes tell a missing file from one that is no PNG.
    const std::wstring& fileName = m_images.at(id).fileName;
    // Probes the same source GetImage used, the archive when open, else the Graphic folder; an
    // archive entry that reads as empty counts as missing.
    bool found = false;
    if (m_extractor && m_extractor->IsArchiveOpen())
    {
        CPayloadBuffer buffer;
        found = m_extractor->ReadToMemory(fileName, buffer) == PayloadResult::Success && !buffer.IsEmpty();
    }
    else
        found = IsFile(ProgramFolder() + kGraphicFolder + fileName);
    return found ? State::NotDecodable : State::FileMissing;
}

std::wstring CResources::ImageFileName(long id) const
{
    const auto it = m_images.find(id);
    return it == m_images.end() ? std::wstring() : it->second.fileName;
}

std::vector<LargerImage> CResources::LargerImages(long id) const
{
    const auto it = m_images.find(id);
    return it == m_images.end() ? std::vector<LargerImage>() : it->second.larger.sizes;
}

void CResources::SetDisplayDpi(int dpi)
{
    // A non-positive or unchanged DPI is ignored, so repeated notifications cost nothing.
    if (dpi <= 0 || dpi == m_displayDpi)
        return;
    m_displayDpi = dpi;
    // Only images already decoded are redrawn here; GetImage scales each new image for
    // m_displayDpi as it loads it.
    for (auto& [id, entry] : m_images)
        if (entry.image)
        {
            ScaleForDisplay(*entry.image, entry.larger);
            // High contrast is applied again after scaling because SetDpi rebuilds the planes from
            // the stored PNG, which drops the earlier high-contrast drawing.
            ApplyHighContrast(id, *entry.image);
        }
    for (PackageImage& cached : m_packageImages)
        ScaleForDisplay(*cached.image, cached.larger);
}

void CResources::ScaleForDisplay(CSkinImage& image, LargerSource& larger)
{
    // At 96 DPI or below no larger file is read and SetDpi uses the 100 % picture.
    if (m_displayDpi > 96)
    {
        // Only the version the display takes is read (each file once): the
        // smallest at or above the scale, else the next larger, else the
        // largest below it; another is read only when that one cannot be.
        for (const LargerImage& size : LargerImagesByPreference(larger.sizes, m_displayDpi))
        {
            const std::vector<int> held = image.Percents();
            // Reaching a percent the image already holds ends the search, so a display change
            // within the same preferred size reads nothing.
            if (std::find(held.begin(), held.end(), size.percent) != held.end())
                break;
            if (std::find(larger.tried.begin(), larger.tried.end(), size.percent) != larger.tried.end())
                continue;
            // Recorded before reading so a file that fails is never read again.
            larger.tried.push_back(size.percent);
            if (ReadLargerImage(image, larger, size))
                break;
        }
    }
    // Called in every case, so a move back to 96 DPI also rebuilds the planes at the unit size.
    image.SetDpi(m_displayDpi);
}

bool CResources::ReadLargerImage(CSkinImage& image, const LargerSource& larger, const LargerImage& size)
{
    // For skin entries packedFolder is empty, so the archive is searched for the name as the table
    // gives it, as GetImage does for the 100 % file.
    if (m_extractor && m_extractor->IsArchiveOpen())
    {
        CPayloadBuffer buffer;
        if (m_extractor->ReadToMemory(larger.packedFolder + size.fileName, buffer) == PayloadResult::Success &&
            !buffer.IsEmpty() && image.AddLargerFromMemory(size.percent, buffer.Data(), buffer.Size()))
            return true;
    }
    // The folder fallback applies only when fileFolder was set, which happens only for images
    // loaded from files.
    return !larger.fileFolder.empty() && image.AddLargerFromFile(size.percent, larger.fileFolder + size.fileName);
}

int CResources::GetImage(long id, CSkinImage** image)
{
    // An ID missing from the table gives Success with *image unchanged, so a caller that needs to
    // tell must set it to null first.
    if (!image)
        return ResourceResult::InvalidArguments;
    const auto it = m_images.find(id);
    if (it == m_images.end())
        return ResourceResult::Success;
    ImageEntry& entry = it->second;
    // Once an entry has an image object it is returned with Success, even if that image never
    // decoded.
    if (entry.image)
    {
        *image = entry.image.get();
        return ResourceResult::Success;
    }
    if (m_extractor && m_extractor->IsArchiveOpen())
    {
        CPayloadBuffer buffer;
        // A failed archive read creates nothing, so the next request reads again.
        if (m_extractor->ReadToMemory(entry.fileName, buffer) != PayloadResult::Success || buffer.IsEmpty())
            return ResourceResult::NotLoaded;
        entry.image = std::make_unique<CSkinImage>();
        *image = entry.image.get();
        // On a decode failure the empty image stays in the entry and *image already points at it.
        if (!entry.image->LoadFromMemory(buffer.Data(), buffer.Size()))
            return ResourceResult::NotLoaded;
        ScaleForDisplay(*entry.image, entry.larger);
        ApplyHighContrast(id, *entry.image);
        return ResourceResult::Success;
    }
    const std::wstring folder = ProgramFolder() + kGraphicFolder;
    entry.image = std::make_unique<CSkinImage>();
    if (!entry.image->LoadFromFile(folder + entry.fileName))
        return ResourceResult::NotLoaded; // the empty image stays; later requests get it
    // fileFolder is set only here, so larger versions of file-loaded images come from the same
    // Graphic folder.
    entry.larger.fileFolder = folder;
    ScaleForDisplay(*entry.image, entry.larger);
    ApplyHighContrast(id, *entry.image);
    *image = entry.image.get();
    return ResourceResult::Success;
}

bool CResources::SetHighContrast(bool on)
{
    const HighContrastImages::Colours colours = HighContrastImages::SystemColours();
    // Nothing changes when the switch is the same and, with high contrast on, the system colours
    // match those last used; colour changes are ignored while it is off.
    if (on == m_highContrast && (!on || colours == m_themeColours))
        return false;
    m_highContrast = on;
    m_themeColours = colours;
    // Images are decoded again rather than redrawn, because the high-contrast drawing replaced
    // their planes and turning it off needs the original pixels.
    for (auto& [id, entry] : m_images)
        if (entry.image)
            ReloadImage(id, entry);
    return true;
}

void CResources::ReloadImage(long id, ImageEntry& entry)
{
    // Loads into the existing CSkinImage, so pointers handed out earlier stay valid; a failed load
    // leaves the image as it was.
    bool loaded = false;
    if (m_extractor && m_extractor->IsArchiveOpen())
    {
        CPayloadBuffer buffer;
        loaded = m_extractor->ReadToMemory(entry.fileName, buffer) == PayloadResult::Success && !buffer.IsEmpty() &&
                 entry.image->LoadFromMemory(buffer.Data(), buffer.Size());
    }
    else
        loaded = entry.image->LoadFromFile(ProgramFolder() + kGraphicFolder + entry.fileName);
    if (!loaded)
        return;
    // Loading again leaves the 100 % picture alone: the larger versions
    // are read again for the display's scale.
    entry.larger.tried.clear();
    // With tried emptied, every listed larger version is eligible again, since LoadFromMemory kept
    // only the 100 % source.
    ScaleForDisplay(*entry.image, entry.larger);
    ApplyHighContrast(id, *entry.image);
}

void CResources::ApplyHighContrast(long id, CSkinImage& image) const
{
    if (!m_highContrast)
        return;
    DecodedImage drawn;
    // Draw gets the colour plane's current size, so the high-contrast picture matches the display
    // scale; a false return leaves the image as loaded.
    if (HighContrastImages::Draw(HighContrastImages::RoleOf(id), image.GetWidth(CSkinImage::ColourPlane),
                                 image.GetHeight(CSkinImage::ColourPlane), m_themeColours, drawn,
                                 HighContrastImages::GlyphOf(id)))
        image.LoadDecoded(drawn);
}

int CResources::GetPackageImage(const std::wstring& packageDirectory, const std::wstring& fileName,
                                CSkinImage** image)
{
    // An empty name or null pointer reports InvalidArguments, yet still hands out the generic
    // package image when there is a pointer to fill.
    if (packageDirectory.empty() || fileName.empty() || !image)
    {
        if (image)
            GetImage(kGenericPackageImage, image);
        return ResourceResult::InvalidArguments;
    }
    const std::wstring folder = L"Packages\\" + packageDirectory + L"\\Graphic\\";
    const std::wstring relative = folder + fileName;
    // Cached by relative path, so a second request for the same file returns the same object
    // without reading.
    for (const PackageImage& cached : m_packageImages)
    {
        if (cached.relativePath == relative)
        {
            *image = cached.image.get();
            return ResourceResult::Success;
        }
    }
    auto loaded = std::make_unique<CSkinImage>();
    if (m_extractor && m_extractor->IsArchiveOpen())
    {
        CPayloadBuffer buffer;
        const int read = m_extractor->ReadToMemory(relative, buffer);
        if (read == PayloadResult::Success && !buffer.IsEmpty())
        {
            // A decode failure caches nothing, so the file is tried again on the next request.
            if (!loaded->LoadFromMemory(buffer.Data(), buffer.Size()))
                return ResourceResult::NotLoaded;
            *image = loaded.get();
            // The image lives behind a unique_ptr, so *image stays valid when the vector grows;
            // scaling runs after the push so it uses the LargerSource stored in the vector.
            m_packageImages.push_back(
                PackageImage{relative, std::move(loaded), {PackageImageSizes(fileName), folder, L""}});
            ScaleForDisplay(**image, m_packageImages.back().larger);
            return ResourceResult::Success;
        }
        // Only NotFound falls back to files; any other read error ends the request.
        if (read != PayloadResult::NotFound)
            return ResourceResult::NotLoaded;
    }
    std::wstring root = ProgramFolder();
    // The cache copy, once there is a cache folder (never a path relative to
    // the current folder).
    if (!IsFile(root + relative) && m_extractor && !m_extractor->GetDestination().empty())
        root = m_extractor->GetDestination();
    if (!loaded->LoadFromFile(root + relative))
        return ResourceResult::NotLoaded;
    *image = loaded.get();
    // Larger versions of a file-loaded package image are looked for in root plus folder;
    // packedFolder is filled too, and ReadLargerImage tries the archive whenever one is open.
    m_packageImages.push_back(
        PackageImage{relative, std::move(loaded), {PackageImageSizes(fileName), folder, root + folder}});
    ScaleForDisplay(**image, m_packageImages.back().larger);
    return ResourceResult::Success;
}

// --- Texts ---------------------------------------------------------------------------------

int CResources::LoadLanguage(const std::wstring& fileName)
{
    // The same file already loaded is kept; a different one clears both tables first, so a failed
    // load leaves no texts and GetText gives NoTable.
    if (!m_texts.IsEmpty())
    {
        if (fileName == m_languageFile)
            return ResourceResult::Success;
        m_texts.Clear();
        m_englishTexts.Clear();
    }
    std::vector<std::uint8_t> bytes;
    const int read = ReadPayloadFileResult(fileName, kLanguageFolder, bytes);
    if (read != PayloadResult::Success)
    {
        m_languageFileProblem = ReadFailure(read);
        return ResourceResult::FileNotRead;
    }
    // A file with no parsable line fails; the reason given prefers empty, then the decoder's
    // reason, then the expected line form.
    if (m_texts.Parse(bytes.data(), bytes.size(), CTextTable::kLanguageLineLength) == 0)
    {
        m_languageFile.clear();
        const std::wstring notText = TextFileDecoder::WhyNotText(bytes.data(), bytes.size());
        m_languageFileProblem =
            bytes.empty() ? L"empty" : !notText.empty() ? notText : L"no text lines (a number, a tab, the text)";
        return ResourceResult::NoEntries;
    }
    m_languageFileProblem.clear();
    m_languageFile = fileName;
    // The payload's English file stands in for what the chosen file lacks;
    // without it the built-in texts do.
    std::vector<std::uint8_t> english;
    // Compared case-insensitively so the English file is not loaded twice; failing to read it is
    // ignored and the built-in texts cover the gap.
    if (::lstrcmpiW(fileName.c_str(), kEnglishLanguageFile) != 0 &&
        ReadPayloadFile(kEnglishLanguageFile, kLanguageFolder, english))
        m_englishTexts.Parse(english.data(), english.size(), CTextTable::kLanguageLineLength);
    return ResourceResult::Success;
}

int CResources::GetText(long id, std::wstring& text) const
{
    if (m_texts.IsEmpty())
        return ResourceResult::NoTable;
    // The English table is passed only when it holds entries.
    const ResolvedText found =
        ResolveText(id, m_texts, m_englishTexts.IsEmpty() ? nullptr : &m_englishTexts, BuiltInTexts());
    if (!found.text)
        return ResourceResult::IdNotFound;
    text = *found.text;
    return ResourceResult::Success;
}

std::vector<long> CResources::MissingTexts() const
{
    if (m_texts.IsEmpty())
        return {};
    return MissingTextIds(m_texts, BuiltInTexts());
}

int CResources::LoadPackageTextFile(const CPackage* package, LANGID language, const std::wstring& packageDirectory,
                                    const std::wstring& prefix)
{
    // The same language already loaded is kept; a different one is dropped before reading, so a
    // failed read leaves the package without texts.
    const auto existing = m_packageTexts.find(package);
    if (existing != m_packageTexts.end())
    {
        if (existing->second.language == language)
            return ResourceResult::Success;
        m_packageTexts.erase(existing);
    }
    std::vector<std::uint8_t> bytes;
    const std::wstring folder = L"Packages\\" + packageDirectory + L"\\Language\\";
    // The name is prefix, the decimal language ID and .txt: prefix Text_ with language 1031 reads
    // Text_1031.txt from the package's Language folder.
    if (!ReadPayloadFile(prefix + std::to_wstring(language) + L".txt", folder, bytes))
        return ResourceResult::FileNotRead;
    PackageTexts texts;
    texts.language = language;
    if (texts.table.Parse(bytes.data(), bytes.size(), CTextTable::kLanguageLineLength) == 0)
        return ResourceResult::NoEntries;
    m_packageTexts[package] = std::move(texts);
    return ResourceResult::Success;
}

int CResources::GetPackageText(const CPackage* package, long id, std::wstring& text) const
{
    // Cleared first, so every failure leaves text empty, unlike GetText.
    text.clear();
    const auto texts = m_packageTexts.find(package);
    if (texts == m_packageTexts.end())
        return ResourceResult::NoTable;
    const std::wstring* found = texts->second.table.Find(id);
    if (!found)
        return ResourceResult::IdNotFound;
    text = *found;
    return ResourceResult::Success;
}

void CResources::GetLanguageName(LANGID language, std::wstring& name) const
{
    for (const LanguageName& entry : kLanguageNames)
    {
        if (entry.language == language)
        {
            // When no text has that number, GetText leaves name as the caller passed it.
            GetText(entry.textId, name);
            return;
        }
    }
    // A language not in the list is shown as its number: 2055 gives "2055".
    name = std::to_wstring(language);
}

// --- Fonts ---------------------------------------------------------------------------------

void CResources::UnloadFont()
{
    // Both kinds of font are removed and m_font reset, so at most one skin font is registered at a
    // time.
    if (m_memoryFont)
        ::RemoveFontMemResourceEx(m_memoryFont);
    m_memoryFont = nullptr;
    if (!m_fileFont.empty())
        ::RemoveFontResourceExW(m_fileFont.c_str(), FR_PRIVATE, nullptr);
    m_fileFont.clear();
    m_font.Reset();
}

int CResources::LoadFont(const std::wstring& fileName, const std::wstring& faceName)
{
    // Unloading first means a failed load leaves no skin font at all.
    UnloadFont();
    if (m_extractor && m_extractor->IsArchiveOpen())
    {
        CPayloadBuffer buffer;
        if (m_extractor->ReadToMemory(fileName, buffer) != PayloadResult::Success || buffer.IsEmpty())
            return ResourceResult::NotLoaded;
        DWORD fonts = 0;
        // The API takes a non-const pointer, hence the const_cast; a null handle means the data
        // gave no usable font.
        m_memoryFont = ::AddFontMemResourceEx(const_cast<std::uint8_t*>(buffer.Data()),
                                              static_cast<DWORD>(buffer.Size()), nullptr, &fonts);
        if (!m_memoryFont)
            return ResourceResult::NotLoaded;
    }
    else
    {
        const std::wstring folder = ProgramFolder();
        // With no program folder nothing is registered, yet a font is still created by face name
        // from those already available.
        if (!folder.empty())
        {
            // Private to this process: the setup leaves no font behind.
            const std::wstring path = folder + kGraphicFolder + fileName;
            if (::AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr) == 0)
                return ResourceResult::NotLoaded;
            m_fileFont = path;
        }
    }
    LOGFONTW description{};
    // description is zeroed and at most LF_FACESIZE - 1 characters are copied, so a cut face name
    // stays terminated.
    std::wcsncpy(description.lfFaceName, faceName.c_str(), LF_FACESIZE - 1);
    m_font.Reset(::CreateFontIndirectW(&description));
    return m_font ? ResourceResult::Success : ResourceResult::FileNotRead;
}

bool CResources::ChooseFont(LANGID language, const CConfiguration& configuration)
{
    FontState& fonts = ProcessFonts();
    std::wstring face;
    std::wstring file;
    configuration.GetFont(face, file);
    // Face and file are replaced together, so a configuration naming only one falls back to both
    // defaults.
    if (face.empty() || file.empty())
    {
        face = kDefaultFontFace;
        file = kDefaultFontFile;
    }
    // The language test runs first, so LoadFont is not called when the system font is needed; a
    // failed load also selects the system font.
    fonts.useSystemFont = LanguageNeedsSystemFont(language) || LoadFont(file, face) != ResourceResult::Success;
    // skinFace is cut to the length lfFaceName holds and is left unchanged when the system font is
    // chosen.
    if (!fonts.useSystemFont)
        fonts.skinFace = face.substr(0, LF_FACESIZE - 1);
    return fonts.useSystemFont;
}
