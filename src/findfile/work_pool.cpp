#include "findfile/work_pool.h"

#include <system_error>
#include <utility>

namespace findfile {

WorkPool::WorkPool(unsigned helpers) {
    try {
        for (unsigned i = 0; i < helpers; ++i)
            threads_.emplace_back([this] { help(); });
    } catch (const std::system_error&) {
        // No more threads: those there are (or the caller alone) do the work.
    }
}

WorkPool::~WorkPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void WorkPool::steps() {
    try {
        for (std::size_t k; (k = next_.fetch_add(1)) < count_;)
            (*step_)(k);
    } catch (...) {
        std::lock_guard lock(mutex_);
        if (!error_) error_ = std::current_exception();
        next_ = count_; // the others stop at their next step
    }
}

void WorkPool::help() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || job_ != seen; });
            if (stop_) return;
            seen = job_;
        }
        steps();
        std::lock_guard lock(mutex_);
        if (--busy_ == 0) idle_.notify_one();
    }
}

void WorkPool::run(std::size_t count, const std::function<void(std::size_t)>& step) {
    if (count == 0) return;
    const bool share = count > 1 && !threads_.empty();
    {
        std::lock_guard lock(mutex_);
        step_ = &step;
        count_ = count;
        next_ = 0;
        error_ = nullptr;
        if (share) {
            ++job_;
            busy_ = static_cast<unsigned>(threads_.size());
        }
    }
    if (share) wake_.notify_all();
    steps();
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return busy_ == 0; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

} // namespace findfile
