// Checks of the configuration file on its own: what the setup's reader
// skips or misreads (lines, sections, keys, values), and whether the file
// holds what a run needs and its references lead somewhere.
#pragma once

#include "tools/packer/checks/Finding.h"
#include "tools/packer/checks/IcfDocument.h"

#include <string>
#include <vector>

// Lines the reader skips, unknown sections and keys, keys given twice,
// values of the wrong form. `file` names the configuration in findings.
std::vector<Finding> CheckConfigurationSyntax(const IcfDocument& document, const std::string& file);

// Required sections and keys, the order of sections, references between
// sections, rules that can never hold.
std::vector<Finding> CheckConfigurationRules(const IcfDocument& document, const std::string& file);

// The numbers of the packages THIRDPARTYPACKAGES names: programs with an
// installer of their own, which need no product code.
std::vector<long> ThirdPartyPackageNumbers(const IcfDocument& document);
