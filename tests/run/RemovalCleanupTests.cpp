/*
 * Checks DecideRemovalCleanup, which decides from a run's facts whether the setup's cache folder
 * may be removed and gives its reason as text. The facts are whether a removal ran, whether this
 * run secured the cache folder, and each package of the setup with whether its state can be told
 * and whether it is installed. An optional fourth fact says whether an install rolled back. The
 * reason strings are compared exactly, so their wording is part of what is tested.
 */
#include "run/RemovalCleanup.h"

#include <gtest/gtest.h>

namespace
{
// The fields are the name, whether the package's install state can be told, and whether it is
// installed.
RemainingPackage Installed(const wchar_t* name) { return {name, true, true}; }
RemainingPackage Gone(const wchar_t* name) { return {name, true, false}; }
// A program package without an upgrade or product code: whether it is
// installed cannot be told.
RemainingPackage Unseen(const wchar_t* name) { return {name, false, true}; }
} // namespace

TEST(RemovalCleanupTest, RemovesOnlyAfterARemovalThatLeftNoPackageOfTheSetupInstalled)
{
    const struct
    {
        const char* what;
        RemovalCleanupFacts facts;
        bool remove;
        const wchar_t* why;
    } cases[] = {
        {"everything removed", {true, true, {Gone(L"Main.msi"), Gone(L"Driver.msi"), Gone(L"Dialer.msi")}}, true,
         L"no package of the setup is installed any more"},
        {"an add-on stays", {true, true, {Gone(L"Main.msi"), Installed(L"Dialer.msi")}}, false,
         L"package Dialer.msi is still installed"},
        {"a standard package stays", {true, true, {Gone(L"Main.msi"), Installed(L"Driver.msi"), Gone(L"Dialer.msi")}},
         false, L"package Driver.msi is still installed"},
        {"the main package stays (failed or cancelled removal)", {true, true, {Installed(L"Main.msi")}}, false,
         L"package Main.msi is still installed"},
        {"a third-party package that can be seen stays", {true, true, {Gone(L"Main.msi"), Installed(L"Tool.exe")}},
         false, L"package Tool.exe is still installed"},
        {"a third-party package that cannot be seen does not count",
         {true, true, {Gone(L"Main.msi"), Unseen(L"Connect.exe")}}, true,
         L"no package of the setup is installed any more"},
        {"not a removal", {false, true, {Gone(L"Main.msi")}}, false, L"no removal was run"},
        {"the cache folder was not secured by this run", {true, false, {Gone(L"Main.msi")}}, false,
         L"this run did not secure the cache folder"},
        {"no removal and no cache folder", {false, false, {Gone(L"Main.msi")}}, false, L"no removal was run"},
        {"an install rolled back to nothing", {false, true, {Gone(L"Main.msi"), Gone(L"Driver.msi")}, true}, true,
         L"the rollback left no package of the setup installed"},
        {"an install rolled back, a package installed before stays",
         {false, true, {Installed(L"Main.msi"), Gone(L"Driver.msi")}, true}, false,
         L"package Main.msi is still installed"},
    };
    // An unseen package does not count although its installed flag is true; the removal check
    // comes before the cache-folder check, so with both missing the reason given is the removal.
    for (const auto& c : cases)
    {
        const RemovalCleanupDecision decision = DecideRemovalCleanup(c.facts);
        EXPECT_EQ(decision.remove, c.remove) << c.what;
        EXPECT_EQ(decision.why, c.why) << c.what;
    }
}

// Packages are checked in order and the first installed one is named, so B.msi never appears in
// the reason.
TEST(RemovalCleanupTest, NamesTheFirstPackageThatKeepsTheCache)
{
    const RemovalCleanupDecision decision =
        DecideRemovalCleanup({true, true, {Gone(L"Main.msi"), Installed(L"A.msi"), Installed(L"B.msi")}});
    EXPECT_FALSE(decision.remove);
    EXPECT_EQ(decision.why, L"package A.msi is still installed");
}
