/*
 * Checks the larger versions of skin and package pictures that displays scaled above 100 % use.
 * ReadSkinSizeLines picks the size lines out of the table's bytes with the setup's line reader.
 * CheckSkinSizes checks each line's fields, its link to a 100 % entry of the table and repeats
 * across lines, then passes each named file to CheckVersion, which compares the file's sides with
 * the 100 % picture's scaled by the percent. CheckPackageImageSizes runs the same comparison for
 * the versions beside a package's picture. CheckCopiedLargerVersions relies on the caller's byte
 * comparison to find default-skin versions left beside a product's own picture.
 */
#include "tools/packer/checks/SkinSizeChecks.h"

#include "base/TextEncoding.h"
#include "config/IcfLineReader.h"
#include "resources/ImageResampling.h"
#include "tools/packer/DefaultSkin.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

// Lines that SkinSizeLine::Parse rejects are skipped. The number is the reader's count after
// reading the line, so a finding points at the line the setup reads it from.
std::vector<SkinSizeLineAt> ReadSkinSizeLines(const std::vector<std::uint8_t>& bytes, std::size_t maxLineLength)
{
    std::vector<SkinSizeLineAt> lines;
    CIcfLineReader reader(bytes.data(), bytes.size(), maxLineLength);
    std::wstring line;
    SkinSizeLineAt at;
    while (reader.ReadLine(line))
        if (SkinSizeLine::Parse(line, at.parsed))
        {
            at.line = reader.LineNumber();
            lines.push_back(at);
        }
    return lines;
}

bool LargerSideFits(int side, int unitSide, int percent)
{
    // One pixel either way around ScaleLength's result is accepted, so a side two pixels off
    // fails.
    return std::abs(side - ScaleLength(unitSide, percent, 100)) <= 1;
}

namespace
{
std::string Dimensions(const ImageFacts& facts)
{
    return std::to_string(facts.width) + " x " + std::to_string(facts.height);
}

// One larger version that is there: readable, and at its percent of `unit`.
void CheckVersion(const std::string& version, const LargerImage& size, const ImageFacts& found, const ImageFacts& unit,
                  std::size_t line, const std::function<void(std::size_t, const std::string&)>& warn)
{
    const std::string name = ToUtf8(size.fileName);
    // An unreadable file gets no size check. A readable one is measured only when its 100 %
    // picture could be read too, since otherwise there is no size to scale.
    if (!found.decoded)
        warn(line, version + ": " + name +
                       " is no PNG the setup can read (8 or 16 bits a sample, at most 8192 pixels a side): the setup "
                       "draws that size from another version");
    else if (unit.decoded && (!LargerSideFits(found.width, unit.width, size.percent) ||
                              !LargerSideFits(found.height, unit.height, size.percent)))
        warn(line, version + ": " + name + " is " + Dimensions(found) + " pixels, but " + std::to_string(size.percent) +
                       " % of the 100 % picture (" + Dimensions(unit) + ") is " +
                       std::to_string(ScaleLength(unit.width, size.percent, 100)) + " x " +
                       std::to_string(ScaleLength(unit.height, size.percent, 100)) +
                       ": the setup stretches it to that size");
}
} // namespace

