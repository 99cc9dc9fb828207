// What a failed or cancelled install run undoes, from its plan, where it
// stopped and which packages were there before it.
#include "engine/PackageEngine.h"
#include "run/RollbackPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// registeredBefore also sets installedState to match: OlderInstalled when the package was
// registered before, NotInstalled otherwise.
PlanPackage Package(PackageKind kind, const wchar_t* code, bool registeredBefore = false)
{
    PlanPackage package;
    package.kind = kind;
    package.productCode = code;
    package.registeredBefore = registeredBefore;
    package.installedState = registeredBefore ? OlderInstalled : NotInstalled;
    return package;
}

// "remove:position:product", "keep:position" (installed before) or
// "program:position".
std::vector<std::string> Describe(const std::vector<RollbackStep>& steps)
{
    std::vector<std::string> texts;
    for (const RollbackStep& step : steps)
    {
        const std::string position = std::to_string(step.package);
        switch (step.action)
        {
        case RollbackAction::Uninstall:
            // The wide product code is narrowed one character at a time, which is enough for the
            // one-letter codes used here.
            texts.push_back("remove:" + position + ":" + std::string(step.productCode.begin(), step.productCode.end()));
            break;
        case RollbackAction::KeepInstalledBefore: texts.push_back("keep:" + position); break;
        case RollbackAction::KeepProgram: texts.push_back("program:" + position); break;
        }
    }
    return texts;
}

const PlanPackage kMain = Package(PackageKind::Main, L"M");
const PlanPackage kMainBefore = Package(PackageKind::Main, L"M", true);
const PlanPackage kDriver = Package(PackageKind::Standard, L"D");
const PlanPackage kTools = Package(PackageKind::AddOn, L"T");
// The external program has no product code; its rollback step is always KeepProgram, never a
// removal.
const PlanPackage kProgram = Package(PackageKind::External, L"");
} // namespace

TEST(RollbackPlan, UndoesWhatTheRunInstalledLastFirst)
{
    struct Case
    {
        const char* what;
        std::vector<PlanPackage> packages;
        size_t stop;
        std::set<size_t> ignored;
        std::vector<std::string> rollback;
    };
    // PlanRollback(plan, stop, ignored) lists the packages before position stop, last first: stop
    // 2 over M, D, T gives remove D, then remove M. A stop past the end counts every package,
    // indexes in ignored are skipped, and packages installed before become keep steps.
    const Case cases[] = {
        {"third fails: the first two removed, last first", {kMain, kDriver, kTools}, 2, {}, {"remove:1:D", "remove:0:M"}},
        {"first fails: nothing to undo", {kMain, kDriver, kTools}, 0, {}, {}},
        {"cancel after the last step: all removed", {kMain, kDriver}, 2, {}, {"remove:1:D", "remove:0:M"}},
        {"a position past the steps counts as after the last", {kMain, kDriver}, 7, {}, {"remove:1:D", "remove:0:M"}},
        {"installed before the run: left and named", {kMainBefore, kDriver, kTools}, 2, {}, {"remove:1:D", "keep:0"}},
        {"a program cannot be undone: named", {kMain, kProgram, kTools}, 2, {}, {"program:1", "remove:0:M"}},
        {"an ignored failure has nothing to undo", {kMain, kDriver, kTools}, 2, {1}, {"remove:0:M"}},
    };
    for (const Case& c : cases)
    {
        RunPlan plan = PlanRun(RunOperation::Install, c.packages);
        // PlanRollback gives nothing unless rollback is set, as the next test shows.
        plan.rollback = true;
        EXPECT_EQ(Describe(PlanRollback(plan, c.stop, c.ignored)), c.rollback) << c.what;
    }
    // A program that ran and then failed (or timed out) leaves what it did.
    RunPlan plan = PlanRun(RunOperation::Install, {kMain, kProgram, kTools});
    plan.rollback = true;
    // The fourth argument says the step at stop had started: a program that started is named,
    // because what it did stays, while a package of another kind at stop is not listed.
    EXPECT_EQ(Describe(PlanRollback(plan, 1, {}, true)), (std::vector<std::string>{"program:1", "remove:0:M"}));
    EXPECT_EQ(Describe(PlanRollback(plan, 1, {}, false)), (std::vector<std::string>{"remove:0:M"}))
        << "stopped before it started";
    EXPECT_EQ(Describe(PlanRollback(plan, 2, {}, true)), (std::vector<std::string>{"program:1", "remove:0:M"}))
        << "a failed MSI undoes itself";
}

TEST(RollbackPlan, OnlyInstallRunsThatAskForItRollBack)
{
    const std::vector<PlanPackage> packages = {kMain, kDriver, kTools};
    struct Case
    {
        const char* what;
        RunOperation operation;
        bool rollback;
        size_t expected;
    };
    const Case cases[] = {
        {"install with rollback", RunOperation::Install, true, 2},
        {"install without rollback (ROLLBACK=0)", RunOperation::Install, false, 0},
        {"a repair never rolls back", RunOperation::Repair, true, 0},
        {"an uninstall never rolls back", RunOperation::Uninstall, true, 0},
    };
    for (const Case& c : cases)
    {
        RunPlan plan = PlanRun(c.operation, packages);
        plan.rollback = c.rollback;
        // With the default arguments (stop 2, nothing ignored), only an install with rollback on
        // gives its two removals, of M and D.
        EXPECT_EQ(PlanRollback(plan, 2).size(), c.expected) << c.what;
    }
}
