/*
 * Names the skin images a setup cannot start without and turns an image's state into its start-up
 * failure text, naming the image by number and role and giving the Skin.icf or image file path
 * under the Graphic folder.
 */
#include "resources/RequiredImages.h"

namespace
{
const wchar_t kGraphicFolder[] = L"Installer\\Graphic\\";
} // namespace

namespace RequiredImages
{
const std::vector<Required>& List()
{
    static const std::vector<Required> required = {
        {729, L"the page background, which gives every page its size"},
    };
    return required;
}

std::wstring Problem(const Required& image, State state, const std::wstring& fileName,
                     const std::wstring& tableNotText)
{
    const std::wstring named = L"image " + std::to_wstring(image.id) + L", " + image.role;
    switch (state)
    {
    case State::NotInTable:
        // The reason the table is no text is appended only when there is one.
        return std::wstring(kGraphicFolder) + L"Skin.icf: no " + named +
               (tableNotText.empty() ? L"" : L"; the file is " + tableNotText);
    case State::FileMissing: return kGraphicFolder + fileName + L" (" + named + L"): missing";
    case State::NotDecodable: return kGraphicFolder + fileName + L" (" + named + L"): not a PNG the setup can read";
    case State::Usable: break;
    }
    return std::wstring();
}
} // namespace RequiredImages
