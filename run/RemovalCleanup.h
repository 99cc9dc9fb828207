// Whether a removal (or an install that rolled back) leaves the product's
// installation cache and the setup's registry values behind. They serve the setup's packages while one of them
// is installed: the Windows Installer repairs and removes a package from its
// cached copy, and a later run reads the values. Once a removal leaves none
// of the setup's packages registered, nothing needs them any more.
#pragma once

#include <string>
#include <vector>

// What is known of one package of the setup after the run.
struct RemainingPackage
{
    std::wstring name;
    // The Windows Installer can tell whether it is installed: it has an
    // upgrade code or a product code. A program package with neither leaves
    // no trace the setup could look for.
    bool detectable = false;
    bool registered = false; // the Windows Installer has it (or a related product)
};

struct RemovalCleanupFacts
{
    bool removalRun = false;   // a run that removes the product was carried out
    bool cacheSecured = false; // this run made sure the cache folder is the setup's own
    std::vector<RemainingPackage> packages;
    bool rolledBack = false;   // or an install run undid what it had installed
};

struct RemovalCleanupDecision
{
    bool remove = false;
    std::wstring why; // for the log
};

RemovalCleanupDecision DecideRemovalCleanup(const RemovalCleanupFacts& facts);
