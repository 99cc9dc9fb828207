// The executor against a host that records every request: each package is
// cached once and before its start, each step's result decides the next,
// and every run ends once, after what it started has come back.
#include "engine/PackageEngine.h"
#include "run/RunExecutor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
class CRecordingHost : public IRunHost
{
public:
    // Every host call becomes one string in log, so tests can check the order and counts of
    // requests.
    void RequestCache(size_t package) override { Record("cache:" + std::to_string(package)); }
    void RunActions(const std::vector<RunAction>& actions) override
    {
        std::string text = "actions:";
        for (const RunAction& action : actions)
            text += std::to_string(static_cast<int>(action.kind));
        Record(text);
    }
    void BeginStep(const RunStep&, size_t position, size_t count) override
    {
        Record("begin:" + std::to_string(position) + "/" + std::to_string(count));
    }
    void StartStep(const RunStep& step, const RunPlan&) override { Record("start:" + std::to_string(step.package)); }
    void CancelStep() override { Record("cancel-step"); }
    void BeginRollback(const std::vector<RollbackStep>& steps) override
    {
        Record("rollback:" + std::to_string(steps.size()));
    }
    void StartRollbackStep(const RollbackStep& step) override { Record("remove:" + std::to_string(step.package)); }
    void RunEnded(const RunOutcome& outcome) override
    {
        // kEnds is indexed by the RunEnd value, so its order has to follow Succeeded, Failed,
        // Cancelled.
        static const char* const kEnds[] = {"succeeded", "failed", "cancelled"};
        // The outcome is stored and logged before onEnded runs, so a run started from the hook
        // appends after it.
        outcomes.push_back(outcome);
        Record(std::string("ended:") + kEnds[static_cast<int>(outcome.end)] + ":" + std::to_string(outcome.exitCode));
        // onEnded runs inside RunEnded, which lets a test start a new run from the old run's end
        // callback.
        if (onEnded)
            onEnded();
    }

    bool Saw(const std::string& event) const { return std::find(log.begin(), log.end(), event) != log.end(); }
    size_t Count(const std::string& event) const { return std::count(log.begin(), log.end(), event); }
    size_t IndexOf(const std::string& event) const
    {
        // Returns log.size() when the event is absent, so an absent event compares as later than
        // any present one in EXPECT_LT.
        return static_cast<size_t>(std::find(log.begin(), log.end(), event) - log.begin());
    }

    std::vector<std::string> log;
    std::vector<RunOutcome> outcomes;
    std::function<void()> onEnded;

private:
    void Record(const std::string& event) { log.push_back(event); }
};

PlanPackage Package(PackageKind kind)
{
    PlanPackage package;
    package.kind = kind;
    package.productCode = L"P";
    return package;
}

RunPlan InstallOf(size_t count)
{
    std::vector<PlanPackage> packages(count, Package(PackageKind::Standard));
    if (count > 0)
        packages[0].kind = PackageKind::Main;
    return PlanRun(RunOperation::Install, packages);
}

class Executor : public testing::Test
{
protected:
    // Drives step `position` from its files being cached to its start.
    void ReachStart(size_t position)
    {
        // A step starts only after its files are cached and then the programs before it have
        // reported done through OnActionsDone.
        executor.OnCached(position);
        executor.OnActionsDone();
        // This ASSERT ends only ReachStart; the test goes on, but the failure is reported together
        // with the log.
        ASSERT_TRUE(host.Saw("start:" + std::to_string(position))) << Log();
    }
    // A fresh install of two standard packages: the first succeeds, the
    // second ends with `secondResult`.
    void RunTwoAndEndTheSecond(bool rollback, bool firstRegisteredBefore, unsigned secondResult)
    {
        // Clearing the record lets the fixture's executor serve several cases; the previous run
        // has to have ended, or Start fails.
        host.log.clear();
        host.outcomes.clear();
        std::vector<PlanPackage> packages(2, Package(PackageKind::Standard));
        // Only the first package can be marked registered before; the second package is the one
        // that ends with secondResult.
        packages[0].registeredBefore = firstRegisteredBefore;
        RunPlan plan = PlanRun(RunOperation::Install, packages);
        plan.rollback = rollback;
        ASSERT_TRUE(executor.Start(plan));
        ReachStart(0);
        executor.OnStepResult(0, false);
        ReachStart(1);
        // Result 0 means success; secondResult decides whether the run fails, is cancelled or
        // succeeds.
        executor.OnStepResult(secondResult, false);
    }
    std::string Log() const
    {
        std::string text;
        for (const std::string& event : host.log)
            text += event + " ";
        return text;
    }

