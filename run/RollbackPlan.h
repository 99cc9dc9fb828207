// What an install run that failed or was cancelled undoes: every Windows
// Installer package it installed that was not there before, removed in the
// reverse order of their install. Packages it found registered (repaired or
// updated) and program packages cannot be taken back; they are listed too,
// so that the log can name them. Pure data, like the run's plan.
#pragma once

#include "run/RunPlan.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

enum class RollbackAction
{
    Uninstall,         // installed by this run: removed
    KeepInstalledBefore, // registered before the run: left as it is
    KeepProgram,       // a program package: it cannot be undone
};

// What became of the changes of an install run that did not succeed.
enum class UndoneChanges
{
    NotTried, // the run succeeded, is no install, or its plan does not roll back
    All,      // every package it installed was removed again (or it installed none)
    Part,     // some stay: installed before, a program, or a removal that failed
};

struct RollbackStep
{
    size_t package = 0; // position in the run's package list
    RollbackAction action = RollbackAction::Uninstall;
    std::wstring productCode; // Uninstall: the product removed
};

// `stopPosition`: the step that failed or was cancelled, or the next one
// when the run stopped between steps; every step before it succeeded but
// those in `ignoredFailures` (step positions whose failure the run went
// past). The stopped step is not listed: the Windows Installer undoes a
// package that did not finish by itself. A program package is the
// exception: when `stoppedStepRan` (it started, then failed or was
// cancelled), what it did stays, and it is listed first as such. Empty when
// the plan does not roll back or is no install.
std::vector<RollbackStep> PlanRollback(const RunPlan& plan, size_t stopPosition,
                                       const std::set<size_t>& ignoredFailures = std::set<size_t>(),
                                       bool stoppedStepRan = false);
