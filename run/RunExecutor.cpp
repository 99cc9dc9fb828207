/*
 * Walks a run plan one request at a time. Start, Cancel and every host answer (OnCached,
 * OnStepResult, and so on) update flags and then call Advance. Advance returns while actions, a
 * step or a rollback are still outstanding, and otherwise makes the single next request. For each
 * step it waits for the package's cache, calls BeginStep, runs the actions before the step, and
 * then starts the step. After the last step the end actions run. A failure or a cancel goes
 * through End, which may remove packages one at a time through AdvanceRollback before Finish
 * reports the outcome.
 */
#include "run/RunExecutor.h"

namespace
{
constexpr unsigned kSuccess = 0;
constexpr unsigned kCancelledByUser = 1602;       // ERROR_INSTALL_USEREXIT
constexpr unsigned kInstallFailure = 1603;        // ERROR_INSTALL_FAILURE
constexpr unsigned kRestartInitiated = 1641;      // ERROR_SUCCESS_REBOOT_INITIATED
constexpr unsigned kRestartRequired = 3010;       // ERROR_SUCCESS_REBOOT_REQUIRED
constexpr unsigned kUnknownProduct = 1605;        // ERROR_UNKNOWN_PRODUCT

// A rollback removal counts as done for 0, 3010, 1641 or 1605; any other code marks the rollback
// as partial.
bool Removed(unsigned code)
{
    return code == kSuccess || code == kRestartRequired || code == kRestartInitiated || code == kUnknownProduct;
}
} // namespace

bool CRunExecutor::Start(const RunPlan& plan)
{
    // A second Start during a run is refused. Everything below is reset, so no cached set, failure
    // code or rollback progress from an earlier run carries over.
    if (m_running)
        return false;
    m_plan = plan;
    m_running = true;
    m_position = 0;
    m_actionsRunning = false;
    m_actionsDone = false;
    m_stepInFlight = false;
    m_cancelRequested = false;
    m_stepCancelled = false;
    m_failed = false;
    m_cachingFailed = false;
    m_failureCode = 0;
    m_restartRequired = false;
    m_restartInitiated = false;
    m_cached.clear();
    m_rollingBack = false;
    m_rollback.clear();
    m_rollbackPosition = 0;
    m_rollbackLeftSome = false;
    m_stoppedStepRan = false;
    // Every package that must be cached is asked for once, in the order
    // the steps need them.
    std::set<size_t> requested;
    // All cache requests go out before the first Advance, once per package: steps for packages 0,
    // 1, 0 request 0 and then 1.
    for (const RunStep& step : m_plan.steps)
        if (step.cacheFirst && requested.insert(step.package).second)
            m_host.RequestCache(step.package);
    Advance();
    return true;
}

void CRunExecutor::Cancel()
{
    // Only the first cancel counts, and none during a rollback. With a step in flight, CancelStep
    // only asks, and Advance keeps returning until OnStepResult arrives.
    if (!m_running || m_cancelRequested || m_rollingBack)
        return;
    m_cancelRequested = true;
    if (m_stepInFlight)
        m_host.CancelStep();
    Advance();
}

void CRunExecutor::OnCached(size_t package)
{
    if (!m_running)
        return;
    // Advance starts the waiting step only if it needs this package; otherwise it returns again at
    // the cache check.
    m_cached.insert(package);
    Advance();
}

void CRunExecutor::OnCacheFailed(size_t package)
{
    if (!m_running)
        return;
    // Only a package that is still to start matters: the run cannot go on
    // to it. (A step that started had its files already.)
    for (size_t position = m_position; position < m_plan.steps.size(); ++position)
    {
        const RunStep& step = m_plan.steps[position];
        if (step.package != package || !step.cacheFirst)
            continue;
        // The step already running had its files, so its package failing to cache later does not
        // stop the run.
        if (position == m_position && m_stepInFlight)
            continue;
        // The first failure's code is kept.
        if (!m_failed)
        {
            m_failed = true;
            m_cachingFailed = true;
            m_failureCode = static_cast<int>(kInstallFailure);
        }
        break;
    }
    // Advance also runs when no waiting step needed the package. If nothing is under way, it then
    // ends the run as Failed.
    Advance();
}

void CRunExecutor::OnActionsDone()
{
    if (!m_running || !m_actionsRunning)
        return;
    m_actionsRunning = false;
    // Lets Advance start the current step, or end the run when the position is past the last step.
    m_actionsDone = true;
    Advance();
}

void CRunExecutor::OnStepResult(unsigned code, bool restart)
{
    if (!m_running || !m_stepInFlight || m_rollingBack)
        return;
    m_stepInFlight = false;
    if (code == kSuccess || code == kRestartRequired || code == kRestartInitiated)
    {
        // Restart flags only ever become true. Both 3010 and 1641 set m_restartRequired.
        m_restartRequired = m_restartRequired || restart || code != kSuccess;
        m_restartInitiated = m_restartInitiated || code == kRestartInitiated;
        ++m_position;
        // Cleared so that the next step's actions run before it starts.
        m_actionsDone = false;
    }
    else if (code == kCancelledByUser)
    {
        // 1602 is handled as a cancel, and the stopped step is passed to PlanRollback as having
        // run.
        m_stoppedStepRan = true;
        m_cancelRequested = true;
        m_stepCancelled = true;
    }
    else if (!m_failed)
    {
        m_stoppedStepRan = true;
        m_failed = true;
        m_failureCode = static_cast<int>(code);
    }
    Advance();
}

