// What a new product's configuration needs to know about a Windows
// Installer package, read from the package's Property table.
#pragma once

#include <filesystem>
#include <string>

struct MsiFacts
{
    std::wstring productCode;    // ProductCode
    std::wstring upgradeCode;    // UpgradeCode ("" when the package has none)
    std::wstring productVersion; // ProductVersion
    std::wstring productName;    // ProductName ("" when the package has none)
};

// Reads the facts of `package`; false with "what is wrong" in `error` when
// the file is not a readable package or lacks ProductCode or ProductVersion.
bool ReadMsiFacts(const std::filesystem::path& package, MsiFacts& facts, std::string& error);
