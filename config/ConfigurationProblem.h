// The first thing in a configuration file that keeps it from driving a run,
// and where it is: what the setup's log and its start-up failure message
// name, so that the author can go straight to the line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ConfigurationProblem
{
    std::wstring file;    // as the setup looked for it: "Installer\Configuration.icf"
    std::size_t line = 0; // from 1; 0 when it concerns the file as a whole
    std::wstring what;    // "MAINPACKAGE=PKG9 names no [PKG9] section"; empty: none
    bool Found() const { return !what.empty(); }
};

// What the reader noted about one file, for FindConfigurationProblem.
struct ConfigurationFacts
{
    std::size_t size = 0;   // the file's bytes
    std::wstring notText;   // TextFileDecoder::WhyNotText of them
    bool anySection = false; // a line named a known section
    // The last MAINPACKAGE line; mainPackageLine 0: none.
    std::size_t mainPackageLine = 0;
    std::wstring mainPackageValue;
    struct PackageSection
    {
        long number = 0;
        std::size_t line = 0;
        bool thirdParty = false;
        bool hasProductCode = false;
    };
    std::vector<PackageSection> packages;
};

// The problem of the lowest line among those that stop a run: no package
// section (or no text at all), a MAINPACKAGE that names no package section
// after it, a package other than a third-party one without a product code.
// `file` is left empty.
ConfigurationProblem FindConfigurationProblem(const ConfigurationFacts& facts);

// "Installer\Configuration.icf(12): MAINPACKAGE=PKG9 names no [PKG9] section",
// "Installer\Configuration.icf: no [PKGn] section".
std::wstring FormatConfigurationProblem(const ConfigurationProblem& problem);