std::vector<Finding> CheckSkinSizes(const std::vector<SkinSizeLineAt>& lines, const NumberedFile& table,
                                    const std::function<ImageFacts(const std::wstring& fileName)>& facts,
                                    const std::string& file)
{
    std::vector<Finding> findings;
    const auto warn = [&](std::size_t line, const std::string& message) {
        findings.push_back(Finding{Severity::Warning, file, line, message});
    };
    // Keyed by image and percent across all lines, so 150 % of image 729 on two lines is one
    // repeat. The first line seen is kept, and later ones are reported against it.
    std::map<std::pair<long, int>, std::size_t> named; // (image, percent) -> the line that counts
    for (const SkinSizeLineAt& at : lines)
    {
        const std::string image = "image " + std::to_string(at.parsed.id);
        for (const std::wstring& field : at.parsed.malformed)
            warn(at.line, "\"" + ToUtf8(field) + "\" is no larger version of " + image +
                              ": write <percent>%=<file name> with a percent above 100 and at most " +
                              std::to_string(SkinSizeLine::kMaxPercent) + ", fields separated by tabs");
        // Warns about a line with no fields at all; malformed fields have already had their own
        // warnings.
        if (at.parsed.sizes.empty() && at.parsed.malformed.empty())
            warn(at.line, "names no larger version of " + image + ": add 150%=<file name> or remove the line");
        const auto entry = table.entries.find(at.parsed.id);
        // Without a 100 % entry there is no picture to measure against. Only well-formed sizes
        // earn a warning here, since malformed ones were reported above.
        if (entry == table.entries.end())
        {
            if (!at.parsed.sizes.empty())
                warn(at.line, "larger versions of " + image + ", which the table does not name: the setup ignores "
                                  "them; add the 100 % line \"" + std::to_string(at.parsed.id) + "<tab><file name>\"");
            continue;
        }
        // The 100 % picture's facts are looked up once per line and shared by all its versions.
        const ImageFacts unit = facts(entry->second.text);
        for (const LargerImage& size : at.parsed.sizes)
        {
            const std::string version = image + " at " + std::to_string(size.percent) + " %";
            const std::string name = ToUtf8(size.fileName);
            const auto placed = named.emplace(std::make_pair(at.parsed.id, size.percent), at.line);
            // A repeat is not checked further, since the setup takes the first.
            if (!placed.second)
            {
                warn(at.line, version + " is named twice (first on line " + std::to_string(placed.first->second) +
                                  "); the setup takes the first: remove one");
                continue;
            }
            const ImageFacts found = facts(size.fileName);
            if (!found.present)
                warn(at.line, version + " names " + name +
                                  ", which is not in Installer\\Graphic\\ (the default skin's larger versions come "
                                  "only with its own 100 % pictures): the setup draws that size from another version");
            else
                CheckVersion(version, size, found, unit, at.line, warn);
        }
    }
    return findings;
}

std::vector<Finding> CheckPackageImageSizes(const std::wstring& iconFile,
                                            const std::function<ImageFacts(const std::wstring& fileName)>& facts,
                                            const std::string& file, std::size_t line)
{
    std::vector<Finding> findings;
    const auto warn = [&](std::size_t at, const std::string& message) {
        findings.push_back(Finding{Severity::Warning, file, at, message});
    };
    // The package picture is the 100 % reference. PackageImageSizes gives the names to look for
    // beside it, only those present are checked, and every finding lands on the ICONFILE line.
    const ImageFacts unit = facts(iconFile);
    for (const LargerImage& size : PackageImageSizes(iconFile))
    {
        const ImageFacts found = facts(size.fileName);
        if (found.present)
            CheckVersion("ICONFILE=" + ToUtf8(iconFile) + " at " + std::to_string(size.percent) + " %", size, found,
                         unit, line, warn);
    }
    return findings;
}

std::vector<Finding> CheckCopiedLargerVersions(const std::vector<std::wstring>& names,
                                               const std::function<bool(const std::wstring& name)>& sameAsDefault,
                                               const std::string& folder)
{
    std::vector<Finding> findings;
    for (const std::wstring& name : names)
    {
        // UnitImageName maps a larger version's name to its 100 % picture's name. An empty result
        // means the name is no larger version, and ownUnit then stays false.
        const std::u16string unit16 = UnitImageName(std::u16string(name.begin(), name.end()));
        const std::wstring unit(unit16.begin(), unit16.end());
        // The 100 % picture must be in the same list, matched without regard to case.
        const bool ownUnit =
            !unit.empty() && std::any_of(names.begin(), names.end(), [&unit16](const std::wstring& other) {
                return EqualsIgnoreCase(std::u16string(other.begin(), other.end()), unit16);
            });
        // This warns only when the larger version matches the default skin byte for byte and its
        // 100 % picture does not. A fully copied default pair, or a pair that is entirely the
        // product's own, is no finding.
        if (ownUnit && sameAsDefault(name) && !sameAsDefault(unit))
            findings.push_back(Finding{Severity::Warning, folder + ToUtf8(name), 0,
                                       "is the default skin's larger version of " + ToUtf8(unit) +
                                           ", but that picture is your own: a scaled display would show the default "
                                           "one; draw " + ToUtf8(name) + " from your picture or delete it"});
    }
    return findings;
}
