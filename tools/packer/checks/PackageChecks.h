// Checks of the files the configuration names, where the setup will look for
// them in the packed product: each package's file, its variants' files,
// icon, custom-action programs, transforms and text files, and the common
// custom-action programs; and each Windows Installer package's identity
// against its section.
#pragma once

#include "tools/packer/MsiFacts.h"
#include "tools/packer/checks/Finding.h"
#include "tools/packer/checks/IcfDocument.h"
#include "tools/packer/checks/PayloadFiles.h"

#include <string>
#include <vector>

std::vector<Finding> CheckPackageFiles(const IcfDocument& document, const CPayloadFiles& files, const std::string& file);

// The package file of a [PKG<n>] section, as the setup finds it
// (Packages\<PACKAGEDIRECTORY>\Setup\<PACKAGENAME>); "" when a key is missing.
std::wstring PackageFilePath(const IcfSection& package);

// PRODUCTGUID, UPGRADECODE and VERSION of a package section against what
// its MSI says (each checked only when the section gives it).
std::vector<Finding> CheckMsiIdentity(const IcfSection& package, const MsiFacts& facts, const std::string& file);
