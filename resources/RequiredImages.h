// The skin images the wizard cannot do without, and how a missing one is
// named at start-up. A setup refuses to start rather than show pages it
// cannot lay out (the pages take their size from the page background).
#pragma once

#include <string>
#include <vector>

namespace RequiredImages
{
struct Required
{
    long id;
    const wchar_t* role; // "the page background, which gives every page its size"
};
const std::vector<Required>& List();

// What became of one image of the table.
enum class State
{
    NotInTable,   // no line of Skin.icf names the number
    FileMissing,  // the file it names is neither in the payload nor beside the setup
    NotDecodable, // the file is there but is no PNG the setup reads
    Usable,
};

// The start-up failure for a required image, "" when it is usable:
//   "Installer\Graphic\Skin.icf: no image 729, the page background, ..."
//   "Installer\Graphic\bg.png (image 729, the page background, ...): missing".
// `tableNotText` is TextFileDecoder::WhyNotText of Skin.icf: for a table
// that names nothing because it is no text at all.
std::wstring Problem(const Required& image, State state, const std::wstring& fileName,
                     const std::wstring& tableNotText);
} // namespace RequiredImages
