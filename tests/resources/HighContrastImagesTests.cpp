// The skin's images redrawn for a high-contrast theme: what each image is
// for, and what it becomes.
#include "resources/HighContrastImages.h"

#include <gtest/gtest.h>

using HighContrastImages::Role;

namespace
{
const HighContrastImages::Colours kTheme{RGB(0, 0, 0),       RGB(255, 255, 255), RGB(10, 10, 10),
                                         RGB(250, 250, 250), RGB(26, 235, 255),  RGB(63, 242, 63)};

COLORREF At(const DecodedImage& image, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
    return RGB(image.colour[at + 2], image.colour[at + 1], image.colour[at]);
}

bool Opaque(const DecodedImage& image, int x, int y)
{
    return image.mask[(static_cast<size_t>(y) * image.width + x) * 3] == 0;
}
} // namespace

TEST(HighContrastImages, EachImageIsKnownByWhatItIsFor)
{
    const std::pair<long, Role> cases[] = {
        {729, Role::Background},   {751, Role::Background},  {900, Role::Decoration}, {701, Role::Decoration},
        {950, Role::Face},         {958, Role::FocusedFace}, {956, Role::DisabledFace}, {50000, Role::Face},
        {930, Role::RadioOff},     {938, Role::RadioOn},     {724, Role::Meaning},    {728, Role::Meaning},
        {818, Role::Meaning},      {718, Role::Meaning},     {12345, Role::Meaning},
        {737, Role::Track},        {744, Role::Fill},
    };
    for (const auto& [id, role] : cases)
        EXPECT_EQ(HighContrastImages::RoleOf(id), role) << "image " << id;
    using HighContrastImages::Glyph;
    EXPECT_EQ(HighContrastImages::GlyphOf(745), Glyph::Cross) << "a page's close button";
    EXPECT_EQ(HighContrastImages::GlyphOf(50012), Glyph::Cross) << "a box's close button, pressed";
    EXPECT_EQ(HighContrastImages::GlyphOf(50004), Glyph::Bar) << "the minimise button";
    EXPECT_EQ(HighContrastImages::GlyphOf(950), Glyph::None) << "a big button's icon is an image of its own";
}

TEST(HighContrastImages, RolesDrawInTheThemesColoursAtTheSkinsSize)
{
    DecodedImage drawn;
    ASSERT_TRUE(HighContrastImages::Draw(Role::Background, 30, 20, kTheme, drawn));
    EXPECT_EQ(drawn.width, 30);
    EXPECT_EQ(drawn.height, 20);
    EXPECT_EQ(At(drawn, 0, 0), kTheme.window);
    EXPECT_EQ(At(drawn, 29, 19), kTheme.window);
    EXPECT_TRUE(Opaque(drawn, 15, 10));

    ASSERT_TRUE(HighContrastImages::Draw(Role::Face, 50, 50, kTheme, drawn));
    EXPECT_EQ(At(drawn, 0, 25), kTheme.buttonText) << "a frame in the button text colour";
    EXPECT_EQ(At(drawn, 25, 25), kTheme.buttonFace);
    ASSERT_TRUE(HighContrastImages::Draw(Role::FocusedFace, 50, 50, kTheme, drawn));
    EXPECT_EQ(At(drawn, 2, 25), kTheme.highlight) << "focus: a thick frame in the highlight colour";
    EXPECT_EQ(At(drawn, 25, 25), kTheme.buttonFace);
    ASSERT_TRUE(HighContrastImages::Draw(Role::DisabledFace, 50, 50, kTheme, drawn));
    EXPECT_EQ(At(drawn, 0, 25), kTheme.grayText);

    ASSERT_TRUE(HighContrastImages::Draw(Role::Decoration, 160, 40, kTheme, drawn));
    EXPECT_FALSE(Opaque(drawn, 80, 20)) << "decoration goes";

    ASSERT_TRUE(HighContrastImages::Draw(Role::RadioOn, 24, 20, kTheme, drawn));
    EXPECT_TRUE(Opaque(drawn, 10, 10)) << "the dot";
    EXPECT_EQ(At(drawn, 10, 10), kTheme.windowText);
    ASSERT_TRUE(HighContrastImages::Draw(Role::RadioOff, 24, 20, kTheme, drawn));
    EXPECT_FALSE(Opaque(drawn, 10, 10)) << "no dot";
    EXPECT_TRUE(Opaque(drawn, 10, 1)) << "the circle";
    EXPECT_FALSE(Opaque(drawn, 22, 10)) << "right of the circle stays clear";

    ASSERT_TRUE(HighContrastImages::Draw(Role::Face, 52, 33, kTheme, drawn, HighContrastImages::Glyph::Cross));
    EXPECT_EQ(At(drawn, 26, 16), kTheme.buttonText) << "the close button keeps its cross";
    ASSERT_TRUE(HighContrastImages::Draw(Role::Track, 160, 12, kTheme, drawn));
    EXPECT_EQ(At(drawn, 0, 6), kTheme.windowText);
    EXPECT_EQ(At(drawn, 80, 6), kTheme.window);

    EXPECT_FALSE(HighContrastImages::Draw(Role::Meaning, 24, 24, kTheme, drawn)) << "meaning stays as drawn";
    EXPECT_FALSE(HighContrastImages::Draw(Role::Background, 0, 24, kTheme, drawn));
}
