/*
 * Keeps the process's font choice and builds LOGFONTW descriptions. Each is either the stock GUI
 * font's description with a new height and underline, or an otherwise zeroed description naming
 * the skin face.
 */
#include "resources/Fonts.h"

#include <cwchar>

FontState& ProcessFonts()
{
    // Constructed on first call; every caller gets, and may change, the same instance.
    static FontState state;
    return state;
}

bool LanguageNeedsSystemFont(LANGID language)
{
    switch (language)
    {
    case 1025: // Arabic
    case 1028: // Chinese (Taiwan)
    case 1037: // Hebrew
    case 1054: // Thai
    case 1066: // Vietnamese
    case 2052: // Chinese (PRC)
    case 3076: // Chinese (Hong Kong)
        return true;
    default:
        return false;
    }
}

LOGFONTW FontDescription(bool useSystemFont, const std::wstring& skinFace, LONG height, bool underline)
{
    // Zeroed, so the skin face copied below, at most 31 characters, always keeps a terminating
    // zero, and the fields not set here stay zero.
    LOGFONTW font{};
    if (useSystemFont)
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    else
        std::wcsncpy(font.lfFaceName, skinFace.c_str(), LF_FACESIZE - 1);
    font.lfHeight = height;
    font.lfUnderline = underline ? TRUE : FALSE;
    return font;
}

SharedFonts BuildSharedFonts(bool useSystemFont, const std::wstring& skinFace)
{
    SharedFonts fonts;
    fonts.normal = FontDescription(useSystemFont, skinFace, 15);
    // The underlined system font needs one pixel more to keep its underline.
    fonts.link = FontDescription(useSystemFont, skinFace, useSystemFont ? 16 : 15, true);
    fonts.large = FontDescription(useSystemFont, skinFace, 19);
    fonts.medium = FontDescription(useSystemFont, skinFace, 17);
    fonts.small = FontDescription(useSystemFont, skinFace, 14);
    return fonts;
}
