// Which text a number shows when the chosen language's file lacks it: the
// payload's English file's, else the English text built into the setup. A
// line whose text is empty is no entry of a table (EntryLine::Parse), so an
// empty text falls back like a missing one.
#pragma once

#include "resources/TextTable.h"

#include <string>
#include <vector>

enum class TextSource
{
    Language, // the chosen language's file
    English,  // the payload's English file
    BuiltIn,  // the English texts built into the setup
    None,     // no table has the number
};

struct ResolvedText
{
    TextSource source = TextSource::None;
    const std::wstring* text = nullptr; // null for None
};

// The first of the tables that holds `id`; `english` may be null (no English
// file in the payload, or the chosen file is the English one).
ResolvedText ResolveText(long id, const CTextTable& language, const CTextTable* english, const CTextTable& builtIn);

// The built-in numbers the chosen language's file lacks, in ascending order.
std::vector<long> MissingTextIds(const CTextTable& language, const CTextTable& builtIn);

// The setup log's line naming them ("Language 1031: texts 40010, 40018
// missing; English used"); "" when none is missing.
std::wstring MissingTextsLogLine(long language, const std::vector<long>& missing);
