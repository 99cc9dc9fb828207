// A file of numbered lines (a language file, the skin's image table) as the
// setup reads it, with the line each entry stands on: the same line reader
// and entry parser, the first line of a number winning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct NumberedEntry
{
    std::size_t line = 0;
    std::wstring text;
};

struct RepeatedEntry
{
    long number = 0;
    std::size_t line = 0;      // the line that does not count
    std::size_t firstLine = 0; // the line that does
};

struct NumberedFile
{
    std::map<long, NumberedEntry> entries;
    std::vector<RepeatedEntry> repeated;
};

NumberedFile ReadNumberedFile(const std::vector<std::uint8_t>& bytes, std::size_t maxLineLength);