    CRecordingHost host;
    // The executor takes host, which is declared above it and so is built first.
    CRunExecutor executor{host};
};
} // namespace

TEST_F(Executor, AnInstallRunsEveryStepOnceInOrderAndEndsOnce)
{
    ASSERT_TRUE(executor.Start(InstallOf(3)));
    // Start requests every package's cache at once, before any step begins.
    EXPECT_EQ(host.log, (std::vector<std::string>{"cache:0", "cache:1", "cache:2"}))
        << "every package is asked for at once, in step order";
    // Files come in any order; a step waits only for its own.
    executor.OnCached(2);
    executor.OnCached(0);
    EXPECT_TRUE(host.Saw("begin:0/3"));
    EXPECT_FALSE(host.Saw("start:0")) << "the programs before it come first";
    executor.OnActionsDone();
    EXPECT_TRUE(host.Saw("start:0"));
    executor.OnStepResult(0, false);
    // Step 1 waits for its own files, even though step 0 is done.
    EXPECT_FALSE(host.Saw("begin:1/3")) << "package 1 is not in the cache yet: " << Log();
    executor.OnCached(1);
    // From here each OnActionsDone releases the next step, and one more call after the last step's
    // result ends the run, so three steps need four calls.
    executor.OnActionsDone();
    executor.OnStepResult(0, false);
    executor.OnActionsDone();
    executor.OnStepResult(0, false);
    EXPECT_FALSE(host.Saw("ended:succeeded:0")) << "the programs after the last step first";
    executor.OnActionsDone();
    EXPECT_EQ(host.Count("ended:succeeded:0"), 1u) << Log();
    EXPECT_FALSE(executor.IsRunning());

    for (const char* package : {"0", "1", "2"})
    {
        EXPECT_EQ(host.Count(std::string("cache:") + package), 1u);
        EXPECT_EQ(host.Count(std::string("start:") + package), 1u);
        // Each package's cache request comes before its start.
        EXPECT_LT(host.IndexOf(std::string("cache:") + package), host.IndexOf(std::string("start:") + package));
    }
    EXPECT_EQ(host.log.back(), "ended:succeeded:0");
    // Late or stray answers change nothing.
    executor.OnStepResult(0, false);
    executor.OnCached(1);
    executor.OnActionsDone();
    EXPECT_EQ(host.outcomes.size(), 1u);
}

TEST_F(Executor, AnEmptyPlanEndsAtOnceWithSuccess)
{
    for (RunOperation operation : {RunOperation::Install, RunOperation::Repair, RunOperation::Uninstall})
    {
        host.log.clear();
        ASSERT_TRUE(executor.Start(PlanRun(operation, {})));
        // An empty plan ends inside Start, with no cache request and no RunActions call, whatever
        // the operation.
        EXPECT_EQ(host.log, (std::vector<std::string>{"ended:succeeded:0"})) << "no programs, no cache";
        EXPECT_FALSE(executor.IsRunning());
    }
}

TEST_F(Executor, AnUninstallCachesNothing)
{
    std::vector<PlanPackage> packages = {Package(PackageKind::Main), Package(PackageKind::Standard)};
    // Both packages are marked SameInstalled; the uninstall starts from the last package and needs
    // no cache, so OnActionsDone alone starts step 1.
    packages[0].installedState = packages[1].installedState = SameInstalled;
    ASSERT_TRUE(executor.Start(PlanRun(RunOperation::Uninstall, packages)));
    executor.OnActionsDone();
    EXPECT_TRUE(host.Saw("start:1")) << "the last package first, without waiting for a cache: " << Log();
    executor.OnStepResult(0, false);
    EXPECT_TRUE(host.Saw("start:0"));
    executor.OnStepResult(0, false);
    executor.OnActionsDone();
    EXPECT_TRUE(host.Saw("ended:succeeded:0"));
    for (const std::string& event : host.log)
        EXPECT_NE(event.rfind("cache:", 0), 0u) << event;
}