const RunStep* CRunExecutor::CurrentStep() const
{
    if (!m_running || m_position >= m_plan.steps.size())
        return nullptr;
    return &m_plan.steps[m_position];
}

void CRunExecutor::Advance()
{
    // Failure is checked before cancel, so a run that both fails and is cancelled ends as Failed.
    if (!m_running || m_rollingBack || m_actionsRunning || m_stepInFlight)
        return; // the answer to what is under way comes first
    if (m_failed)
    {
        End(RunEnd::Failed);
        return;
    }
    if (m_cancelRequested)
    {
        End(RunEnd::Cancelled);
        return;
    }
    const size_t count = m_plan.steps.size();
    if (m_position == count)
    {
        // An empty plan ends at once; otherwise the end actions run first and this branch is
        // reached again afterwards.
        if (m_actionsDone || count == 0)
        {
            End(RunEnd::Succeeded);
            return;
        }
        RunActionsOrGoOn(m_plan.ActionsAtEnd());
        return;
    }
    const RunStep& step = m_plan.steps[m_position];
    if (step.cacheFirst && !IsCached(step.package))
        return; // OnCached or OnCacheFailed comes
    // Two passes per step: the first calls BeginStep and runs the actions before it. After
    // OnActionsDone, or at once when there are none, the second pass starts the step.
    if (!m_actionsDone)
    {
        m_host.BeginStep(step, m_position, count);
        RunActionsOrGoOn(m_plan.ActionsBefore(m_position));
        return;
    }
    // The flag is set before StartStep, so any Advance reached before the result arrives returns.
    m_stepInFlight = true;
    m_host.StartStep(step, m_plan);
}

void CRunExecutor::RunActionsOrGoOn(const std::vector<RunAction>& actions)
{
    // With no actions the step follows in the same call. For example, an uninstall's second step
    // has no actions, so it starts at once.
    if (actions.empty())
    {
        m_actionsDone = true;
        Advance();
        return;
    }
    m_actionsRunning = true;
    m_host.RunActions(actions);
}

void CRunExecutor::OnRollbackResult(unsigned code)
{
    if (!m_running || !m_rollingBack || !m_stepInFlight)
        return;
    m_stepInFlight = false;
    if (!Removed(code))
        m_rollbackLeftSome = true;
    ++m_rollbackPosition;
    AdvanceRollback();
}

const RollbackStep* CRunExecutor::CurrentRollbackStep() const
{
    if (!m_rollingBack || m_rollbackPosition >= m_rollback.size())
        return nullptr;
    return &m_rollback[m_rollbackPosition];
}

void CRunExecutor::End(RunEnd end)
{
    if (end != RunEnd::Succeeded)
    {
        // When PlanRollback returns no steps, the run goes straight to Finish.
        m_rollback = PlanRollback(m_plan, m_position, std::set<size_t>(), m_stoppedStepRan);
        if (!m_rollback.empty())
        {
            m_rollingBack = true;
            // Kept so that Finish reports the original end once the rollback is over.
            m_endAfterRollback = end;
            m_rollbackPosition = 0;
            m_host.BeginRollback(m_rollback);
            AdvanceRollback();
            return;
        }
    }
    Finish(end);
}

void CRunExecutor::AdvanceRollback()
{
    if (!m_running || !m_rollingBack || m_stepInFlight)
        return;
    // Entries other than Uninstall are skipped without a host request, but they mark the rollback
    // as partial.
    while (m_rollbackPosition < m_rollback.size() && m_rollback[m_rollbackPosition].action != RollbackAction::Uninstall)
    {
        m_rollbackLeftSome = true; // stays as it is
        ++m_rollbackPosition;
    }
    if (m_rollbackPosition == m_rollback.size())
    {
        m_rollingBack = false;
        Finish(m_endAfterRollback);
        return;
    }
    m_stepInFlight = true;
    m_host.StartRollbackStep(m_rollback[m_rollbackPosition]);
}

void CRunExecutor::Finish(RunEnd end)
{
    RunOutcome outcome;
    outcome.end = end;
    outcome.restartRequired = m_restartRequired;
    outcome.restartInitiated = m_restartInitiated;
    outcome.cachingFailed = m_cachingFailed;
    outcome.stepCancelled = m_stepCancelled;
    // Only a failed or cancelled install with rollback enabled reports undone changes; otherwise
    // undone keeps its default.
    if (end != RunEnd::Succeeded && m_plan.rollback && m_plan.operation == RunOperation::Install)
        outcome.undone = m_rollbackLeftSome ? UndoneChanges::Part : UndoneChanges::All;
    switch (end)
    {
    case RunEnd::Succeeded:
        // 1641 takes precedence over 3010, and 3010 over 0.
        outcome.exitCode = m_restartInitiated  ? static_cast<int>(kRestartInitiated)
                           : m_restartRequired ? static_cast<int>(kRestartRequired)
                                               : 0;
        break;
    case RunEnd::Failed: outcome.exitCode = m_failureCode; break;
    case RunEnd::Cancelled: outcome.exitCode = static_cast<int>(kCancelledByUser); break;
    }
    // Cleared before RunEnded, so that the host can call Start from inside it.
    m_running = false;
    m_host.RunEnded(outcome); // may start the next run
}
