// The plan of an installation run: from the packages of the run as
// detection left them, which step runs in which order, what each one does
// to its package, which packages must be in the cache before they start and
// which custom-action programs run around them. Pure data; nothing here
// touches the machine.
#pragma once

#include "config/Package.h"

#include <cstddef>
#include <string>
#include <vector>

enum class RunOperation
{
    Install,
    Repair,
    Uninstall,
};

enum class StepOperation
{
    Install,   // an MSI package through the Windows Installer
    Program,   // a program package, started and waited for
    Repair,    // an installed product, repaired in place
    Uninstall, // an installed product, removed
};

// One package of the run, in the run's list order.
struct PlanPackage
{
    PackageKind kind = PackageKind::Standard;
    int installedState = 0;           // InstalledState of the detection
    std::wstring productCode;         // as configured
    std::wstring installedProductCode; // registered for its upgrade code; empty when none
    bool registeredBefore = false;    // its product, or one of its upgrade code, was registered at the run's start
};

struct RunStep
{
    size_t package = 0; // position in the run's package list
    StepOperation operation = StepOperation::Install;
    bool cacheFirst = false;  // its files are written into the cache before it starts
    std::wstring productCode; // repair, uninstall: the product acted on
};

// A custom-action point of a run, or the copy of the setup itself into the
// cache, which runs with them on the application's worker thread.
struct RunAction
{
    enum Kind
    {
        CopySetup,
        CommonPre,
        CommonPost,
        PackagePre,
        PackagePost,
    };
    Kind kind = CommonPre;
    size_t package = 0; // PackagePre, PackagePost
    bool operator==(const RunAction& other) const { return kind == other.kind && package == other.package; }
};

struct RunPlan
{
    RunOperation operation = RunOperation::Install;
    std::vector<RunStep> steps; // in the order they run
    std::wstring installFolder; // install steps: INSTALLDIR
    int emptyExitCode = 0;      // what a run without steps ends with
    std::vector<PlanPackage> packages; // the run's packages, as the plan was made from them
    bool rollback = false;      // a failed or cancelled install removes what it installed

    // The programs that run before step `position`, and after the last step.
    std::vector<RunAction> ActionsBefore(size_t position) const;
    std::vector<RunAction> ActionsAtEnd() const;
};

// `storedFolder` is where an update found the installed product; it wins
// over the configured folder.
RunPlan PlanRun(RunOperation operation, const std::vector<PlanPackage>& packages,
                const std::wstring& configuredFolder = std::wstring(), const std::wstring& storedFolder = std::wstring());