// Cancel at every point of a two-package install: the run ends once, only
// after what is under way has answered, and starts nothing more.
TEST_F(Executor, CancelAtEveryPoint)
{
    // Each case drives a fresh executor to one point, cancels, and then answers whatever is
    // outstanding; the run has to end exactly once, cancelled with 1602, and start nothing after
    // the cancel.
    struct Case
    {
        const char* point;
        std::function<void(CRunExecutor&)> reach;     // from Start to the point
        std::function<void(CRunExecutor&)> inFlight;  // answers what is under way; null when nothing is
        const char* lastStart;                         // the last step started, or ""
    };
    // The cannot-be-stopped case answers 0, yet the run still ends cancelled with 1602, because
    // the cancel decides the outcome whatever the last step returned.
    const Case cases[] = {
        {"waiting for the first package's files", [](CRunExecutor&) {}, nullptr, ""},
        {"programs before the first step", [](CRunExecutor& e) { e.OnCached(0); },
         [](CRunExecutor& e) { e.OnActionsDone(); }, ""},
        {"first step in the engine",
         [](CRunExecutor& e) {
             e.OnCached(0);
             e.OnActionsDone();
         },
         [](CRunExecutor& e) { e.OnStepResult(1602, false); }, "start:0"},
        {"a program package that cannot be stopped and then finishes",
         [](CRunExecutor& e) {
             e.OnCached(0);
             e.OnActionsDone();
         },
         [](CRunExecutor& e) { e.OnStepResult(0, false); }, "start:0"},
        {"between the steps, waiting for the second package's files",
         [](CRunExecutor& e) {
             e.OnCached(0);
             e.OnActionsDone();
             e.OnStepResult(0, false);
         },
         nullptr, "start:0"},
        {"programs after the last step",
         [](CRunExecutor& e) {
             e.OnCached(0);
             e.OnCached(1);
             e.OnActionsDone();
             e.OnStepResult(0, false);
             e.OnActionsDone();
             e.OnStepResult(0, false);
         },
         [](CRunExecutor& e) { e.OnActionsDone(); }, "start:1"},
    };
    for (const Case& c : cases)
    {
        CRecordingHost host;
        CRunExecutor executor(host);
        ASSERT_TRUE(executor.Start(InstallOf(2)));
        c.reach(executor);
        // Events logged after this point may only be the step cancel or the end.
        const size_t before = host.log.size();
        executor.Cancel();
        // With nothing outstanding, Cancel ends the run at once; otherwise the run stays alive
        // until the outstanding answer arrives.
        if (c.inFlight)
        {
            EXPECT_TRUE(host.outcomes.empty()) << c.point << ": ended with something still under way";
            EXPECT_TRUE(executor.IsRunning()) << c.point;
            c.inFlight(executor);
        }
        ASSERT_EQ(host.outcomes.size(), 1u) << c.point;
        EXPECT_EQ(host.outcomes[0].end, RunEnd::Cancelled) << c.point;
        EXPECT_EQ(host.outcomes[0].exitCode, 1602) << c.point;
        EXPECT_FALSE(executor.IsRunning()) << c.point;
        // Nothing new was started after the cancel.
        for (size_t i = before; i < host.log.size(); ++i)
            EXPECT_TRUE(host.log[i] == "cancel-step" || host.log[i].rfind("ended:", 0) == 0)
                << c.point << ": " << host.log[i];
        std::string lastStart;
        for (const std::string& event : host.log)
            if (event.rfind("start:", 0) == 0)
                lastStart = event;
        // The last start shows how far the run got; an empty string means no step started.
        EXPECT_EQ(lastStart, c.lastStart) << c.point;
        // Answers that come after the end change nothing.
        executor.OnCached(1);
        executor.OnActionsDone();
        executor.OnStepResult(0, false);
        EXPECT_EQ(host.outcomes.size(), 1u) << c.point;
    }
}

TEST_F(Executor, ACancelReachesTheStepInTheEngine)
{
    ASSERT_TRUE(executor.Start(InstallOf(1)));
    ReachStart(0);
    // A second Cancel sends no second request to the step.
    executor.Cancel();
    executor.Cancel();
    EXPECT_EQ(host.Count("cancel-step"), 1u);
    executor.OnStepResult(1602, false);
    ASSERT_EQ(host.outcomes.size(), 1u);
    // A 1602 from the step itself marks the outcome stepCancelled.
    EXPECT_TRUE(host.outcomes[0].stepCancelled) << "the step answered the cancel itself";
}

