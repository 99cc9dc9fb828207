/*
 * Checks, from a table of cases, which default skin files DefaultSkinAdditions adds to a payload's
 * own skin files and whether SkinHasTable then finds a table. It also checks which 100 % picture
 * UnitImageName gives for the name of a larger version.
 */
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
    // Whether a Skin.icf, in any case, is expected in the payload or in the additions; every case
    // holds it true exactly then.
    bool hasTable;
};

const Names kSkin = {u"Skin.icf", u"back.png", u"button.png", u"DejaVuSans.ttf"};

// Additions keep the default skin's order and leave out what the payload already has, with names
// compared by their subfolder path and without regard to case. A 100 % picture of the payload's
// own also keeps the default's larger versions of it out, while a larger version of its own
// replaces only itself.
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
    {"its own 100 % picture keeps the default's larger versions of it out",
     {u"Back.png"}, {u"Skin.icf", u"back.png", u"back@150.png", u"back@200.png", u"button.png", u"button@150.png"},
     {u"Skin.icf", u"button.png", u"button@150.png"}, true},
    {"its own larger version alone replaces only that one", {u"back@150.png"},
     {u"Skin.icf", u"back.png", u"back@150.png", u"back@200.png"}, {u"Skin.icf", u"back.png", u"back@200.png"}, true},
    {"files below a subfolder compare by their path", {u"icons/a.png"}, {u"icons/A.png", u"icons/b.png", u"Skin.icf"},
     {u"icons/b.png", u"Skin.icf"}, true},
};
} // namespace

TEST(DefaultSkin, TheUnitPictureOfALargerVersion)
{
    // An empty expectation means the name is no larger version: the @ must be followed only by
    // digits up to the extension or the end, and must lie in the last path part.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"back@150.png", u"back.png"}, {u"icons/a@200.png", u"icons/a.png"}, {u"back@150", u"back"},
        {u"back.png", u""},             {u"mail@home.png", u""},             {u"back@.png", u""},
        {u"a@150/b.png", u""},          {u"back@150x.png", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnitImageName(c.first), c.second) << std::string(c.first.begin(), c.first.end());
}

TEST(DefaultSkin, AddsWhatThePayloadLacksAndNeedsATable)
{
    for (const MergeCase& c : kMergeCases)
    {
        SCOPED_TRACE(c.name);
        // SkinHasTable is given the computed additions rather than the expected ones, so a wrong
        // merge can show in both expectations.
        const Names additions = DefaultSkinAdditions(c.payload, c.defaults);
        EXPECT_EQ(additions, c.additions);
        EXPECT_EQ(SkinHasTable(c.payload, additions), c.hasTable);
    }
}
