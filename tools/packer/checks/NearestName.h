// The known name an author most likely meant by a name nobody knows: the one
// fewest single-letter edits away (a swap of two neighbours counts as one),
// so that "PACKAGEDIRECTROY" finds PACKAGEDIRECTORY.
#pragma once

#include <string>
#include <vector>

// Edits from `a` to `b`: inserted, removed or replaced letters and swapped
// neighbours.
std::size_t EditDistance(const std::wstring& a, const std::wstring& b);

// The nearest of `known` to `name` when it is near enough to be a slip (at
// most a third of the name's letters, and at least one); "" otherwise.
std::wstring NearestName(const std::wstring& name, const std::vector<std::wstring>& known);
