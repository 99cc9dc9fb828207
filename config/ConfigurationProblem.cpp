/*
 * Works out, from the facts the reader gathered, the one problem the setup reports for a
 * configuration file. A problem with the whole file (empty, not text, no package section) comes
 * first and hides all others. Otherwise the MAINPACKAGE check and the product-code check each give
 * their lowest-lined problem, and the lower of the two wins. The result's `file` stays empty for
 * the caller to fill before FormatConfigurationProblem builds the message from file, line and
 * text.
 */
#include "config/ConfigurationProblem.h"

#include "config/IcfSyntax.h"

#include <algorithm>

namespace
{
// Line stays 0: these problems concern the whole file. An empty `what` means the file passed.
ConfigurationProblem WholeFileProblem(const ConfigurationFacts& facts)
{
    ConfigurationProblem problem;
    // Size is checked first, so an empty file is reported as "empty" and not as a decoding
    // complaint.
    if (facts.size == 0)
        problem.what = L"empty";
    else if (!facts.notText.empty() && !facts.anySection)
        problem.what = facts.notText;
    else if (facts.packages.empty())
        problem.what = L"no [PKGn] section";
    return problem;
}

// The reader makes Main the first [PKGn] section after the MAINPACKAGE line
// whose number it names.
ConfigurationProblem MainPackageProblem(const ConfigurationFacts& facts)
{
    ConfigurationProblem problem;
    // No MAINPACKAGE line means nothing to check.
    if (facts.mainPackageLine == 0)
        return problem;
    problem.line = facts.mainPackageLine;
    const std::wstring key = L"MAINPACKAGE=" + facts.mainPackageValue;
    long number = 0;
    // A value that is not a PKGn reference is reported before any section is looked for.
    if (!Icf::ParsePackageReference(facts.mainPackageValue, number))
    {
        problem.what = key + L" is not a package reference such as PKG1";
        return problem;
    }
    // Looks for a package section with that number after (true) or before (false) the MAINPACKAGE
    // line.
    const auto named = [&facts, number](bool after) {
        return std::any_of(facts.packages.begin(), facts.packages.end(), [&](const auto& section) {
            return section.number == number && (section.line > facts.mainPackageLine) == after;
        });
    };
    const std::wstring section = L"[PKG" + std::to_wstring(number) + L"]";
    // One matching section after the line is enough, even if another with that number comes before
    // it.
    if (named(true))
        return ConfigurationProblem{};
    problem.what = named(false) ? key + L" comes after the " + section + L" section it names"
                                : key + L" names no " + section + L" section";
    return problem;
}

ConfigurationProblem ProductCodeProblem(const ConfigurationFacts& facts)
{
    ConfigurationProblem problem;
    for (const auto& section : facts.packages)
    {
        if (section.thirdParty || section.hasProductCode)
            continue;
        // Keeps the lowest-lined section without a product code, whatever order the sections come
        // in.
        if (!problem.Found() || section.line < problem.line)
        {
            problem.line = section.line;
            problem.what = L"[PKG" + std::to_wstring(section.number) +
                           L"] has no PRODUCTGUID (only a third-party package may go without)";
        }
    }
    return problem;
}
} // namespace

ConfigurationProblem FindConfigurationProblem(const ConfigurationFacts& facts)
{
    const ConfigurationProblem whole = WholeFileProblem(facts);
    if (whole.Found())
        return whole;
    ConfigurationProblem first;
    for (const ConfigurationProblem& candidate : {MainPackageProblem(facts), ProductCodeProblem(facts)})
    {
        if (candidate.Found() && (!first.Found() || candidate.line < first.line))
            first = candidate;
    }
    return first;
}

std::wstring FormatConfigurationProblem(const ConfigurationProblem& problem)
{
    const std::wstring where = problem.line > 0 ? L"(" + std::to_wstring(problem.line) + L")" : L"";
    return problem.file + where + L": " + problem.what;
}
