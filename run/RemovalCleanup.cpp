/*
 * Checks the facts in a fixed order and returns the first reason that keeps the cache.
 */
#include "run/RemovalCleanup.h"

RemovalCleanupDecision DecideRemovalCleanup(const RemovalCleanupFacts& facts)
{
    if (!facts.removalRun && !facts.rolledBack)
        return {false, L"no removal was run"};
    if (!facts.cacheSecured)
        return {false, L"this run did not secure the cache folder"};
    for (const RemainingPackage& package : facts.packages)
        if (package.detectable && package.registered)
            return {false, L"package " + package.name + L" is still installed"};
    return {true, facts.rolledBack ? L"the rollback left no package of the setup installed"
                                   : L"no package of the setup is installed any more"};
}
