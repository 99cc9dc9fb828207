/*
 * Reports what the setup's reader skips or misreads, working from the skipped lines and key lines
 * that IcfDocument recorded. Each skipped line is classed by its form, and each section's keys are
 * checked for unknown names, repeats and the form of their values. Near names for a misspelling
 * come from NearestName. The findings are stable-sorted by line at the end, so they come out in
 * file order whichever check found them.
 */
#include "tools/packer/checks/ConfigurationChecks.h"

#include "base/TextEncoding.h"
#include "tools/packer/checks/NearestName.h"
#include "tools/packer/checks/ValueKinds.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace
{
// The names a suggestion for an unknown header is picked from; PKG and VARIANT take a number,
// which SectionSuggestion splits off and puts back.
const wchar_t* const kSectionNames[] = {L"GENERAL",          L"AUTOSTART",        L"TEASER",     L"PKG",
                                        L"VARIANT",          L"BLOCKING PRODUCT", L"REQUIRED PRODUCT",
                                        L"WEB UPDATE",       L"CUSTOM"};

// Only ASCII a to z is raised, by the fixed distance of 32 between the two cases; every other
// character is kept as it is.
std::wstring UpperAscii(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - 32);
    return text;
}

// "[GENRAL2]" -> the section name it likely meant, with the number kept.
std::string SectionSuggestion(const std::wstring& header)
{
    // The name is the text between '[' and the first ']', or up to the end when there is no ']'.
    // Trailing digits and '-' are then split off: "[GENRAL2]" gives GENRAL and 2, and
    // "[varient1-2]" gives VARIENT (after upper-casing) and 1-2.
    std::wstring name = header.substr(1, header.find(L']') == std::wstring::npos ? std::wstring::npos : header.find(L']') - 1);
    std::size_t digits = name.size();
    while (digits > 0 && ((name[digits - 1] >= L'0' && name[digits - 1] <= L'9') || name[digits - 1] == L'-'))
        --digits;
    const std::wstring number = name.substr(digits);
    const std::vector<std::wstring> known(std::begin(kSectionNames), std::end(kSectionNames));
    const std::wstring nearest = NearestName(UpperAscii(name.substr(0, digits)), known);
    // An empty nearest name means there is no suggestion, and the caller then points to
    // configuration.md instead.
    return nearest.empty() ? std::string() : "[" + ToUtf8(nearest + number) + "]";
}

Finding Error(const std::string& file, std::size_t line, const std::string& message)
{
    return Finding{Severity::Error, file, line, message};
}
Finding Warning(const std::string& file, std::size_t line, const std::string& message)
{
    return Finding{Severity::Warning, file, line, message};
}

void CheckSkippedLines(const IcfDocument& document, const std::string& file, std::vector<Finding>& findings)
{
    // SIZE_MAX stands for a file with no section, so every skipped line then counts as coming
    // before the first section.
    const std::size_t firstSection = document.sections.empty() ? SIZE_MAX : document.sections.front().line;
    for (const IcfSkippedLine& skipped : document.skipped)
    {
        const std::string text = ToUtf8(skipped.text);
        const std::size_t equals = skipped.text.find(L'=');
        // The cases are tried in order: a header, then a key line above every section, then KEY=
        // with nothing after it, and anything else as unreadable. So an empty value above the
        // first section is reported as out of place, not as empty.
        if (skipped.text[0] == L'[')
        {
            const std::string suggestion = SectionSuggestion(skipped.text);
            findings.push_back(Error(file, skipped.line,
                                     text + " is no section the setup knows, and the keys after it count for the "
                                            "section before it" +
                                         (suggestion.empty() ? "; see configuration.md for the sections"
                                                             : "; did you mean " + suggestion + "?")));
        }
        else if (skipped.line < firstSection && equals != std::wstring::npos)
            findings.push_back(Error(file, skipped.line,
                                     text + " comes before the first section and belongs to none; put it under its "
                                            "section"));
        else if (equals != std::wstring::npos && equals + 1 == skipped.text.size())
            findings.push_back(Warning(file, skipped.line,
                                       text + " has no value: the setup skips the line and the key keeps its "
                                              "default; give a value or remove the line"));
        else
            findings.push_back(Error(file, skipped.line,
                                     "the setup cannot read \"" + text +
                                         "\": it is no comment, [SECTION] or KEY=value; write KEY=value, or start a "
                                         "comment with //"));
    }
}

void CheckSection(const IcfSection& section, const std::string& file, std::vector<Finding>& findings)
{
    // Records the line where each key first appears in this section; emplace leaves the first
    // entry in place, so a third occurrence still points back to the first.
    std::map<std::wstring, std::size_t> firstLines;
    for (const IcfKeyLine& line : section.keys)
    {
        const std::string key = ToUtf8(line.key);
        // Unknown keys get no repeat or value check, because there is no rule to check them
        // against.
        if (!line.known)
        {
            const std::wstring nearest = NearestName(line.key, section.knownKeys);
            findings.push_back(Error(file, line.line,
                                     "unknown key " + key + " in " + SectionLabel(section) +
                                         (nearest.empty() ? ": the setup skips it; correct its name or remove it"
                                                          : ", did you mean " + ToUtf8(nearest) + "?")));
            continue;
        }
        const KeyRule rule = RuleOfKey(section.header.kind, line.key);
        const auto first = firstLines.emplace(line.key, line.line);
        // List keys may repeat, since their lines add up; any other key given twice is an error.
        if (!first.second && !rule.list)
            findings.push_back(Error(file, line.line,
                                     key + " is given twice in " + SectionLabel(section) + " (first on line " +
                                         std::to_string(first.first->second) +
                                         "); the setup takes the last one: remove the other"));
        // ValueProblem gives "" when the value fits the key's kind; otherwise its text completes
        // the sentence that begins with KEY=value.
        const std::string problem = ValueProblem(rule.kind, line.value);
        if (!problem.empty())
            findings.push_back(Error(file, line.line, key + "=" + ToUtf8(line.value) + " " + problem));
    }
}
} // namespace

std::vector<Finding> CheckConfigurationSyntax(const IcfDocument& document, const std::string& file)
{
    std::vector<Finding> findings;
    CheckSkippedLines(document, file, findings);
    for (const IcfSection& section : document.sections)
        CheckSection(section, file, findings);
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings;
}