TEST_F(Executor, APackageThatFailsEndsTheRunThere)
{
    ASSERT_TRUE(executor.Start(InstallOf(3)));
    // Packages cached early still never start after an earlier package fails.
    executor.OnCached(1);
    executor.OnCached(2);
    ReachStart(0);
    executor.OnStepResult(0, false);
    executor.OnActionsDone();
    // A 1603 from step 1 ends the run Failed with that code, and the log then ends at the end
    // event, so the programs after the last step never run.
    executor.OnStepResult(1603, false);
    ASSERT_EQ(host.outcomes.size(), 1u);
    EXPECT_EQ(host.outcomes[0].end, RunEnd::Failed);
    EXPECT_EQ(host.outcomes[0].exitCode, 1603);
    EXPECT_FALSE(host.outcomes[0].cachingFailed);
    EXPECT_FALSE(host.Saw("start:2")) << "the third package never starts";
    EXPECT_FALSE(host.Saw("begin:2/3"));
    EXPECT_EQ(host.log.back(), "ended:failed:1603") << "no programs after a failure";
}

TEST_F(Executor, CachingThatFailsEndsTheRunOnceNothingIsUnderWay)
{
    // The second package's files fail while the first package installs.
    ASSERT_TRUE(executor.Start(InstallOf(2)));
    ReachStart(0);
    // A cache failure for a later package waits for the running step, and that step's success does
    // not save the run.
    executor.OnCacheFailed(1);
    EXPECT_TRUE(host.outcomes.empty()) << "the first package is still installing";
    executor.OnStepResult(0, false);
    ASSERT_EQ(host.outcomes.size(), 1u);
    EXPECT_EQ(host.outcomes[0].end, RunEnd::Failed);
    // A caching failure ends with 1603 and sets cachingFailed, so the host can tell it from a
    // package's own 1603.
    EXPECT_EQ(host.outcomes[0].exitCode, 1603);
    EXPECT_TRUE(host.outcomes[0].cachingFailed);
    EXPECT_FALSE(host.Saw("start:1"));

    // The first package's files fail: nothing is under way, the run ends at once.
    CRecordingHost other;
    CRunExecutor waiting(other);
    ASSERT_TRUE(waiting.Start(InstallOf(2)));
    // With nothing started, the failure ends the run inside OnCacheFailed, and step 0 never
    // begins.
    waiting.OnCacheFailed(0);
    ASSERT_EQ(other.outcomes.size(), 1u);
    EXPECT_TRUE(other.outcomes[0].cachingFailed);
    EXPECT_FALSE(other.Saw("begin:0/2"));
}

TEST_F(Executor, ARestartAskedForByAStepEndsTheRunWith3010Or1641)
{
    // 1641: the package has begun the restart itself, and the caller is
    // told so (a deployment tool then waits for the restart).
    const struct
    {
        unsigned code;
        bool restart;
        int exitCode;
    } answers[] = {{3010, false, 3010}, {1641, false, 1641}, {0, true, 3010}, {1641, true, 1641}};
    for (const auto& answer : answers)
    {
        CRecordingHost host;
        CRunExecutor executor(host);
        ASSERT_TRUE(executor.Start(InstallOf(2)));
        executor.OnCached(0);
        executor.OnCached(1);
        executor.OnActionsDone();
        executor.OnStepResult(answer.code, answer.restart);
        executor.OnActionsDone();
        EXPECT_TRUE(host.Saw("start:1")) << answer.code << ": a restart does not stop the run";
        executor.OnStepResult(0, false);
        executor.OnActionsDone();
        ASSERT_EQ(host.outcomes.size(), 1u);
        EXPECT_EQ(host.outcomes[0].end, RunEnd::Succeeded);
        EXPECT_TRUE(host.outcomes[0].restartRequired);
        // restartInitiated is set only when the exit code is 1641.
        EXPECT_EQ(host.outcomes[0].restartInitiated, answer.exitCode == 1641) << answer.code;
        EXPECT_EQ(host.outcomes[0].exitCode, answer.exitCode) << answer.code;
    }
}

