// The skin's images as a high-contrast theme wants them: the skin's colours
// and pictures give way to the theme's system colours over plain
// backgrounds, at the size the skin gave each image (the layout is measured
// from the images). Images that carry meaning (the buttons' icons, the
// warning sign, the step numbers, package icons) stay as they are;
// decoration goes.
#pragma once

#include "resources/PngDecoder.h"

#include <windows.h>

namespace HighContrastImages
{
enum class Role
{
    Meaning,    // kept as the skin draws it
    Background, // a plain area in the window colour
    Decoration, // left out: fully transparent
    Face,        // a button's face: the button colour inside a frame
    HotFace,     // under the mouse or pressed: a frame in the highlight colour
    FocusedFace, // with the focus: a thick frame in the highlight colour
    DisabledFace,
    RadioOff,   // a radio button's circle
    RadioOn,    // and with its dot
    Track,      // a bar's empty track, a field: a frame in the text colour
    Fill,       // a bar's done part, a thumb held: the highlight colour
    Thumb,      // a scroll bar's thumb at rest: the text colour
};

// The sign a face carries (its meaning, drawn by the skin into the face):
// kept in the button text colour (grey when disabled). Caption buttons
// carry a cross or a bar, scroll arrows an arrow, the drop-down field its
// arrow at the right end.
enum class Glyph
{
    None,
    Cross,
    Bar,
    ArrowUp,
    ArrowDown,
    DropDown,
};
Glyph GlyphOf(long id);

// What the image with this identifier is for.
Role RoleOf(long id);

// The system colours a theme gives (COLOR_WINDOW and the others).
struct Colours
{
    COLORREF window;
    COLORREF windowText;
    COLORREF buttonFace;
    COLORREF buttonText;
    COLORREF highlight;
    COLORREF grayText;
    bool operator==(const Colours& other) const
    {
        return window == other.window && windowText == other.windowText && buttonFace == other.buttonFace &&
               buttonText == other.buttonText && highlight == other.highlight && grayText == other.grayText;
    }
};
Colours SystemColours();

// The image a role draws at `width` by `height`. Meaning gives nothing (the
// skin's own image stays).
bool Draw(Role role, int width, int height, const Colours& colours, DecodedImage& drawn, Glyph glyph = Glyph::None);
} // namespace HighContrastImages
