// The resource holder: the skin's image table with its lazily decoded
// images, package images, the setup's and the packages' text tables, and the
// skin font. Used on the user-interface thread only.
#pragma once

#include "base/GdiHandles.h"
#include "base/Platform.h"
#include "resources/HighContrastImages.h"
#include "resources/RequiredImages.h"
#include "resources/SkinImage.h"
#include "resources/SkinSizeLines.h"
#include "resources/TextTable.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CConfiguration;
class CPackage;
class CPayloadExtractor;

namespace ResourceResult
{
constexpr int Success = 0;
constexpr int FileNotRead = 2;
constexpr int NotLoaded = 3; // an image or font could not be loaded
constexpr int IdNotFound = 4;
constexpr int NoEntries = 5;
constexpr int NoTable = 6;
constexpr int InvalidArguments = 10;
} // namespace ResourceResult

// Image ID drawn for a package whose own image cannot be named.
constexpr long kGenericPackageImage = 818;

class CResources
{
public:
    explicit CResources(CPayloadExtractor* extractor);
    ~CResources();

    CResources(const CResources&) = delete;
    CResources& operator=(const CResources&) = delete;

    // --- Images ----------------------------------------------------------------------
    // Reads the image table, Installer\Graphic\Skin.icf; FileNotRead when
    // it cannot be read (SkinFileProblem says why).
    int LoadSkin();
    const std::wstring& SkinFileProblem() const { return m_skinFileProblem; }
    // Why the loaded skin cannot draw the wizard: the first required image
    // (RequiredImages) that is not in the table, missing or not a PNG it
    // reads; "" when every one is usable.
    std::wstring RequiredImageProblem();
    // An ID that is not in the table gives Success and leaves `image` as it was.
    int GetImage(long id, CSkinImage** image);
    // With a high-contrast theme on, images load as the theme wants them
    // (see HighContrastImages), in the system colours of the moment. A
    // change of either redraws the images loaded before in place (pointers
    // to them stay valid); true when anything changed.
    bool SetHighContrast(bool on);
    bool HighContrast() const { return m_highContrast; }
    int GetPackageImage(const std::wstring& packageDirectory, const std::wstring& fileName, CSkinImage** image);
    size_t ImageCount() const { return m_images.size(); }
    // The file name the table gives an ID ("" when none).
    std::wstring ImageFileName(long id) const;
    // The larger versions the table names for an ID, by percent.
    std::vector<LargerImage> LargerImages(long id) const;

    // Draws every image, those loaded so far and those loaded later, skin
    // and package images alike, for a display of `dpi` (96 is 100 %). The
    // window layer calls this; nothing here asks the system.
    void SetDisplayDpi(int dpi);
    int DisplayDpi() const { return m_displayDpi; }

    // --- Texts -------------------------------------------------------------------------
    // Loads the chosen language's file and, beside it, the payload's English
    // file (Installer_eng.txt) for the texts the chosen file lacks.
    int LoadLanguage(const std::wstring& fileName);
    // Why the last LoadLanguage failed: "missing", "empty", "not UTF-8 or
    // UTF-16", "no text lines ..."; "" after a success.
    const std::wstring& LanguageFileProblem() const { return m_languageFileProblem; }
    // The chosen language's text, else the payload's English text, else the
    // built-in English text; IdNotFound when none has the number, NoTable
    // when no language file is loaded.
    int GetText(long id, std::wstring& text) const;
    // The built-in text numbers the loaded language file lacks.
    std::vector<long> MissingTexts() const;
    int LoadPackageTextFile(const CPackage* package, LANGID language, const std::wstring& packageDirectory,
                            const std::wstring& prefix);
    int GetPackageText(const CPackage* package, long id, std::wstring& text) const;
    void GetLanguageName(LANGID language, std::wstring& name) const;
    const std::wstring& LoadedLanguageFile() const { return m_languageFile; }

    // --- Fonts -------------------------------------------------------------------------
    int LoadFont(const std::wstring& fileName, const std::wstring& faceName);
    // Loads the skin font for `language` unless that language needs the
    // system font; publishes the choice process-wide. True when windows must
    // use the system font.
    bool ChooseFont(LANGID language, const CConfiguration& configuration);

private:
    // Where an image's larger versions are. They are read the first time the
    // display needs more than 100 %: at 100 % the setup reads what it did
    // before and holds nothing more.
    struct LargerSource
    {
        std::vector<LargerImage> sizes;
        std::wstring packedFolder; // in the packed payload
        std::wstring fileFolder;   // else in this folder ("" for none)
        std::vector<int> tried;    // the percents read so far, or found unreadable
    };
    struct ImageEntry
    {
        std::wstring fileName;
        std::unique_ptr<CSkinImage> image;
        LargerSource larger;
    };
    struct PackageImage
    {
        std::wstring relativePath;
        std::unique_ptr<CSkinImage> image;
        LargerSource larger;
    };
    struct PackageTexts
    {
        LANGID language = 0;
        CTextTable table;
    };

    std::wstring ProgramFolder() const;
    bool ReadPayloadFile(const std::wstring& fileName, const std::wstring& folder, std::vector<std::uint8_t>& bytes);
    // The PayloadResult of reading the file.
    int ReadPayloadFileResult(const std::wstring& fileName, const std::wstring& folder,
                              std::vector<std::uint8_t>& bytes);
    // Draws a loaded image for the display DPI, first adding the larger
    // versions that can be read when the display needs more than 100 %.
    void ScaleForDisplay(CSkinImage& image, LargerSource& larger);
    // Adds one larger version from the payload or the folder; false when
    // it cannot be read.
    bool ReadLargerImage(CSkinImage& image, const LargerSource& larger, const LargerImage& size);
    // Redraws a freshly loaded image as a high-contrast theme wants it.
    void ApplyHighContrast(long id, CSkinImage& image) const;
    // Loads a loaded image again from its file, for the theme of now.
    void ReloadImage(long id, ImageEntry& entry);
    // Whether the table's image `id` can be drawn, and if not, why.
    RequiredImages::State ImageState(long id);
    void UnloadFont();

    CPayloadExtractor* m_extractor;
    int m_displayDpi = 96;
    std::map<long, ImageEntry> m_images;
    bool m_highContrast = false;
    HighContrastImages::Colours m_themeColours{};
    std::vector<PackageImage> m_packageImages;
    CTextTable m_texts;
    CTextTable m_englishTexts; // empty when the chosen file is the English one
    std::wstring m_languageFile;
    std::wstring m_languageFileProblem;
    std::wstring m_skinFileProblem;
    std::wstring m_skinNotText; // TextFileDecoder::WhyNotText of Skin.icf
    std::map<const CPackage*, PackageTexts> m_packageTexts;
    HANDLE m_memoryFont = nullptr;
    std::wstring m_fileFont;
    CFont m_font;
};