TEST_F(Executor, StartAgainIsANewRunAfterTheOldOneHasStopped)
{
    ASSERT_TRUE(executor.Start(InstallOf(1)));
    ReachStart(0);
    executor.Cancel();
    // Start is refused while the cancelled step is still outstanding, even though Cancel was
    // called.
    EXPECT_FALSE(executor.Start(InstallOf(1))) << "the old run's step has not answered yet";
    // The host starts the new run from the old one's end.
    host.onEnded = [this] {
        // The hook clears itself first, so the second run's end does not start a third run.
        host.onEnded = nullptr;
        EXPECT_TRUE(executor.Start(InstallOf(1)));
    };
    // The step's 1602 ends the old run, and the hook starts the new one inside this call, so a run
    // is already going when it returns.
    executor.OnStepResult(1602, false);
    ASSERT_TRUE(executor.IsRunning());
    // The new run repeats the cache request for package 0, which makes two of them in the log.
    EXPECT_EQ(host.Count("cache:0"), 2u) << "the new run asks for its package itself";
    ReachStart(0);
    executor.OnStepResult(0, false);
    executor.OnActionsDone();
    ASSERT_EQ(host.outcomes.size(), 2u);
    EXPECT_EQ(host.outcomes[0].exitCode, 1602);
    EXPECT_EQ(host.outcomes[1].end, RunEnd::Succeeded);
    EXPECT_EQ(host.outcomes[1].exitCode, 0) << "the exit code belongs to the run";
}

// An install of three packages that stops at the third, with the first one
// registered before the run: the second is removed, the first left, and the
// run ends after the removal with the code it stopped with.
TEST_F(Executor, AFailedOrCancelledInstallRollsBackBeforeItEnds)
{
    struct Case
    {
        const char* what;
        unsigned code;        // the third step's result
        bool cancelBetween;   // cancel after the second step instead
        const char* ended;
    };
    const Case cases[] = {
        {"the third package fails", 1603, false, "ended:failed:1603"},
        {"the third package is cancelled in the engine", 1602, false, "ended:cancelled:1602"},
        {"cancel between the second and the third", 0, true, "ended:cancelled:1602"},
    };
    for (const Case& c : cases)
    {
        host.log.clear();
        std::vector<PlanPackage> packages(3, Package(PackageKind::Standard));
        // Package 0 was there before the run, so the rollback keeps it; package 1 gets product
        // code D so CurrentRollbackStep can be recognised.
        packages[0].registeredBefore = true;
        packages[1].productCode = L"D";
        RunPlan plan = PlanRun(RunOperation::Install, packages);
        plan.rollback = true;
        ASSERT_TRUE(executor.Start(plan));
        ReachStart(0);
        executor.OnStepResult(0, false);
        ReachStart(1);
        executor.OnStepResult(0, false);
        if (c.cancelBetween)
        {
            // A cancel between steps starts the rollback at once instead of step 2.
            executor.Cancel();
            EXPECT_FALSE(host.Saw("start:2")) << c.what;
        }
        else
        {
            ReachStart(2);
            executor.OnStepResult(c.code, false);
        }
        // rollback:2 counts both steps, the keep for package 0 and the removal of package 1; only
        // the removal reaches StartRollbackStep.
        EXPECT_TRUE(host.Saw("rollback:2")) << c.what << ": " << Log();
        EXPECT_EQ(host.log.back(), "remove:1") << c.what << ": only what this run installed is removed";
        EXPECT_TRUE(executor.IsRollingBack());
        EXPECT_TRUE(executor.IsRunning());
        ASSERT_NE(executor.CurrentRollbackStep(), nullptr);
        EXPECT_EQ(executor.CurrentRollbackStep()->productCode, L"D");
        // Cancel and stray step results do nothing while it rolls back.
        executor.Cancel();
        executor.OnStepResult(0, false);
        executor.OnActionsDone();
        EXPECT_TRUE(host.outcomes.empty()) << c.what << ": " << Log();
        executor.OnRollbackResult(1605); // a failing removal ends the rollback as well
        // The end keeps the code the run stopped with, 1603 or 1602, not the removal's 1605.
        EXPECT_EQ(host.log.back(), c.ended) << c.what << ": " << Log();
        EXPECT_FALSE(executor.IsRunning());
        // outcomes is cleared at the end of each case and log at its start, so each case sees only
        // its own run.
        host.outcomes.clear();
    }
}

