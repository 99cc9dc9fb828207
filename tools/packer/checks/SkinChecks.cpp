/*
 * Turns the skin's image table and the configuration's font into findings, asking a function the
 * caller supplies about each named file instead of reading files itself. CheckSkinTable reports a
 * missing page background, repeated numbers, numbers the setup does not use, files that are absent
 * or unreadable, and sizes that differ from the layout's. CheckSkinFont checks the FONT and
 * FONTFILE keys of the first general section only. The table's findings follow the order of
 * table.entries.
 */
#include "tools/packer/checks/SkinChecks.h"

#include "base/TextEncoding.h"
#include "resources/Fonts.h"
#include "tools/packer/checks/SkinImages.h"

namespace
{
// A zero side is one the layout leaves free, so Size(0, 60) gives "any x 60".
std::string Size(int width, int height)
{
    return (width ? std::to_string(width) : std::string("any")) + " x " +
           (height ? std::to_string(height) : std::string("any"));
}
} // namespace

std::vector<Finding> CheckSkinTable(const NumberedFile& table,
                                    const std::function<ImageFacts(const std::wstring& fileName)>& facts,
                                    const std::string& file)
{
    std::vector<Finding> findings;
    const auto report = [&](Severity severity, std::size_t line, const std::string& message) {
        findings.push_back(Finding{severity, file, line, message});
    };
    if (table.entries.find(kPageBackgroundImage) == table.entries.end())
        report(Severity::Error, 0,
               "names no image 729, the page background, which gives the pages their size: without it the setup "
               "shows no page; add a line \"729<tab>mainwindow_background.png\"");
    for (const RepeatedEntry& repeated : table.repeated)
        report(Severity::Warning, repeated.line,
               "image " + std::to_string(repeated.number) + " is named twice (first on line " +
                   std::to_string(repeated.firstLine) + "); the setup takes the first: remove one");
    for (const auto& entry : table.entries)
    {
        const long number = entry.first;
        const std::size_t line = entry.second.line;
        const std::string name = ToUtf8(entry.second.text);
        const SkinImage* image = FindSkinImage(number);
        // A number FindSkinImage does not know gets only this warning; its file is not looked at.
        if (!image)
        {
            report(Severity::Warning, line,
                   "the setup never uses image " + std::to_string(number) +
                       ": remove the line or correct the number (see skin.md)");
            continue;
        }
        // Only the page background is an error when absent or unreadable, since without it no page
        // shows. Any other image is a warning.
        const Severity missing = number == kPageBackgroundImage ? Severity::Error : Severity::Warning;
        const ImageFacts found = facts(entry.second.text);
        if (!found.present)
        {
            report(missing, line,
                   "image " + std::to_string(number) + " names " + name +
                       ", which is neither in Installer\\Graphic\\ nor in the default skin: the image will be missing");
            continue;
        }
        if (!found.decoded)
        {
            report(missing, line,
                   "image " + std::to_string(number) + ": " + name +
                       " is no PNG the setup can read (8 or 16 bits a sample, at most 8192 pixels a side): save it "
                       "again as PNG");
            continue;
        }
        // Each side is compared only when the layout fixes it. With an expected 0 x 60, a 200 x 59
        // file is warned about and a 500 x 60 one is not.
        if ((image->width && image->width != found.width) || (image->height && image->height != found.height))
            report(Severity::Warning, line,
                   "image " + std::to_string(number) + ": " + name + " is " + Size(found.width, found.height) +
                       " pixels, but the pages are laid out for " + Size(image->width, image->height));
    }
    return findings;
}

std::vector<Finding> CheckSkinFont(const IcfDocument& document,
                                   const std::function<FontFacts(const std::wstring& fileName)>& facts,
                                   const std::string& configuration)
{
    std::vector<Finding> findings;
    // Only the first general section is read. With none there is nothing to report here.
    const std::vector<const IcfSection*> general = document.SectionsOf(Icf::SectionKind::General);
    if (general.empty())
        return findings;
    const IcfKeyLine* face = general.front()->Find(L"FONT");
    const IcfKeyLine* fontFile = general.front()->Find(L"FONTFILE");
    // Both keys are needed. One alone counts as neither and yields a single warning on the
    // section's line.
    if (!face || !fontFile)
    {
        findings.push_back(Finding{Severity::Warning, configuration, general.front()->line,
                                   "FONT and FONTFILE are not both given, so the setup looks for " +
                                       ToUtf8(kDefaultFontFile) +
                                       ", which the default skin does not hold, and shows the system's font: name "
                                       "both (the default skin's: FONT=DejaVu Sans, FONTFILE=DejaVuSans.ttf)"});
        return findings;
    }
    // Only the FONTFILE value is looked up; the FONT face name is not compared with the file.
    const FontFacts found = facts(fontFile->value);
    // An absent file is reported instead of, not besides, one that fails to load.
    if (!found.present)
        findings.push_back(Finding{Severity::Warning, configuration, fontFile->line,
                                   "FONTFILE=" + ToUtf8(fontFile->value) +
                                       " is neither in Installer\\Graphic\\ nor in the default skin: the setup shows "
                                       "the system's font"});
    else if (!found.loads)
        findings.push_back(Finding{Severity::Warning, configuration, fontFile->line,
                                   "FONTFILE=" + ToUtf8(fontFile->value) +
                                       " is no font Windows can load: the setup shows the system's font"});
    return findings;
}
