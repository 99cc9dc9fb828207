/*
 * Finds the known name nearest to an unknown one: NearestName measures each candidate with
 * EditDistance, an optimal string alignment distance, and keeps the closest one that is within the
 * slip limit.
 */
#include "tools/packer/checks/NearestName.h"

#include <algorithm>

std::size_t EditDistance(const std::wstring& a, const std::wstring& b)
{
    // Optimal string alignment over a full table: names are short.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // d[i][j] is the distance between the first i letters of a and the first j letters of b; the
    // first row and column cost one edit per letter.
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
    {
        for (std::size_t j = 1; j <= b.size(); ++j)
        {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of two neighbours costs one edit: "ROY" against "ORY" gives 1 instead of 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

std::wstring NearestName(const std::wstring& name, const std::vector<std::wstring>& known)
{
    std::wstring nearest;
    // best starts one above the allowed limit and only smaller distances replace it. A 16-letter
    // name accepts up to 5 edits and a 2-letter name accepts 1. On a tie, the earlier candidate in
    // `known` stays.
    std::size_t best = std::max<std::size_t>(1, name.size() / 3) + 1;
    for (const std::wstring& candidate : known)
    {
        const std::size_t distance = EditDistance(name, candidate);
        if (distance < best)
        {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}
