/*
 * Checks the language side of a payload. CheckLanguageFiles goes through the LANGUAGES lines of
 * every General section and asks the payload listing for each language's text file and licence.
 * CheckLanguageTexts compares one parsed language file with the built-in English texts.
 * LanguageFilePath turns a language number into the text file path both checks use, and an empty
 * result means the language is skipped. Count, HasLinkMarker and PlaceholderProblem compare the
 * placeholders of one translated text with its English original.
 */
#include "tools/packer/checks/LanguageChecks.h"

#include "base/TextEncoding.h"
#include "config/LanguageCodes.h"

namespace
{
using Icf::SectionKind;

// Counts occurrences that do not overlap: each new search starts just past the last match, so
// "%s%s" holds two %s.
std::size_t Count(const std::wstring& text, const std::wstring& marker)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(marker); at != std::wstring::npos; at = text.find(marker, at + marker.size()))
        ++count;
    return count;
}

// A link marker such as %here%: two percent signs around a word.
bool HasLinkMarker(const std::wstring& text)
{
    // Uses the first and last % of the whole text, which must enclose at least one character and
    // no space or tab. For "Click %here% now" the span is "%here%" and passes; for "50 % of 80 %"
    // the span holds spaces and fails.
    const std::size_t first = text.find(L'%');
    const std::size_t last = text.rfind(L'%');
    return first != std::wstring::npos && last > first + 1 &&
           text.substr(first, last - first + 1).find_first_of(L" \t") == std::wstring::npos;
}

// Returns only the first difference found, with %s checked before %d, or an empty string when
// there is none. With English "Copy %s to %s" and text "Kopiere %s", wanted is 2 and found is 1.
std::string PlaceholderProblem(const std::wstring& text, const std::wstring& english)
{
    for (const wchar_t* marker : {L"%s", L"%d"})
    {
        const std::size_t wanted = Count(english, marker);
        const std::size_t found = Count(text, marker);
        if (wanted != found)
            return "has " + std::to_string(found) + " " + ToUtf8(marker) + " where the English text has " +
                   std::to_string(wanted);
    }
    // The link rule applies only when the English text has no %s or %d, so the % signs of those
    // placeholders are not taken for a link marker.
    const bool englishLink = HasLinkMarker(english) && Count(english, L"%s") == 0 && Count(english, L"%d") == 0;
    if (englishLink && !HasLinkMarker(text))
        return "has no link word between two % signs, as the English text has (" + ToUtf8(english) + ")";
    return std::string();
}
} // namespace

std::wstring LanguageFilePath(long language)
{
    // Numbers outside 1..0xFFFF do not fit a LANGID, so they get no code instead of being
    // truncated by the cast.
    const std::wstring code = language > 0 && language <= 0xFFFF ? GetLanguageCode(static_cast<LANGID>(language))
                                                                 : std::wstring();
    return code.empty() ? std::wstring() : L"Installer\\Language\\Installer_" + code + L".txt";
}

std::vector<Finding> CheckLanguageFiles(const IcfDocument& document, const CPayloadFiles& files, const std::string& file)
{
    std::vector<Finding> findings;
    for (const IcfSection* general : document.SectionsOf(SectionKind::General))
    {
        // A format given without its dot, such as "rtf", becomes ".rtf"; an empty format stays
        // empty.
        std::wstring format = general->Value(L"EULAFILEFORMAT");
        if (!format.empty() && format[0] != L'.')
            format = L"." + format;
        const std::wstring prefix = general->Value(L"EULAFILEPREFIX");
        for (const IcfKeyLine* line : general->FindAll(L"LANGUAGES"))
        {
            for (long language : Icf::ParseNumberList(line->value))
            {
                const std::wstring texts = LanguageFilePath(language);
                if (texts.empty())
                    continue; // the value check names the unknown language
                if (!files.Has(texts))
                    findings.push_back(Finding{Severity::Error, file, line->line,
                                               "LANGUAGES lists " + std::to_string(language) + ", but " +
                                                   ToUtf8(texts) + " is not in the product folder (" +
                                                   DescribeFolder(files, L"Installer\\Language\\") +
                                                   "): the setup cannot start in that language"});
                // The licence name is prefix, code and format: prefix "EULA_", 1031 and ".rtf"
                // give Installer\Eula\EULA_ger.rtf. It is checked even when the text file is
                // missing, and both findings point at the LANGUAGES line.
                const std::wstring licence = L"Installer\\Eula\\" + prefix +
                                             GetLanguageCode(static_cast<LANGID>(language)) + format;
                if (!files.Has(licence))
                    findings.push_back(Finding{Severity::Error, file, line->line,
                                               "LANGUAGES lists " + std::to_string(language) + ", but its licence " +
                                                   ToUtf8(licence) + " is not in the product folder (" +
                                                   DescribeFolder(files, L"Installer\\Eula\\") +
                                                   "): add it, or correct EULAFILEPREFIX and EULAFILEFORMAT"});
            }
        }
    }
    return findings;
}

std::vector<Finding> CheckLanguageTexts(const NumberedFile& texts, const std::map<long, std::wstring>& english,
                                        const std::string& file)
{
    std::vector<Finding> findings;
    // An empty file gets this one error and nothing else, so that every English text is not also
    // listed as missing.
    if (texts.entries.empty())
    {
        findings.push_back(Finding{Severity::Error, file, 0,
                                   "holds no text (no line starts with a number): the setup cannot start in this "
                                   "language"});
        return findings;
    }
    // Repeats come from ReadNumberedFile, which keeps the first line of each number; each repeat
    // gets its own warning at the line that does not count.
    for (const RepeatedEntry& repeated : texts.repeated)
        findings.push_back(Finding{Severity::Warning, file, repeated.line,
                                   "text " + std::to_string(repeated.number) + " is given twice (first on line " +
                                       std::to_string(repeated.firstLine) +
                                       "); the setup shows the first: remove one"});
    std::vector<std::string> missing;
    // The English map is walked in ascending number order, so missing numbers are listed in that
    // order. Numbers that only the language file has are not reported.
    for (const auto& text : english)
    {
        const auto found = texts.entries.find(text.first);
        if (found == texts.entries.end())
        {
            missing.push_back(std::to_string(text.first));
            continue;
        }
        const std::string problem = PlaceholderProblem(found->second.text, text.second);
        if (!problem.empty())
            findings.push_back(Finding{Severity::Warning, file, found->second.line,
                                       "text " + std::to_string(text.first) + " " + problem});
    }
    // All missing texts share one warning with no line number, worded singular or plural by their
    // count.
    if (!missing.empty())
        findings.push_back(Finding{Severity::Warning, file, 0,
                                   (missing.size() == 1 ? "text " : "texts ") + JoinNames(missing) +
                                       (missing.size() == 1 ? " is" : " are") +
                                       " missing; the setup shows the English text instead: translate and add them"});
    return findings;
}
