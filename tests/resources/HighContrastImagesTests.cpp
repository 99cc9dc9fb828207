// The skin's images redrawn for a high-contrast theme: what each image is
// for, and what it becomes.
#include "resources/HighContrastImages.h"

#include <gtest/gtest.h>

using HighContrastImages::Role;

namespace
{
// Six distinct colours, two near black and two near white, so each pixel check below can tell
// which theme colour was drawn.
const HighContrastImages::Colours kTheme{RGB(0, 0, 0),       RGB(255, 255, 255), RGB(10, 10, 10),
                                         RGB(250, 250, 250), RGB(26, 235, 255),  RGB(63, 242, 63)};

// Reads a pixel of the colour plane, three bytes per pixel stored blue, green, red, and turns it
// back into a COLORREF.
COLORREF At(const DecodedImage& image, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
    return RGB(image.colour[at + 2], image.colour[at + 1], image.colour[at]);
}

// The mask plane has the same layout; a zero first byte marks the pixel as drawn, anything else as
// see-through.
bool Opaque(const DecodedImage& image, int x, int y)
{
    return image.mask[(static_cast<size_t>(y) * image.width + x) * 3] == 0;
}
} // namespace

// Each pair is an image number and the role RoleOf must give it; the streamed number names a
// failing case. Below, GlyphOf gives the sign drawn over a face, or None.
TEST(HighContrastImages, EachImageIsKnownByWhatItIsFor)
{
    const std::pair<long, Role> cases[] = {
        {729, Role::Background},   {751, Role::Background},  {900, Role::Decoration}, {701, Role::Decoration},
        {950, Role::Face},         {958, Role::FocusedFace}, {956, Role::DisabledFace}, {50000, Role::Face},
        {930, Role::RadioOff},     {938, Role::RadioOn},     {724, Role::Meaning},    {728, Role::Meaning},
        {818, Role::Meaning},      {718, Role::Meaning},     {12345, Role::Meaning},
        {737, Role::Track},        {744, Role::Fill},
        {730, Role::Track},        {731, Role::Fill},        {788, Role::Fill},       {736, Role::Fill},
        {759, Role::Track},        {785, Role::Thumb},       {776, Role::Thumb},      {783, Role::Fill},
        {970, Role::Face},         {980, Role::HotFace},     {773, Role::DisabledFace},
        {755, Role::Track},        {753, Role::HotFace},     {754, Role::FocusedFace}, {756, Role::DisabledFace},
        {757, Role::Meaning},      {952, Role::HotFace},     {960, Role::FocusedFace}, {746, Role::HotFace},
        {711, Role::HotFace},      {707, Role::FocusedFace},
    };
    for (const auto& [id, role] : cases)
        EXPECT_EQ(HighContrastImages::RoleOf(id), role) << "image " << id;
    using HighContrastImages::Glyph;
    EXPECT_EQ(HighContrastImages::GlyphOf(745), Glyph::Cross) << "a page's close button";
    EXPECT_EQ(HighContrastImages::GlyphOf(50012), Glyph::Cross) << "a box's close button, pressed";
    EXPECT_EQ(HighContrastImages::GlyphOf(50004), Glyph::Bar) << "the minimise button";
    EXPECT_EQ(HighContrastImages::GlyphOf(950), Glyph::None) << "a big button's icon is an image of its own";
    EXPECT_EQ(HighContrastImages::GlyphOf(978), Glyph::ArrowUp) << "the scroll bar's up arrow, under the mouse";
    EXPECT_EQ(HighContrastImages::GlyphOf(773), Glyph::ArrowDown) << "its down arrow, disabled";
    EXPECT_EQ(HighContrastImages::GlyphOf(807), Glyph::DropDown) << "the mirrored drop-down field";
}

