// Checks of the larger versions the skin's image table names for display
// scales above 100 % (its "@" lines): each must be a PNG the setup reads, at
// the percent's share of its 100 % picture's size.
#pragma once

#include "resources/SkinSizeLines.h"
#include "tools/packer/checks/Finding.h"
#include "tools/packer/checks/NumberedFile.h"
#include "tools/packer/checks/SkinChecks.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SkinSizeLineAt
{
    std::size_t line = 0;
    SkinSizeLine::Parsed parsed;
};

// The table's size lines with the lines they stand on, read as the setup reads them.
std::vector<SkinSizeLineAt> ReadSkinSizeLines(const std::vector<std::uint8_t>& bytes, std::size_t maxLineLength);

// Every finding is a warning: a version the setup cannot use is drawn from
// another one. `table` holds the entries, `facts` tells about a file of the
// skin folder by its name, `file` names the table in findings.
std::vector<Finding> CheckSkinSizes(const std::vector<SkinSizeLineAt>& lines, const NumberedFile& table,
                                    const std::function<ImageFacts(const std::wstring& fileName)>& facts,
                                    const std::string& file);

// The larger versions found beside a package's picture (`iconFile`, the
// ICONFILE value on `line` of `file`): each that is there must be a PNG the
// setup reads at its percent of the picture's size. Absent ones are no
// finding; `facts` tells about a file of the package's Graphic\ folder.
std::vector<Finding> CheckPackageImageSizes(const std::wstring& iconFile,
                                            const std::function<ImageFacts(const std::wstring& fileName)>& facts,
                                            const std::string& file, std::size_t line);

// The larger versions in the product's skin folder (`names`, directly in
// it) that are the default skin's files although the 100 % picture beside
// them is the product's own, as when the default skin was copied in and an
// image replaced afterwards: on a scaled display the default picture would
// show. `sameAsDefault` tells whether a file of the folder is byte for byte
// the default skin's file of that name.
std::vector<Finding> CheckCopiedLargerVersions(const std::vector<std::wstring>& names,
                                               const std::function<bool(const std::wstring& name)>& sameAsDefault,
                                               const std::string& folder);

// A larger version's side against the 100 % side times `percent`: whether
// it lies within a pixel of it, rounded as the setup rounds.
bool LargerSideFits(int side, int unitSide, int percent);
