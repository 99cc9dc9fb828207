#include "tools/packer/DefaultSkin.h"

#include <gtest/gtest.h>

namespace
{
using Names = std::vector<std::u16string>;

struct MergeCase
{
    const char* name;
    Names payload;
    Names defaults;
    Names additions;
    bool hasTable;
};

const Names kSkin = {u"Skin.icf", u"back.png", u"button.png", u"DejaVuSans.ttf"};

const MergeCase kMergeCases[] = {
    {"no skin of its own: all of the default", {}, kSkin, kSkin, true},
    {"a whole skin of its own: nothing added", kSkin, kSkin, {}, true},
    {"some images replaced: the rest added", {u"back.png"}, kSkin, {u"Skin.icf", u"button.png", u"DejaVuSans.ttf"}, true},
    {"names compare without regard to case", {u"SKIN.ICF", u"Back.PNG"}, kSkin, {u"button.png", u"DejaVuSans.ttf"}, true},
    {"its own table with the default images", {u"skin.icf"}, kSkin, {u"back.png", u"button.png", u"DejaVuSans.ttf"}, true},
    {"extra files of its own stay and add nothing", {u"logo.png"}, {u"Skin.icf"}, {u"Skin.icf"}, true},
    {"no default skin, no table", {u"back.png"}, {}, {}, false},
    {"no default skin, a table of its own", {u"Skin.icf", u"back.png"}, {}, {}, true},
    {"a default skin without a table", {}, {u"back.png"}, {u"back.png"}, false},
    {"files below a subfolder compare by their path", {u"icons/a.png"}, {u"icons/A.png", u"icons/b.png", u"Skin.icf"},
     {u"icons/b.png", u"Skin.icf"}, true},
};
} // namespace

TEST(DefaultSkin, AddsWhatThePayloadLacksAndNeedsATable)
{
    for (const MergeCase& c : kMergeCases)
    {
        SCOPED_TRACE(c.name);
        const Names additions = DefaultSkinAdditions(c.payload, c.defaults);
        EXPECT_EQ(additions, c.additions);
        EXPECT_EQ(SkinHasTable(c.payload, additions), c.hasTable);
    }
}