// Draw fills the output at the requested size and returns false when a role keeps the skin's
// drawing or the size is empty. A frame's thickness is probed by the pixels at x 0 and x 2 of row
// 25.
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
    // x 2 still being highlight shows the focus frame is at least three pixels thick.
    EXPECT_EQ(At(drawn, 2, 25), kTheme.highlight) << "focus: a thick frame in the highlight colour";
    EXPECT_EQ(At(drawn, 25, 25), kTheme.buttonFace);
    ASSERT_TRUE(HighContrastImages::Draw(Role::HotFace, 50, 50, kTheme, drawn));
    EXPECT_EQ(At(drawn, 0, 25), kTheme.highlight) << "under the mouse: a thin frame in the highlight colour";
    EXPECT_EQ(At(drawn, 2, 25), kTheme.buttonFace) << "thinner than the focus's";
    ASSERT_TRUE(HighContrastImages::Draw(Role::DisabledFace, 50, 50, kTheme, drawn));
    EXPECT_EQ(At(drawn, 0, 25), kTheme.grayText);

    ASSERT_TRUE(HighContrastImages::Draw(Role::Decoration, 160, 40, kTheme, drawn));
    // A decoration becomes fully transparent, here checked at its centre.
    EXPECT_FALSE(Opaque(drawn, 80, 20)) << "decoration goes";

    ASSERT_TRUE(HighContrastImages::Draw(Role::RadioOn, 24, 20, kTheme, drawn));
    EXPECT_TRUE(Opaque(drawn, 10, 10)) << "the dot";
    EXPECT_EQ(At(drawn, 10, 10), kTheme.windowText);
    ASSERT_TRUE(HighContrastImages::Draw(Role::RadioOff, 24, 20, kTheme, drawn));
    EXPECT_FALSE(Opaque(drawn, 10, 10)) << "no dot";
    // On a 24 by 20 image the circle's top reaches row 1 while x 22 lies outside it, so the circle
    // fits the 20-pixel height, not the width.
    EXPECT_TRUE(Opaque(drawn, 10, 1)) << "the circle";
    EXPECT_FALSE(Opaque(drawn, 22, 10)) << "right of the circle stays clear";

    // A glyph passed to Draw is painted over the face; the cross passes through the centre of a 52
    // by 33 button.
    ASSERT_TRUE(HighContrastImages::Draw(Role::Face, 52, 33, kTheme, drawn, HighContrastImages::Glyph::Cross));
    EXPECT_EQ(At(drawn, 26, 16), kTheme.buttonText) << "the close button keeps its cross";
    // A track is edged in the window text colour with the window colour inside.
    ASSERT_TRUE(HighContrastImages::Draw(Role::Track, 160, 12, kTheme, drawn));
    EXPECT_EQ(At(drawn, 0, 6), kTheme.windowText);
    EXPECT_EQ(At(drawn, 80, 6), kTheme.window);

    ASSERT_TRUE(HighContrastImages::Draw(Role::Thumb, 12, 8, kTheme, drawn));
    EXPECT_EQ(At(drawn, 6, 4), kTheme.windowText);

    // Meaning images keep the skin's pixels, so Draw declines; a zero width declines too.
    EXPECT_FALSE(HighContrastImages::Draw(Role::Meaning, 24, 24, kTheme, drawn)) << "meaning stays as drawn";
    EXPECT_FALSE(HighContrastImages::Draw(Role::Background, 0, 24, kTheme, drawn));
}

// Arrows are checked on rows 10 and 14 of a 24-pixel face: the up arrow has its point at x 12 on
// row 10 and its base across x 10 on row 14, and the down arrow swaps the two rows.
TEST(HighContrastImages, ArrowsPointWhereTheSkinsDid)
{
    using HighContrastImages::Glyph;
    DecodedImage drawn;
    // A 24-pixel square: the triangle's point one row, its base seven pixels wide.
    ASSERT_TRUE(HighContrastImages::Draw(Role::Face, 24, 24, kTheme, drawn, Glyph::ArrowUp));
    EXPECT_EQ(At(drawn, 12, 10), kTheme.buttonText) << "the point";
    EXPECT_EQ(At(drawn, 10, 10), kTheme.buttonFace) << "beside the point";
    EXPECT_EQ(At(drawn, 10, 14), kTheme.buttonText) << "the base";
    ASSERT_TRUE(HighContrastImages::Draw(Role::Face, 24, 24, kTheme, drawn, Glyph::ArrowDown));
    EXPECT_EQ(At(drawn, 10, 14), kTheme.buttonFace) << "beside the point, now below";
    EXPECT_EQ(At(drawn, 10, 10), kTheme.buttonText) << "the base, now above";
    ASSERT_TRUE(HighContrastImages::Draw(Role::DisabledFace, 24, 24, kTheme, drawn, Glyph::ArrowDown));
    // A disabled face draws its glyph in the grey text colour.
    EXPECT_EQ(At(drawn, 12, 14), kTheme.grayText) << "a disabled arrow is grey";

    // On a 150 by 30 track the drop-down arrow sits near the right end, while the middle stays in
    // the window colour for the field's text.
    ASSERT_TRUE(HighContrastImages::Draw(Role::Track, 150, 30, kTheme, drawn, Glyph::DropDown));
    EXPECT_EQ(At(drawn, 135, 17), kTheme.buttonText) << "the field's arrow at its right end";
    EXPECT_EQ(At(drawn, 75, 15), kTheme.window) << "the text's place stays plain";

    // A 3 by 2 face is still drawn: 3 x 2 pixels of 3 bytes, 18 in all, so the cross is clipped to
    // the image.
    ASSERT_TRUE(HighContrastImages::Draw(Role::Face, 3, 2, kTheme, drawn, Glyph::Cross)) << "signs stay inside";
    EXPECT_EQ(drawn.colour.size(), 3u * 2u * 3u);
}