TEST_F(Executor, RemovalsRunOneAtATimeLastFirst)
{
    std::vector<PlanPackage> packages(3, Package(PackageKind::Standard));
    RunPlan plan = PlanRun(RunOperation::Install, packages);
    plan.rollback = true;
    ASSERT_TRUE(executor.Start(plan));
    ReachStart(0);
    executor.OnStepResult(0, false);
    ReachStart(1);
    executor.OnStepResult(0, false);
    ReachStart(2);
    executor.OnStepResult(1603, false);
    // Step 2 failed on its own, so the removals start at package 1; each OnRollbackResult starts
    // the next removal, and the last one ends the run.
    EXPECT_EQ(host.log.back(), "remove:1");
    EXPECT_FALSE(host.Saw("remove:0")) << "one removal at a time";
    executor.OnRollbackResult(0);
    EXPECT_EQ(host.log.back(), "remove:0");
    executor.OnRollbackResult(0);
    EXPECT_EQ(host.log.back(), "ended:failed:1603");
    executor.OnRollbackResult(0); // stray: nothing more
    EXPECT_EQ(host.outcomes.size(), 1u);
}

TEST_F(Executor, NothingToUndoOrNoRollbackEndsAtOnce)
{
    struct Case
    {
        const char* what;
        bool rollback;
        bool registeredBefore;
        bool announced; // the rollback names what it leaves
    };
    // With rollback off nothing is announced; with only the first package installed before, the
    // rollback has one keep step and no removal, so it is announced and the run ends at once.
    const Case cases[] = {
        {"rollback off", false, false, false},
        {"only a package installed before the run", true, true, true},
    };
    for (const Case& c : cases)
    {
        RunTwoAndEndTheSecond(c.rollback, c.registeredBefore, 1603);
        EXPECT_EQ(host.Saw("rollback:1"), c.announced) << c.what << ": " << Log();
        EXPECT_EQ(host.log.back(), "ended:failed:1603") << c.what;
        EXPECT_FALSE(host.Saw("remove:0")) << c.what;
    }
}

TEST_F(Executor, TheOutcomeSaysWhetherEverythingWasUndone)
{
    struct Case
    {
        const char* what;
        bool rollback;
        bool firstRegisteredBefore;
        unsigned secondResult;  // the second package's install
        unsigned removalResult; // the first package's removal, when asked for
        UndoneChanges undone;
    };
    // undone is NotTried when no rollback was attempted (success or rollback off), All when every
    // removal answered 0, 3010 or 1605, and Part when a removal fails or a package installed
    // before is left.
    const Case cases[] = {
        {"succeeded", true, false, 0, 0, UndoneChanges::NotTried},
        {"rollback off", false, false, 1603, 0, UndoneChanges::NotTried},
        {"removed", true, false, 1603, 0, UndoneChanges::All},
        {"removed, restart due", true, false, 1603, 3010, UndoneChanges::All},
        {"already gone", true, false, 1603, 1605, UndoneChanges::All},
        {"removal failed", true, false, 1603, 1603, UndoneChanges::Part},
        {"installed before: stays", true, true, 1603, 0, UndoneChanges::Part},
        {"cancelled, removed", true, false, 1602, 0, UndoneChanges::All},
    };
    for (const Case& c : cases)
    {
        RunTwoAndEndTheSecond(c.rollback, c.firstRegisteredBefore, c.secondResult);
        // A removal is answered only if one was started; otherwise the run has already ended.
        if (host.Saw("remove:0"))
            executor.OnRollbackResult(c.removalResult);
        // After a successful second step, the programs after the last step still have to report
        // done before the run ends.
        if (c.secondResult == 0)
            executor.OnActionsDone();
        ASSERT_EQ(host.outcomes.size(), 1u) << c.what << ": " << Log();
        EXPECT_EQ(host.outcomes[0].undone, c.undone) << c.what;
        // The exit code stays the second step's result, whatever the removal returned.
        EXPECT_EQ(host.outcomes[0].exitCode, static_cast<int>(c.secondResult)) << c.what << ": the failure's code";
    }
    // A failure at the first package leaves nothing of the run to undo.
    host.outcomes.clear();
    RunPlan plan = InstallOf(2);
    plan.rollback = true;
    ASSERT_TRUE(executor.Start(plan));
    ReachStart(0);
    executor.OnStepResult(1603, false);
    ASSERT_EQ(host.outcomes.size(), 1u);
    // A failure at the first step leaves nothing of this run installed; with rollback on, that
    // counts as All, not NotTried.
    EXPECT_EQ(host.outcomes[0].undone, UndoneChanges::All);
}
