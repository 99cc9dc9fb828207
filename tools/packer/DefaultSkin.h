// The default skin beside the packer: which of its files a payload's own
// skin (Installer\Graphic\) lacks, so that a product only brings the images
// it changes.
#pragma once

#include <string>
#include <vector>

// The skin's image table: without it the setup has no images at all.
constexpr char16_t kSkinTableName[] = u"Skin.icf";

// The files of `defaultSkin` that `payloadSkin` lacks, compared by name
// without regard to case, in the order of `defaultSkin`. Names are paths
// relative to the skin folder, "/"-separated. A payload's own file always
// wins over the default one of the same name, and a payload's own 100 %
// picture keeps the default skin's larger versions of it out: they would
// show the default picture on a scaled display.
std::vector<std::u16string> DefaultSkinAdditions(const std::vector<std::u16string>& payloadSkin,
                                                 const std::vector<std::u16string>& defaultSkin);

// True when the skin the setup gets (the payload's files and the additions)
// has its image table.
bool SkinHasTable(const std::vector<std::u16string>& payloadSkin, const std::vector<std::u16string>& additions);

// For a larger version ("name@150.png"), its 100 % picture's name
// ("name.png"); "" for any other name.
std::u16string UnitImageName(const std::u16string& name);

bool EqualsIgnoreCase(const std::u16string& a, const std::u16string& b);
