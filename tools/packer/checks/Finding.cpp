/*
 * Turns findings into the text the packer prints: one line for each finding, a summary that counts
 * errors and warnings, and an English list of names for use inside messages.
 */
#include "tools/packer/checks/Finding.h"

#include <algorithm>

std::string FormatFinding(const Finding& finding)
{
    std::string place = finding.file;
    if (finding.line > 0)
        place += "(" + std::to_string(finding.line) + ")";
    return place + ": " + (finding.severity == Severity::Error ? "error" : "warning") + ": " + finding.message;
}

std::size_t CountFindings(const std::vector<Finding>& findings, Severity severity)
{
    return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                  [severity](const Finding& f) { return f.severity == severity; }));
}

std::string FindingsSummary(const std::vector<Finding>& findings)
{
    const auto counted = [](std::size_t count, const char* word) {
        // A count of exactly 1 stays singular; every other count adds an s, so 0 gives "0 errors".
        return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
    };
    return "packer: " + counted(CountFindings(findings, Severity::Error), "error") + ", " +
           counted(CountFindings(findings, Severity::Warning), "warning");
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}
