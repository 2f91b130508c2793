/*
 * Hands the steps of posted jobs to threads that live as long as the pool, and to callers waiting
 * in finish(). post() queues a job on open_ and wakes sleepers; helpers wait on work_, waiters on
 * diskWork_, and every pass through claim() takes one step index under the mutex, runs the step
 * unlocked, then records whether it was slow and counts the job down. finish() takes its own job's
 * steps first and sleeps on finished_ when nothing is left to take. The first exception a job's
 * steps throw is kept on the job and rethrown once by finish().
 */
#include "findfile/work_pool.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <utility>

namespace findfile {

namespace {
// A step that reads a cached file takes tens of microseconds; one that waits on
// a disk, milliseconds.
constexpr auto kSlowStep = std::chrono::microseconds(100);
// Of the last 64 steps: waiters join at this many slow ones.
constexpr int kWaitingShare = 32;
} // namespace

WorkPool::WorkPool(unsigned helpers, unsigned waiters) {
    // Waiters are started only when every requested helper started.
    const unsigned started = helpers_.start(helpers, [this](unsigned) { help(false); });
    if (started == helpers) helpers_.start(waiters, [this](unsigned) { help(true); });
}

bool WorkPool::waiting() const {
    // Example: with 40 of the last 64 steps slow, popcount gives 40 ≥ 32 and waiters take steps;
    // once it falls to 31, they stop claiming.
    return std::popcount(slowSteps_) >= kWaitingShare;
}

WorkPool::~WorkPool() = default;

std::shared_ptr<WorkPool::Job> WorkPool::post(std::size_t count, std::function<void(std::size_t)> step) {
    auto job = std::make_shared<Job>(count, std::move(step));
    // An empty job is never queued; its remaining_ is already 0, so finish() returns at once.
    if (count == 0) return job;
    bool disk;
    {
        std::lock_guard lock(mutex_);
        open_.push_back(job);
        // Read under the lock, so the choice matches the slow-step history at the moment of
        // queueing.
        disk = waiting();
    }
    // One step needs one thread; more steps wake every helper.
    if (count == 1)
        work_.notify_one();
    else
        work_.notify_all();
    // Waiters are woken only while steps are mostly slow.
    if (disk) diskWork_.notify_all();
    return job;
}

bool WorkPool::done(const Job& job) const {
    std::lock_guard lock(mutex_);
    return job.remaining_ == 0;
}

bool WorkPool::claim(std::unique_lock<std::mutex>& lock, Job* preferred) {
    std::shared_ptr<Job> job;
    auto it = preferred ? std::find_if(open_.begin(), open_.end(),
                                       [&](const std::shared_ptr<Job>& j) { return j.get() == preferred; })
                        : open_.end();
    // The preferred job may have no steps left to hand out; then the oldest open job is taken
    // instead.
    if (it == open_.end()) it = open_.begin();
    if (it == open_.end()) return false;
    job = *it;
    const std::size_t k = job->next_++;
    // Once its last index is handed out, the job leaves open_, but the local shared_ptr keeps it
    // alive until this step returns.
    if (job->next_ == job->count_) open_.erase(it);
    // The step runs unlocked so that other threads can claim steps at the same time.
    lock.unlock();
    std::exception_ptr error;
    const auto start = std::chrono::steady_clock::now();
    try {
        job->step_(k);
    } catch (...) {
        error = std::current_exception();
    }
    const bool slow = std::chrono::steady_clock::now() - start > kSlowStep;
    lock.lock();
    const bool wasWaiting = waiting();
    // The newest result enters bit 0 and the oldest drops off the top of the 64 bits.
    slowSteps_ = (slowSteps_ << 1) | (slow ? 1 : 0);
    // Waiters are woken only when the share crosses the threshold, not after every slow step.
    if (!wasWaiting && waiting()) diskWork_.notify_all();
    if (error) {
        if (!job->error_) job->error_ = error;
        // The steps not yet taken are skipped.
        if (job->next_ < job->count_) {
            // Example: count 10, next_ 4 when a step throws: remaining_ drops by 6, so only the
            // four steps already claimed still count down.
            job->remaining_ -= job->count_ - job->next_;
            job->next_ = job->count_;
            open_.erase(std::remove(open_.begin(), open_.end(), job), open_.end());
        }
    }
    if (--job->remaining_ == 0) finished_.notify_all();
    return true;
}

void WorkPool::help(bool waiter) {
    std::unique_lock lock(mutex_);
    for (;;) {
        (waiter ? diskWork_ : work_).wait(lock, [&] {
            // A helper wakes for any open job; a waiter also needs most recent steps to be slow.
            return stop_ || (!open_.empty() && (!waiter || waiting()));
        });
        if (stop_) return;
        // claim() returns with the lock held again, ready for the next wait.
        claim(lock, nullptr);
    }
}

void WorkPool::finish(Job& job) {
    std::unique_lock lock(mutex_);
    while (job.remaining_ > 0) {
        // With no open step anywhere, it sleeps until its job ends or new work arrives, which it
        // may then help with even if that work belongs to other jobs.
        if (!claim(lock, &job)) finished_.wait(lock, [&] { return job.remaining_ == 0 || !open_.empty(); });
    }
    // Clearing error_ means the exception is thrown only once.
    if (job.error_) std::rethrow_exception(std::exchange(job.error_, nullptr));
}

void WorkPool::run(std::size_t count, const std::function<void(std::size_t)>& step) {
    // The step is captured by reference; finish() returns only after every step has run or been
    // skipped, so the reference is never used after run() returns.
    auto job = post(count, [&step](std::size_t k) { step(k); });
    finish(*job);
}

} // namespace findfile
