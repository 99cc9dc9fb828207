/*
 * Decides which files of the default skin a payload's skin needs added, comparing names with
 * ASCII-only case folding. DefaultSkinAdditions walks the default skin in order and uses
 * UnitImageName so that a payload's 100 % picture keeps out the default's scaled versions of it;
 * SkinHasTable then checks the combined set for the image table.
 */
#include "tools/packer/DefaultSkin.h"

#include <algorithm>

namespace
{
bool Contains(const std::vector<std::u16string>& names, const std::u16string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::u16string& known) { return EqualsIgnoreCase(known, name); });
}
} // namespace

bool EqualsIgnoreCase(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               // Only A to Z are folded; other letters, such as accented ones, must match exactly.
               auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

std::u16string UnitImageName(const std::u16string& name)
{
    const std::size_t at = name.rfind(u'@');
    // A '/' after the last '@' means the '@' is part of a folder name, not a scale suffix.
    if (at == std::u16string::npos || name.find(u'/', at) != std::u16string::npos)
        return std::u16string();
    std::size_t end = at + 1;
    while (end < name.size() && name[end] >= u'0' && name[end] <= u'9')
        ++end;
    if (end == at + 1 || (end < name.size() && name[end] != u'.'))
        return std::u16string();
    return name.substr(0, at) + name.substr(end);
}

std::vector<std::u16string> DefaultSkinAdditions(const std::vector<std::u16string>& payloadSkin,
                                                 const std::vector<std::u16string>& defaultSkin)
{
    std::vector<std::u16string> additions;
    for (const std::u16string& name : defaultSkin)
    {
        const std::u16string unit = UnitImageName(name);
        if (!Contains(payloadSkin, name) && !Contains(additions, name) && (unit.empty() || !Contains(payloadSkin, unit)))
            additions.push_back(name);
    }
    return additions;
}

bool SkinHasTable(const std::vector<std::u16string>& payloadSkin, const std::vector<std::u16string>& additions)
{
    return Contains(payloadSkin, kSkinTableName) || Contains(additions, kSkinTableName);
}
