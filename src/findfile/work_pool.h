#pragma once
// Runs the steps of jobs on helper threads that live as long as the pool, so a
// search can hand it many small jobs (one per folder) without starting threads
// for each. A job may be posted and left to run while the caller goes on (the
// next folder's listing), then finished: the caller takes steps itself while it
// waits. A step's exception comes back out of finish() on the calling thread.
//
// Steps that wait on a cold disk leave the cores idle, and a disk serves many
// requests at once faster than one after another: when many recent steps took
// long, extra threads (waiters) join in until steps are quick again.
#include "platform/threads.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace findfile {

class WorkPool {
public:
    class Job;

    // helpers: threads besides the caller's (0 runs everything on the caller);
    // waiters: threads that take steps only while steps mostly wait.
    explicit WorkPool(unsigned helpers, unsigned waiters = 0);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Queues step(k) for every k in [0, count), to run in no set order.
    std::shared_ptr<Job> post(std::size_t count, std::function<void(std::size_t)> step);
    // True when every step of the job has run.
    bool done(const Job& job) const;
    // Takes the job's steps (then other jobs') on this thread until all of the job's have run.
    void finish(Job& job);
    // post() and finish() in one.
    void run(std::size_t count, const std::function<void(std::size_t)>& step);

private:
    // Claims one step of the first job that has any left; false when none has.
    bool claim(std::unique_lock<std::mutex>& lock, Job* preferred);
    void help(bool waiter);
    // True when waiters should take steps (the pool's mutex held).
    bool waiting() const;

    mutable std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::condition_variable diskWork_;      // the waiters'
    std::deque<std::shared_ptr<Job>> open_; // jobs with steps not yet taken, oldest first
    bool stop_ = false;
    std::uint64_t slowSteps_ = 0; // the last 64 steps, newest in bit 0: 1 for a slow one
    // Last: its threads are stopped and joined before the members they use go.
    platform::HelperThreads helpers_{[this] {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        diskWork_.notify_all();
    }};
};

class WorkPool::Job {
public:
    Job(std::size_t count, std::function<void(std::size_t)> step) : count_(count), step_(std::move(step)) {}

private:
    friend class WorkPool;
    const std::size_t count_;
    std::function<void(std::size_t)> step_;
    std::size_t next_ = 0, remaining_ = count_; // guarded by the pool's mutex
    std::exception_ptr error_;
};

} // namespace findfile
