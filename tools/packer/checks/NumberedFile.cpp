/*
 * Reads a numbered file with the setup's own line reader and entry parser, so line numbers and
 * winning entries match what the setup sees; lines that do not parse as entries are skipped.
 */
#include "tools/packer/checks/NumberedFile.h"

#include "config/IcfLineReader.h"
#include "resources/TextTable.h"

NumberedFile ReadNumberedFile(const std::vector<std::uint8_t>& bytes, std::size_t maxLineLength)
{
    NumberedFile file;
    CIcfLineReader reader(bytes.data(), bytes.size(), maxLineLength);
    std::wstring line;
    long number = 0;
    std::wstring text;
    while (reader.ReadLine(line))
    {
        if (!EntryLine::Parse(line, number, text))
            continue;
        // emplace leaves an existing number untouched, so the first line keeps winning and the
        // later one is recorded as repeated together with both line numbers.
        const auto placed = file.entries.emplace(number, NumberedEntry{reader.LineNumber(), text});
        if (!placed.second)
            file.repeated.push_back(RepeatedEntry{number, reader.LineNumber(), placed.first->second.line});
    }
    return file;
}
