/*
 * Tests RunInOrder, which produces job results on worker threads and hands them on in job order.
 * RunRecorded gives it a producer that sleeps longer for earlier jobs in each group of eight, so
 * results finish out of order. Under one mutex it records which jobs started, the order of
 * hand-over, and how far a job's start ran ahead of the hand-over. The tests vary threads and
 * window, claim some jobs for the calling thread, and fail one hand-over to show that later jobs
 * stop.
 */
#include "tools/packer/OrderedJobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>

namespace
{
// Records what the jobs and the hand-over see: the order results arrive in,
// and how far ahead of the hand-over any job started.
struct Recorder
{
    std::mutex lock;
    std::vector<std::size_t> handedOn;
    std::set<std::size_t> started;
    std::size_t handedOnCount = 0;
    std::size_t furthestAhead = 0;
};

OrderedJobs Jobs(std::size_t count, unsigned threads, std::size_t window)
{
    OrderedJobs jobs;
    jobs.count = count;
    jobs.threads = threads;
    jobs.window = window;
    return jobs;
}

// failAt defaults to the largest size_t, which no job number reaches, so by default no hand-over
// fails.
bool RunRecorded(const OrderedJobs& jobs, Recorder& recorder, std::size_t failAt = ~std::size_t{0})
{
    const auto produce = [&](std::size_t job) {
        {
            const std::lock_guard<std::mutex> guard(recorder.lock);
            recorder.started.insert(job);
            // handedOnCount is one past the last job handed on, so this counts the jobs not yet
            // handed on, this one included: starting job 6 after job 3 was handed on gives 7 - 4 =
            // 3.
            recorder.furthestAhead = std::max(recorder.furthestAhead, job + 1 - recorder.handedOnCount);
        }
        // Later jobs finish first, so that order has to be restored.
        std::this_thread::sleep_for(std::chrono::milliseconds((7 - job % 8) * 2));
        return job * 10;
    };
    const auto handOn = [&](std::size_t job, std::size_t& result) {
        const std::lock_guard<std::mutex> guard(recorder.lock);
        EXPECT_EQ(result, job * 10);
        recorder.handedOn.push_back(job);
        recorder.handedOnCount = job + 1;
        return job != failAt;
    };
    // Records like handOn but receives no result; jobs that go this way are never passed to
    // produce.
    const auto runInTurn = [&](std::size_t job) {
        const std::lock_guard<std::mutex> guard(recorder.lock);
        recorder.handedOn.push_back(job);
        recorder.handedOnCount = job + 1;
        return job != failAt;
    };
    return RunInOrder<std::size_t>(jobs, produce, handOn, runInTurn);
}

std::vector<std::size_t> Sequence(std::size_t count)
{
    std::vector<std::size_t> numbers(count);
    for (std::size_t i = 0; i < count; ++i)
        numbers[i] = i;
    return numbers;
}
} // namespace

TEST(OrderedJobs, HandsResultsOnInOrderWhateverTheThreads)
{
    for (unsigned threads : {1u, 2u, 4u, 7u})
    {
        SCOPED_TRACE(threads);
        Recorder recorder;
        // The window is twice the thread count, e.g. 14 for 7 threads.
        EXPECT_TRUE(RunRecorded(Jobs(24, threads, 2 * threads), recorder));
        EXPECT_EQ(recorder.handedOn, Sequence(24));
    }
}

TEST(OrderedJobs, StartsNoJobBeyondTheWindow)
{
    Recorder recorder;
    // With 4 threads and a window of 3, a start may run at most 3 jobs ahead of the hand-over.
    EXPECT_TRUE(RunRecorded(Jobs(32, 4, 3), recorder));
    EXPECT_EQ(recorder.handedOn, Sequence(32));
    EXPECT_LE(recorder.furthestAhead, 3u);
    EXPECT_GE(recorder.furthestAhead, 2u); // jobs did run side by side
}

TEST(OrderedJobs, RunsClaimedJobsOnTheCallingThreadInTurn)
{
    OrderedJobs jobs = Jobs(12, 3, 6);
    // Jobs 1, 5 and 9 are claimed for the calling thread.
    jobs.runsInTurn = [](std::size_t job) { return job % 4 == 1; };
    Recorder recorder;
    EXPECT_TRUE(RunRecorded(jobs, recorder));
    EXPECT_EQ(recorder.handedOn, Sequence(12));
    for (std::size_t job : {1u, 5u, 9u})
        EXPECT_EQ(recorder.started.count(job), 0u) << job; // no worker produced it
}

TEST(OrderedJobs, AFailureStopsLaterJobs)
{
    for (unsigned threads : {1u, 3u})
    {
        SCOPED_TRACE(threads);
        Recorder recorder;
        // Job 5's hand-over fails, so jobs 0 to 5 are handed on and none after them.
        EXPECT_FALSE(RunRecorded(Jobs(40, threads, 4), recorder, 5));
        EXPECT_EQ(recorder.handedOn, Sequence(6));
        // Only jobs within the window of the failed one may have started.
        EXPECT_LT(*recorder.started.rbegin(), 5u + 4u);
    }
}
