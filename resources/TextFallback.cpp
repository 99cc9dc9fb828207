/*
 * Looks a text number up in the chosen language's table, then in the optional English table, then
 * in the built-in one. It also lists the built-in numbers the language lacks and words the log
 * line for them.
 */
#include "resources/TextFallback.h"

ResolvedText ResolveText(long id, const CTextTable& language, const CTextTable* english, const CTextTable& builtIn)
{
    if (const std::wstring* text = language.Find(id))
        return {TextSource::Language, text};
    if (english)
    {
        if (const std::wstring* text = english->Find(id))
            return {TextSource::English, text};
    }
    if (const std::wstring* text = builtIn.Find(id))
        return {TextSource::BuiltIn, text};
    return {};
}

std::vector<long> MissingTextIds(const CTextTable& language, const CTextTable& builtIn)
{
    std::vector<long> missing;
    // Entries is a std::map, so the missing numbers come out in ascending order.
    for (const auto& entry : builtIn.Entries())
    {
        if (!language.Find(entry.first))
            missing.push_back(entry.first);
    }
    return missing;
}

std::wstring MissingTextsLogLine(long language, const std::vector<long>& missing)
{
    if (missing.empty())
        return {};
    // One number reads "text", several read "texts".
    std::wstring line = L"Language " + std::to_wstring(language) + (missing.size() == 1 ? L": text " : L": texts ");
    for (size_t i = 0; i < missing.size(); ++i)
        line += (i ? L", " : L"") + std::to_wstring(missing[i]);
    return line + L" missing; English used";
}
