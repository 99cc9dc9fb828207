#include "run/RunPlan.h"

#include "engine/PackageEngine.h"

namespace
{
// The product a repair or an uninstall acts on: the one registered for the
// package's upgrade code when there is one, since a shared package may be
// installed in another version, under another product code, than the one
// this setup carries.
std::wstring ActedOn(const PlanPackage& package)
{
    return package.installedProductCode.empty() ? package.productCode : package.installedProductCode;
}

RunStep InstallStep(size_t position, const PlanPackage& package)
{
    RunStep step;
    step.package = position;
    step.operation = package.kind == PackageKind::External ? StepOperation::Program : StepOperation::Install;
    step.cacheFirst = true;
    return step;
}
} // namespace

RunPlan PlanRun(RunOperation operation, const std::vector<PlanPackage>& packages, const std::wstring& configuredFolder,
                const std::wstring& storedFolder)
{
    RunPlan plan;
    plan.operation = operation;
    plan.packages = packages;
    plan.installFolder = storedFolder.empty() ? configuredFolder : storedFolder;
    for (size_t position = 0; position < packages.size(); ++position)
    {
        const PlanPackage& package = packages[position];
        switch (operation)
        {
        case RunOperation::Install: plan.steps.push_back(InstallStep(position, package)); break;
        case RunOperation::Repair:
            if (package.installedState == SameInstalled && package.kind != PackageKind::External)
            {
                RunStep step;
                step.package = position;
                step.operation = StepOperation::Repair;
                step.cacheFirst = true; // the repair reads the package from the cache
                step.productCode = ActedOn(package);
                plan.steps.push_back(step);
            }
            else
                plan.steps.push_back(InstallStep(position, package)); // not there as it should be: installed again
            break;
        case RunOperation::Uninstall:
        {
            RunStep step;
            step.package = position;
            step.operation = StepOperation::Uninstall;
            step.productCode = ActedOn(package);
            plan.steps.insert(plan.steps.begin(), step); // the last package goes first
            break;
        }
        }
    }
    return plan;
}

std::vector<RunAction> RunPlan::ActionsBefore(size_t position) const
{
    std::vector<RunAction> actions;
    if (position >= steps.size())
        return actions;
    if (position == 0)
    {
        if (operation != RunOperation::Uninstall)
            actions.push_back({RunAction::CopySetup, 0});
        actions.push_back({RunAction::CommonPre, 0});
    }
    // A package's own programs run around it in an install run only.
    if (operation == RunOperation::Install)
    {
        if (position > 0)
            actions.push_back({RunAction::PackagePost, steps[position - 1].package});
        actions.push_back({RunAction::PackagePre, steps[position].package});
    }
    return actions;
}

std::vector<RunAction> RunPlan::ActionsAtEnd() const
{
    std::vector<RunAction> actions;
    if (steps.empty())
        return actions;
    if (operation == RunOperation::Install)
        actions.push_back({RunAction::PackagePost, steps.back().package});
    actions.push_back({RunAction::CommonPost, 0});
    return actions;
}
