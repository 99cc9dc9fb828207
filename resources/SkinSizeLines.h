// Larger versions of the skin's images for display scales above 100 %, named
// in the image table on lines of their own:
//
//     729	mainwindow_background.png
//     @729	150%=mainwindow_background@150.png	200%=mainwindow_background@200.png
//
// "@", the image number, blanks or tabs, then tab-separated fields of a
// percent above 100, "%=", and a file name in Installer\Graphic\. A line that
// does not start with a digit is a comment to the entry parser, so a setup
// that knows nothing of larger versions reads such a table as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct LargerImage
{
    int percent = 0;
    std::wstring fileName;
};

namespace SkinSizeLine
{
constexpr int kMaxPercent = 1000;

struct Parsed
{
    long id = 0;
    std::vector<LargerImage> sizes;
    // The fields that are not "<percent>%=<file name>" with a percent above
    // 100 and at most kMaxPercent, as written.
    std::vector<std::wstring> malformed;
};

// False for a line that is no size line (it does not start with "@" and a
// digit); such a line is an entry or a comment.
bool Parse(const std::wstring& line, Parsed& parsed);
} // namespace SkinSizeLine

// The larger versions a table names, by image number, ordered by percent; of
// two names for the same number and percent the first line's wins.
std::map<long, std::vector<LargerImage>> ReadSkinSizes(const std::uint8_t* data, std::size_t size,
                                                       std::size_t maxLineLength);

// A package image's larger versions, looked for beside it: "icon.png" at
// 150 % is "icon@150.png", at 200 % "icon@200.png".
constexpr int kPackageImagePercents[] = {150, 200};
std::wstring LargerImageName(const std::wstring& fileName, int percent);
std::vector<LargerImage> PackageImageSizes(const std::wstring& fileName);

// The versions of `sizes` (ordered by percent) in the order a display of
// `dpi` takes them: those at or above its scale from the smallest up, then
// those below it from the largest down.
std::vector<LargerImage> LargerImagesByPreference(const std::vector<LargerImage>& sizes, int dpi);

// Adds `size` unless the list holds its percent already; keeps the list
// ordered by percent. False when it was not added.
bool AddLargerImage(std::vector<LargerImage>& sizes, const LargerImage& size);
