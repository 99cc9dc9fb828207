// The plan of a run, from the packages left for it and what detection found.
#include "engine/PackageEngine.h"
#include "run/RunPlan.h"

#include <gtest/gtest.h>

namespace
{
PlanPackage Package(PackageKind kind, int state, const wchar_t* code, const wchar_t* installedCode = L"")
{
    PlanPackage package;
    package.kind = kind;
    package.installedState = state;
    package.productCode = code;
    package.installedProductCode = installedCode;
    return package;
}

// A step written as "operation:position:product", with a trailing "*" when
// its files are cached first.
std::string Describe(const RunStep& step)
{
    // The table is indexed by the step's operation cast to int, so its order has to follow that
    // enum's values; a step whose operation falls outside the four would read past the end.
    static const char* const kNames[] = {"install", "program", "repair", "uninstall"};
    std::string text = std::string(kNames[static_cast<int>(step.operation)]) + ":" + std::to_string(step.package);
    // The product code is shown only when the step carries one, and each wide character is
    // narrowed one by one, which keeps the single-letter codes used here readable, e.g.
    // "repair:0:M2*".
    if (!step.productCode.empty())
        text += ":" + std::string(step.productCode.begin(), step.productCode.end());
    return step.cacheFirst ? text + "*" : text;
}

std::vector<std::string> Describe(const RunPlan& plan)
{
    std::vector<std::string> steps;
    for (const RunStep& step : plan.steps)
        steps.push_back(Describe(step));
    return steps;
}

// Fixtures: the state says what detection found, and the optional second code is the product code
// registered on the machine, which can differ from the package's own.
const PlanPackage kMain = Package(PackageKind::Main, NotInstalled, L"M");
const PlanPackage kMainSame = Package(PackageKind::Main, SameInstalled, L"M", L"M");
const PlanPackage kMainSameOtherCode = Package(PackageKind::Main, SameInstalled, L"M", L"M2");
const PlanPackage kDriver = Package(PackageKind::Standard, NotInstalled, L"D");
const PlanPackage kDriverOlder = Package(PackageKind::Standard, OlderInstalled, L"D", L"D1");
const PlanPackage kDriverSame = Package(PackageKind::Standard, SameInstalled, L"D", L"D");
// An external program has no product code, so its steps describe as "program:N" with nothing after
// the position.
const PlanPackage kProgram = Package(PackageKind::External, NotInstalled, L"");
} // namespace

TEST(RunPlan, StepsForEachOperation)
{
    struct Case
    {
        const char* what;
        RunOperation operation;
        std::vector<PlanPackage> packages;
        std::vector<std::string> steps;
    };
    // Each case gives a package list and the exact steps expected, in order; the three empty lists
    // check that no operation invents steps.
    const Case cases[] = {
        {"install: list order, programs started, all cached first", RunOperation::Install,
         {kMain, kDriver, kProgram}, {"install:0*", "install:1*", "program:2*"}},
        {"install over older versions installs", RunOperation::Install, {kMain, kDriverOlder}, {"install:0*", "install:1*"}},
        {"repair of what is there, in place", RunOperation::Repair, {kMainSame, kDriverSame}, {"repair:0:M*", "repair:1:D*"}},
        {"repair of a package not there as it should be installs it", RunOperation::Repair,
         {kMainSame, kDriver, kDriverOlder}, {"repair:0:M*", "install:1*", "install:2*"}},
        {"repair acts on the product registered for the upgrade code", RunOperation::Repair, {kMainSameOtherCode},
         {"repair:0:M2*"}},
        {"uninstall: last package first, nothing cached", RunOperation::Uninstall, {kMainSame, kDriverSame},
         {"uninstall:1:D", "uninstall:0:M"}},
        {"uninstall of a shared package installed in another version removes that version", RunOperation::Uninstall,
         {kMainSame, kDriverOlder}, {"uninstall:1:D1", "uninstall:0:M"}},
        {"uninstall of a main product registered under another code", RunOperation::Uninstall, {kMainSameOtherCode},
         {"uninstall:0:M2"}},
        {"nothing left to install", RunOperation::Install, {}, {}},
        {"nothing left to repair", RunOperation::Repair, {}, {}},
        {"nothing left to uninstall", RunOperation::Uninstall, {}, {}},
    };
    for (const Case& c : cases)
    {
        const RunPlan plan = PlanRun(c.operation, c.packages);
        EXPECT_EQ(Describe(plan), c.steps) << c.what;
        // The exit code for an empty run is expected to be 0 whatever the operation or list.
        EXPECT_EQ(plan.emptyExitCode, 0) << c.what;
    }
}

// ActionsBefore(i) holds what runs just before step i and ActionsAtEnd what runs after the last
// one; in these expectations, setup is copied only when files are cached, and per-package pre and
// post actions appear only for the install.
TEST(RunPlan, ProgramsAroundTheSteps)
{
    using A = RunAction;
    const RunPlan install = PlanRun(RunOperation::Install, {kMain, kDriver, kProgram});
    EXPECT_EQ(install.ActionsBefore(0), (std::vector<A>{{A::CopySetup, 0}, {A::CommonPre, 0}, {A::PackagePre, 0}}));
    // Each package's post action runs before the next package's pre action, so they never overlap.
    EXPECT_EQ(install.ActionsBefore(1), (std::vector<A>{{A::PackagePost, 0}, {A::PackagePre, 1}}));
    EXPECT_EQ(install.ActionsBefore(2), (std::vector<A>{{A::PackagePost, 1}, {A::PackagePre, 2}}));
    EXPECT_EQ(install.ActionsAtEnd(), (std::vector<A>{{A::PackagePost, 2}, {A::CommonPost, 0}}));
    // A position past the last step has nothing before it; the trailing actions belong to
    // ActionsAtEnd instead.
    EXPECT_TRUE(install.ActionsBefore(3).empty());

    const RunPlan repair = PlanRun(RunOperation::Repair, {kMainSame, kDriverSame});
    EXPECT_EQ(repair.ActionsBefore(0), (std::vector<A>{{A::CopySetup, 0}, {A::CommonPre, 0}}));
    EXPECT_TRUE(repair.ActionsBefore(1).empty());
    EXPECT_EQ(repair.ActionsAtEnd(), (std::vector<A>{{A::CommonPost, 0}}));

    const RunPlan uninstall = PlanRun(RunOperation::Uninstall, {kMainSame, kDriverSame});
    EXPECT_EQ(uninstall.ActionsBefore(0), (std::vector<A>{{A::CommonPre, 0}})) << "an uninstall writes no cache";
    EXPECT_EQ(uninstall.ActionsAtEnd(), (std::vector<A>{{A::CommonPost, 0}}));

    EXPECT_TRUE(PlanRun(RunOperation::Install, {}).ActionsAtEnd().empty()) << "an empty run runs no programs";
}

TEST(RunPlan, TheInstallFolder)
{
    EXPECT_EQ(PlanRun(RunOperation::Install, {kMain}, L"C:\\Configured\\").installFolder, L"C:\\Configured\\");
    // The fourth argument, the folder where the installed product went, overrides the configured
    // folder given as the third.
    EXPECT_EQ(PlanRun(RunOperation::Install, {kMain}, L"C:\\Configured\\", L"D:\\Chosen\\").installFolder,
              L"D:\\Chosen\\")
        << "where the installed product went wins";
    // With no folder given at all, the plan's folder stays empty rather than falling back to a
    // default.
    EXPECT_EQ(PlanRun(RunOperation::Install, {kMain}).installFolder, L"");
}
