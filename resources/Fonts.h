// Fonts: the skin's own font face, the choice between it and the system's
// default GUI font by language, and the font descriptions windows share.
#pragma once

#include "base/Platform.h"

#include <string>

// The skin's font when the configuration names none.
constexpr wchar_t kDefaultFontFace[] = L"Varda Sans SemiBold";
constexpr wchar_t kDefaultFontFile[] = L"VDSNS.TTF";

// Process-wide font state read by every window.
struct FontState
{
    std::wstring skinFace;   // the last face that loaded (at most 31 characters)
    bool useSystemFont = true;
};
FontState& ProcessFonts();

// Languages whose scripts the skin font does not cover: they always use the
// system font.
bool LanguageNeedsSystemFont(LANGID language);

// The five descriptions the licence page's controls share.
struct SharedFonts
{
    LOGFONTW normal;
    LOGFONTW link;
    LOGFONTW large;
    LOGFONTW medium;
    LOGFONTW small;
};
SharedFonts BuildSharedFonts(bool useSystemFont, const std::wstring& skinFace);

// A description of the chosen face at a pixel height: the system font's
// description with the height, or the skin face with the height.
LOGFONTW FontDescription(bool useSystemFont, const std::wstring& skinFace, LONG height, bool underline = false);
