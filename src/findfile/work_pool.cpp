#include "findfile/work_pool.h"

#include <algorithm>
#include <utility>

namespace findfile {

WorkPool::WorkPool(unsigned helpers) {
    helpers_.start(helpers, [this](unsigned) { help(); });
}

WorkPool::~WorkPool() = default;

std::shared_ptr<WorkPool::Job> WorkPool::post(std::size_t count, std::function<void(std::size_t)> step) {
    auto job = std::make_shared<Job>(count, std::move(step));
    if (count == 0) return job;
    {
        std::lock_guard lock(mutex_);
        open_.push_back(job);
    }
    if (count == 1)
        work_.notify_one();
    else
        work_.notify_all();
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
    if (it == open_.end()) it = open_.begin();
    if (it == open_.end()) return false;
    job = *it;
    const std::size_t k = job->next_++;
    if (job->next_ == job->count_) open_.erase(it);
    lock.unlock();
    std::exception_ptr error;
    try {
        job->step_(k);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    if (error) {
        if (!job->error_) job->error_ = error;
        // The steps not yet taken are skipped.
        if (job->next_ < job->count_) {
            job->remaining_ -= job->count_ - job->next_;
            job->next_ = job->count_;
            open_.erase(std::remove(open_.begin(), open_.end(), job), open_.end());
        }
    }
    if (--job->remaining_ == 0) finished_.notify_all();
    return true;
}

void WorkPool::help() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stop_ || !open_.empty(); });
        if (stop_) return;
        claim(lock, nullptr);
    }
}

void WorkPool::finish(Job& job) {
    std::unique_lock lock(mutex_);
    while (job.remaining_ > 0) {
        if (!claim(lock, &job)) finished_.wait(lock, [&] { return job.remaining_ == 0 || !open_.empty(); });
    }
    if (job.error_) std::rethrow_exception(std::exchange(job.error_, nullptr));
}

void WorkPool::run(std::size_t count, const std::function<void(std::size_t)>& step) {
    auto job = post(count, [&step](std::size_t k) { step(k); });
    finish(*job);
}

} // namespace findfile
