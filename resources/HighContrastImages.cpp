#include "resources/HighContrastImages.h"

#include <algorithm>

namespace HighContrastImages
{
namespace
{
struct RoleRange
{
    long first;
    long last;
    Role role;
};

// The skin's image numbers by what they are for (see the skin's table).
constexpr RoleRange kRoles[] = {
    {729, 729, Role::Background},     // every page's background, caption band included
    {750, 752, Role::Background},     // the boxes' lower, middle and upper parts
    {900, 900, Role::Decoration},     // the operator's logo
    {701, 701, Role::Decoration},     // the application icon in the caption band
    {745, 745, Role::Face},           {746, 747, Role::HotFace},     {748, 749, Role::DisabledFace},
    {50000, 50000, Role::Face},       {50002, 50004, Role::HotFace}, // the caption buttons
    {50010, 50010, Role::Face},       {50012, 50014, Role::HotFace},
    {950, 950, Role::Face},           {952, 954, Role::HotFace},     {956, 956, Role::DisabledFace},
    {958, 962, Role::FocusedFace},    // the default big buttons
    {910, 910, Role::Face},           {912, 914, Role::HotFace},     {916, 916, Role::DisabledFace},
    {918, 922, Role::FocusedFace},    // the maintenance big buttons
    {705, 705, Role::Face},           {704, 704, Role::HotFace},     {706, 706, Role::HotFace},
    {703, 703, Role::DisabledFace},   {702, 702, Role::FocusedFace}, // the styled push buttons
    {710, 710, Role::Face},           {709, 709, Role::HotFace},     {711, 711, Role::HotFace},
    {708, 708, Role::DisabledFace},   {707, 707, Role::FocusedFace},
    {930, 937, Role::RadioOff},       {938, 945, Role::RadioOn},
    {737, 737, Role::Track},          {794, 794, Role::Fill},        {744, 744, Role::Fill},
    {795, 795, Role::Fill},           {742, 742, Role::Fill},        // the step indicator
    {730, 730, Role::Track},          {733, 734, Role::Track},       // the progress bar's track
    {731, 732, Role::Fill},           {735, 736, Role::Fill},        {788, 788, Role::Fill},
    {820, 820, Role::Fill},           // and its done part, paused or failed too
    {759, 759, Role::Track},          {763, 764, Role::Track},       // the scroll bar's track
    {776, 776, Role::Thumb},          {779, 779, Role::Thumb},       {782, 782, Role::Thumb},
    {785, 785, Role::Thumb},          // its thumb at rest (bottom, filling, middle, top)
    {774, 775, Role::Fill},           {777, 778, Role::Fill},        {780, 781, Role::Fill},
    {783, 784, Role::Fill},           // and dragged or under the mouse
    {970, 970, Role::Face},           {972, 974, Role::HotFace},     {976, 976, Role::Face},
    {978, 980, Role::HotFace},        {772, 773, Role::DisabledFace}, // its arrows
    {755, 755, Role::Track},          {753, 753, Role::HotFace},     {754, 754, Role::FocusedFace},
    {807, 807, Role::Track},          {805, 805, Role::HotFace},     {806, 806, Role::FocusedFace},
    {756, 756, Role::DisabledFace},   // the drop-down field, and mirrored
};

struct GlyphRange
{
    long first;
    long last;
    Glyph glyph;
};
constexpr GlyphRange kGlyphs[] = {
    {745, 748, Glyph::Cross},     {50010, 50014, Glyph::Cross},  {749, 749, Glyph::Bar},
    {50000, 50004, Glyph::Bar},   {970, 974, Glyph::ArrowDown},  {773, 773, Glyph::ArrowDown},
    {976, 980, Glyph::ArrowUp},   {772, 772, Glyph::ArrowUp},    {753, 756, Glyph::DropDown},
    {805, 807, Glyph::DropDown},
};

void Put(DecodedImage& image, int x, int y, COLORREF colour, std::uint8_t mask)
{
    // A skin's image may be smaller than the signs drawn into it.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return;
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 3;
    image.colour[at] = GetBValue(colour);
    image.colour[at + 1] = GetGValue(colour);
    image.colour[at + 2] = GetRValue(colour);
    image.mask[at] = image.mask[at + 1] = image.mask[at + 2] = mask;
}

constexpr std::uint8_t kOpaque = 0;
constexpr std::uint8_t kClear = 255;

// A sign a third of the shorter side, centred; a drop-down field's arrow
// stands in the square at its right end, where the field keeps clear of
// its text.
void DrawGlyph(DecodedImage& image, Glyph glyph, COLORREF colour)
{
    const int shortest = std::min(image.width, image.height);
    const int half = std::max(shortest / 6, 2);
    const int cx = glyph == Glyph::DropDown ? image.width - image.height / 2 : image.width / 2;
    const int cy = image.height / 2;
    for (int d = -half; d <= half; ++d)
        for (int thick = 0; thick < 2; ++thick)
        {
            if (glyph == Glyph::Cross)
            {
                Put(image, cx + d + thick, cy + d, colour, kOpaque);
                Put(image, cx + d + thick, cy - d, colour, kOpaque);
            }
            else if (glyph == Glyph::Bar)
                Put(image, cx + d, cy + half - thick, colour, kOpaque);
        }
    if (glyph != Glyph::ArrowUp && glyph != Glyph::ArrowDown && glyph != Glyph::DropDown)
        return;
    // A filled triangle, its point up or down, half as high as it is wide.
    for (int row = 0; row <= half; ++row)
    {
        const int y = glyph == Glyph::ArrowUp ? cy - half / 2 + row : cy + half / 2 - row;
        for (int x = cx - row; x <= cx + row; ++x)
            Put(image, x, y, colour, kOpaque);
    }
}
} // namespace

Role RoleOf(long id)
{
    for (const RoleRange& range : kRoles)
        if (id >= range.first && id <= range.last)
            return range.role;
    return Role::Meaning;
}

Glyph GlyphOf(long id)
{
    for (const GlyphRange& range : kGlyphs)
        if (id >= range.first && id <= range.last)
            return range.glyph;
    return Glyph::None;
}

Colours SystemColours()
{
    return Colours{::GetSysColor(COLOR_WINDOW),  ::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_BTNFACE),
                   ::GetSysColor(COLOR_BTNTEXT), ::GetSysColor(COLOR_HIGHLIGHT),  ::GetSysColor(COLOR_GRAYTEXT)};
}

