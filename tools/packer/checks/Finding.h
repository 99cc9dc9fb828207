// One thing the packer's checks found in a product folder: where (a file of
// the folder as a Windows author names it, and a line), how bad, and what to
// do about it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class Severity
{
    Warning,
    Error,
};

struct Finding
{
    Severity severity = Severity::Error;
    std::string file;     // relative to the product folder, backslashes
    std::size_t line = 0; // 0: the finding is about the whole file
    std::string message;  // UTF-8: what is wrong, what to do
};

// "Installer\Configuration.icf(12): error: <message>", or without "(line)"
// for a finding about a whole file.
std::string FormatFinding(const Finding& finding);

// "packer: 2 errors, 1 warning".
std::string FindingsSummary(const std::vector<Finding>& findings);

std::size_t CountFindings(const std::vector<Finding>& findings, Severity severity);

// "a, b and c".
std::string JoinNames(const std::vector<std::string>& names);
