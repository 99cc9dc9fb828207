/*
 * Builds the undo list by walking backwards from the stopped step over the steps that succeeded.
 * Each step is classed as removable, installed before, or a program.
 */
#include "run/RollbackPlan.h"

#include <algorithm>

std::vector<RollbackStep> PlanRollback(const RunPlan& plan, size_t stopPosition, const std::set<size_t>& ignoredFailures,
                                       bool stoppedStepRan)
{
    std::vector<RollbackStep> rollback;
    if (!plan.rollback || plan.operation != RunOperation::Install)
        return rollback;
    // A program step that started is listed first, because nothing the Windows Installer does
    // reverts it.
    if (stoppedStepRan && stopPosition < plan.steps.size() &&
        plan.steps[stopPosition].operation == StepOperation::Program)
        rollback.push_back({plan.steps[stopPosition].package, RollbackAction::KeepProgram, std::wstring()});
    // min clamps a stop past the end, and the "position-- > 0" form visits stop-1 down to 0: a
    // stop of 3 visits 2, 1, 0. A stop of 0 visits none.
    for (size_t position = std::min(stopPosition, plan.steps.size()); position-- > 0;)
    {
        if (ignoredFailures.count(position) > 0)
            continue; // it failed: nothing of it is there to undo
        const RunStep& step = plan.steps[position];
        RollbackStep undo;
        undo.package = step.package;
        // A package index outside the list counts as not registered before.
        const bool registeredBefore = step.package < plan.packages.size() && plan.packages[step.package].registeredBefore;
        if (step.operation == StepOperation::Program)
            undo.action = RollbackAction::KeepProgram;
        else if (step.operation != StepOperation::Install || registeredBefore)
            undo.action = RollbackAction::KeepInstalledBefore;
        else
        {
            undo.action = RollbackAction::Uninstall;
            undo.productCode = step.package < plan.packages.size() ? plan.packages[step.package].productCode : L"";
            if (undo.productCode.empty())
                continue; // nothing names what it installed
        }
        rollback.push_back(undo);
    }
    return rollback;
}
