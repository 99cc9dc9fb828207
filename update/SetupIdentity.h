// What a setup file says about itself without being run: the version and
// upgrade code of its main package, from the configuration in its payload.
#pragma once

#include <string>

struct SetupIdentity
{
    std::wstring version;
    std::wstring upgradeCode;
};

// False when the file carries no payload, no readable configuration or no
// main package with a version.
bool ReadSetupIdentity(const std::wstring& path, SetupIdentity& identity);