bool Draw(Role role, int width, int height, const Colours& colours, DecodedImage& drawn, Glyph glyph)
{
    if (role == Role::Meaning || width <= 0 || height <= 0)
        return false;
    drawn.width = width;
    drawn.height = height;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    // Clear pixels carry the window colour too, for controls that copy an
    // image without its mask.
    drawn.colour.assign(bytes, 0);
    drawn.mask.assign(bytes, kClear);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Put(drawn, x, y, colours.window, kClear);
    const int shortest = std::min(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int edge = std::min(std::min(x, y), std::min(width - 1 - x, height - 1 - y));
            switch (role)
            {
            case Role::Background:
                Put(drawn, x, y, colours.window, kOpaque);
                break;
            case Role::Decoration:
                break;
            case Role::Face:
                Put(drawn, x, y, edge < 1 ? colours.buttonText : colours.buttonFace, kOpaque);
                break;
            case Role::HotFace:
                Put(drawn, x, y, edge < 1 ? colours.highlight : colours.buttonFace, kOpaque);
                break;
            case Role::FocusedFace:
                Put(drawn, x, y, edge < 3 ? colours.highlight : colours.buttonFace, kOpaque);
                break;
            case Role::DisabledFace:
                Put(drawn, x, y, edge < 1 ? colours.grayText : colours.buttonFace, kOpaque);
                break;
            case Role::RadioOff:
            case Role::RadioOn:
            {
                // A circle of the shorter side at the left, and its dot.
                const double radius = shortest / 2.0 - 1.5;
                const double dx = x + 0.5 - shortest / 2.0;
                const double dy = y + 0.5 - height / 2.0;
                const double distance = dx * dx + dy * dy;
                if (distance <= (radius + 0.75) * (radius + 0.75) && distance >= (radius - 0.75) * (radius - 0.75))
                    Put(drawn, x, y, colours.windowText, kOpaque);
                else if (role == Role::RadioOn && distance <= (radius / 2) * (radius / 2))
                    Put(drawn, x, y, colours.windowText, kOpaque);
                break;
            }
            case Role::Track:
                Put(drawn, x, y, edge < 1 ? colours.windowText : colours.window, kOpaque);
                break;
            case Role::Thumb:
                Put(drawn, x, y, colours.windowText, kOpaque);
                break;
            case Role::Fill:
                Put(drawn, x, y, colours.highlight, kOpaque);
                break;
            case Role::Meaning:
                break;
            }
        }
    DrawGlyph(drawn, glyph, role == Role::DisabledFace ? colours.grayText : colours.buttonText);
    return true;
}
} // namespace HighContrastImages
