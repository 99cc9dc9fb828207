/*
 * Reads the image table's "@" size lines into lists of larger versions per image number, names a
 * package image's larger versions, and orders versions for a DPI. ReadSkinSizes hands each line
 * from CIcfLineReader to SkinSizeLine::Parse and files the good fields through AddLargerImage,
 * which keeps each list sorted by percent and drops a repeated percent, so the earliest line wins.
 * LargerImagesByPreference and PackageImageSizes both work on or produce such sorted lists.
 */
#include "resources/SkinSizeLines.h"

#include "config/IcfLineReader.h"

#include <algorithm>
#include <climits>

namespace
{
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring Trimmed(const std::wstring& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// "150%=name.png" into its percent and name; false for anything else.
bool ParseField(const std::wstring& field, LargerImage& size)
{
    std::size_t at = 0;
    long percent = 0;
    // Digits stop being taken once the value passes kMaxPercent, so a long run cannot overflow:
    // "99999%=a.png" stops at 9999 and then fails the "%=" check.
    while (at < field.size() && field[at] >= L'0' && field[at] <= L'9' && percent <= SkinSizeLine::kMaxPercent)
        percent = percent * 10 + (field[at++] - L'0');
    // A field needs at least one digit, then "%=", and a percent from 101 to kMaxPercent:
    // "150%=a.png" gives 150 and "a.png", while "100%=a.png" is rejected.
    if (at == 0 || field.compare(at, 2, L"%=") != 0 || percent <= 100 || percent > SkinSizeLine::kMaxPercent)
        return false;
    size.percent = static_cast<int>(percent);
    size.fileName = Trimmed(field.substr(at + 2));
    // A field with nothing but blanks after "%=" counts as malformed.
    return !size.fileName.empty();
}
} // namespace

namespace SkinSizeLine
{
bool Parse(const std::wstring& line, Parsed& parsed)
{
    parsed = Parsed();
    // Anything else is an entry or a comment, and the caller leaves it to the entry parser.
    if (line.size() < 2 || line[0] != L'@' || line[1] < L'0' || line[1] > L'9')
        return false;
    std::size_t at = 1;
    long long number = 0;
    while (at < line.size() && line[at] >= L'0' && line[at] <= L'9')
        number = std::min<long long>(number * 10 + (line[at++] - L'0'), LONG_MAX);
    parsed.id = static_cast<long>(number);
    // Tabs end the fields: a file name can hold blanks but never a tab.
    std::wstring rest = line.substr(at);
    std::size_t start = 0;
    // Using <= lets the text after the last tab be read as a field. When no tab is left, tab
    // equals the size, start passes it, and the loop ends. An empty rest yields one empty field,
    // which is skipped.
    while (start <= rest.size())
    {
        std::size_t tab = rest.find(L'\t', start);
        if (tab == std::wstring::npos)
            tab = rest.size();
        const std::wstring field = Trimmed(rest.substr(start, tab - start));
        LargerImage size;
        if (!field.empty())
        {
            if (ParseField(field, size))
                parsed.sizes.push_back(size);
            else
                parsed.malformed.push_back(field);
        }
        start = tab + 1;
    }
    // The line counts as a size line even when none of its fields is usable.
    return true;
}
} // namespace SkinSizeLine

std::vector<LargerImage> LargerImagesByPreference(const std::vector<LargerImage>& sizes, int dpi)
{
    // percent / 100 >= dpi / 96, in whole numbers, as the image chooses.
    const auto reaches = [dpi](const LargerImage& size) {
        // Whole numbers only, with no division: at 144 DPI, 150 % reaches (14400 >= 14400). At 240
        // DPI neither 150 nor 200 reaches, so the order becomes 200, then 150.
        return static_cast<long long>(size.percent) * 96 >= static_cast<long long>(dpi) * 100;
    };
    std::vector<LargerImage> order;
    for (const LargerImage& size : sizes)
        if (reaches(size))
            order.push_back(size);
    // Walking backwards over the sorted list puts the versions below the scale largest first.
    for (auto size = sizes.rbegin(); size != sizes.rend(); ++size)
        if (!reaches(*size))
            order.push_back(*size);
    return order;
}

bool AddLargerImage(std::vector<LargerImage>& sizes, const LargerImage& size)
{
    // Relies on `sizes` already being sorted by percent, which this function keeps true.
    const auto place = std::lower_bound(sizes.begin(), sizes.end(), size.percent,
                                        [](const LargerImage& known, int percent) { return known.percent < percent; });
    if (place != sizes.end() && place->percent == size.percent)
        return false;
    sizes.insert(place, size);
    return true;
}

std::map<long, std::vector<LargerImage>> ReadSkinSizes(const std::uint8_t* data, std::size_t size,
                                                       std::size_t maxLineLength)
{
    std::map<long, std::vector<LargerImage>> sizes;
    CIcfLineReader reader(data, size, maxLineLength);
    std::wstring line;
    SkinSizeLine::Parsed parsed;
    while (reader.ReadLine(line))
    {
        if (!SkinSizeLine::Parse(line, parsed))
            continue;
        for (const LargerImage& larger : parsed.sizes)
            AddLargerImage(sizes[parsed.id], larger);
    }
    return sizes;
}

std::wstring LargerImageName(const std::wstring& fileName, int percent)
{
    // Before the extension of the name itself, not a dot in a folder's name.
    const std::size_t slash = fileName.find_last_of(L"\\/");
    const std::size_t dot = fileName.rfind(L'.');
    const bool extension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
    const std::size_t at = extension ? dot : fileName.size();
    return fileName.substr(0, at) + L"@" + std::to_wstring(percent) + fileName.substr(at);
}

std::vector<LargerImage> PackageImageSizes(const std::wstring& fileName)
{
    std::vector<LargerImage> sizes;
    // kPackageImagePercents is ascending, so the result is sorted as LargerImagesByPreference
    // expects.
    for (int percent : kPackageImagePercents)
        sizes.push_back(LargerImage{percent, LargerImageName(fileName, percent)});
    return sizes;
}
