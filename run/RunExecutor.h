// Walks one run plan on the user-interface thread. It asks its host for the
// work (cache a package, run programs, start a step) and is told the
// answers; every answer decides the next request. A run ends exactly once,
// and only when nothing it started is still under way: no step in the
// package engine, no programs on the worker thread.
#pragma once

#include "run/RollbackPlan.h"
#include "run/RunPlan.h"

#include <set>
#include <vector>

enum class RunEnd
{
    Succeeded,
    Failed,    // a package failed, or its files could not be cached
    Cancelled, // the user cancelled, or the setup is closing
};

struct RunOutcome
{
    RunEnd end = RunEnd::Succeeded;
    int exitCode = 0;
    bool restartRequired = false;
    bool restartInitiated = false; // a step answered 1641: it began the restart itself
    bool cachingFailed = false;  // the failure was a package's files, not the package
    bool stepCancelled = false;  // a step in the engine answered the cancel itself
    UndoneChanges undone = UndoneChanges::NotTried;
};

// What the executor asks for. Each request is answered later by a call on
// the executor (named with each one); none is answered from inside the request.
class IRunHost
{
public:
    virtual ~IRunHost() = default;
    // The package's files into the cache: OnCached or OnCacheFailed.
    virtual void RequestCache(size_t package) = 0;
    // Programs on the worker thread, in order: OnActionsDone.
    virtual void RunActions(const std::vector<RunAction>& actions) = 0;
    // The progress display moves on to a step (position in run order).
    virtual void BeginStep(const RunStep& step, size_t position, size_t count) = 0;
    // The step in the package engine: OnStepResult.
    virtual void StartStep(const RunStep& step, const RunPlan& plan) = 0;
    // Asks the step in the engine to stop; its result still comes.
    virtual void CancelStep() = 0;
    // A failed or cancelled install rolls back: `steps` in the order they
    // are undone, those that stay as they are included. Cancel has no
    // effect from here on.
    virtual void BeginRollback(const std::vector<RollbackStep>& steps) = 0;
    // A package this run installed, removed in the engine: OnRollbackResult.
    virtual void StartRollbackStep(const RollbackStep& step) = 0;
    // The run is over; the host may start another from here.
    virtual void RunEnded(const RunOutcome& outcome) = 0;
};

class CRunExecutor
{
public:
    explicit CRunExecutor(IRunHost& host) : m_host(host) {}

    // Starts walking `plan`; false while another run is still under way.
    bool Start(const RunPlan& plan);
    // Asks the run to stop; it ends once what it started has come back.
    void Cancel();

    void OnCached(size_t package);
    void OnCacheFailed(size_t package);
    void OnActionsDone();
    // `code`: 0 done, 3010 or 1641 done and a restart is due, 1602 the user
    // cancelled, anything else failed. `restart`: the step asked for one.
    void OnStepResult(unsigned code, bool restart);
    // The end of a rollback step, whatever it is: the rollback goes on.
    // 0, 3010, 1641 and 1605 (the product is no longer there) count as removed.
    void OnRollbackResult(unsigned code);

    bool IsRunning() const { return m_running; }
    bool IsStepInFlight() const { return m_stepInFlight; }
    // The step under way or next to start; null when no run is going on.
    const RunStep* CurrentStep() const;
    const RunPlan& Plan() const { return m_plan; }
    bool IsRollingBack() const { return m_rollingBack; }
    // The rollback step under way; null when none is.
    const RollbackStep* CurrentRollbackStep() const;

private:
    void Advance();
    // Hands the programs to the host; with none, goes on at once.
    void RunActionsOrGoOn(const std::vector<RunAction>& actions);
    bool IsCached(size_t package) const { return m_cached.count(package) > 0; }
    void End(RunEnd end);
    // Starts the next removal of the rollback, or ends the run after the last.
    void AdvanceRollback();
    void Finish(RunEnd end);

    IRunHost& m_host;
    RunPlan m_plan;
    bool m_running = false;
    size_t m_position = 0;        // the step under way or next
    bool m_actionsRunning = false;
    bool m_actionsDone = false;   // those before the current step (or the end)
    bool m_stepInFlight = false;
    bool m_cancelRequested = false;
    bool m_stepCancelled = false;
    bool m_failed = false;
    bool m_cachingFailed = false;
    int m_failureCode = 0;
    bool m_restartRequired = false;
    bool m_restartInitiated = false;
    std::set<size_t> m_cached;
    bool m_rollingBack = false;
    RunEnd m_endAfterRollback = RunEnd::Failed;
    std::vector<RollbackStep> m_rollback;
    size_t m_rollbackPosition = 0; // the removal under way or next
    bool m_rollbackLeftSome = false; // a step stays or a removal failed
    bool m_stoppedStepRan = false;   // the step at m_position started and did not succeed
};
