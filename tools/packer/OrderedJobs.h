// Runs numbered jobs side by side on worker threads and hands their results
// on in the jobs' order, so that what comes out does not depend on how many
// threads ran them or which finished first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct OrderedJobs
{
    // Jobs 0 to count - 1.
    std::size_t count = 0;
    // How many jobs run side by side; 1 runs each on the calling thread.
    unsigned threads = 1;
    // A job starts only while fewer than this many jobs from the next one to
    // hand on are running or waiting: it bounds the results held at once.
    std::size_t window = 1;
    // Jobs the calling thread does itself when their turn comes, for one
    // whose result would be too large to hold; their neighbours still run
    // meanwhile.
    std::function<bool(std::size_t)> runsInTurn = [](std::size_t) { return false; };
};

// Runs `produce` on each job (on a worker) and then `handOn` with its result
// (on the calling thread, in order); a job that `runsInTurn` goes to `runInTurn`
// alone on the calling thread instead. The first of `handOn` or `runInTurn`
// to return false stops the run: no later job starts, the running ones end
// and their results are dropped, and false is returned.
template <typename Result>
bool RunInOrder(const OrderedJobs& jobs, const std::function<Result(std::size_t)>& produce,
                const std::function<bool(std::size_t, Result&)>& handOn,
                const std::function<bool(std::size_t)>& runInTurn)
{
    if (jobs.threads <= 1)
    {
        for (std::size_t job = 0; job < jobs.count; ++job)
        {
            bool succeeded = false;
            if (jobs.runsInTurn(job))
                succeeded = runInTurn(job);
            else
            {
                Result result = produce(job);
                succeeded = handOn(job, result);
            }
            if (!succeeded)
                return false;
        }
        return true;
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::optional<Result>> results(jobs.count);
    std::size_t nextJob = 0;      // the next job a worker may take
    std::size_t nextHandedOn = 0; // the next job whose result goes on
    bool stopping = false;
    const std::size_t window = jobs.window == 0 ? 1 : jobs.window;

    auto work = [&] {
        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            while (nextJob < jobs.count && jobs.runsInTurn(nextJob))
                ++nextJob;
            if (stopping || nextJob >= jobs.count)
                return;
            if (nextJob >= nextHandedOn + window)
            {
                changed.wait(guard);
                continue;
            }
            const std::size_t job = nextJob++;
            guard.unlock();
            Result result = produce(job);
            guard.lock();
            results[job].emplace(std::move(result));
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < jobs.threads; ++i)
        workers.emplace_back(work);

    bool succeeded = true;
    for (std::size_t job = 0; job < jobs.count && succeeded; ++job)
    {
        if (jobs.runsInTurn(job))
            succeeded = runInTurn(job);
        else
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return results[job].has_value(); });
            Result result = std::move(*results[job]);
            results[job].reset();
            guard.unlock();
            succeeded = handOn(job, result);
        }
        {
            const std::lock_guard<std::mutex> guard(lock);
            nextHandedOn = job + 1;
            stopping = !succeeded;
        }
        changed.notify_all();
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    return succeeded;
}
