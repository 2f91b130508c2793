/*
 * Runs work on helper threads beside the caller's thread. HelperThreads starts threads until the
 * count or until the system refuses one, keeps the first exception any thread lets out, and join
 * rethrows it on the owner's thread. parallelFor builds on it: every thread takes slices from a
 * shared atomic counter, only the caller reports progress through between, and one stop flag ends
 * all threads on cancel, exception or early exit.
 */
#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

namespace platform {

unsigned threadCount(unsigned wanted) {
    // hardware_concurrency may report 0; the result is then 1.
    return wanted ? wanted : std::max(1u, std::thread::hardware_concurrency());
}

HelperThreads::HelperThreads(std::function<void()> wake) : wake_(std::move(wake)) {}

HelperThreads::~HelperThreads() {
    if (threads_.empty()) return;
    // wake runs before joining, so threads waiting for a signal can end instead of blocking the
    // destructor.
    if (wake_) wake_();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

unsigned HelperThreads::start(unsigned count, const std::function<void(unsigned)>& work) {
    unsigned started = 0;
    for (; started < count; ++started) {
        // Numbers continue across calls: after three threads the next one runs work(4).
        const unsigned index = size() + 1;
        try {
            threads_.emplace_back([this, work, index] {
                try {
                    work(index);
                } catch (...) {
                    std::lock_guard lock(mutex_);
                    // Only the first exception is kept; later ones are dropped.
                    if (!error_) error_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) { // no more threads: go on with those there are
            break;
        }
    }
    return started;
}

void HelperThreads::join() {
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    // exchange clears the stored exception, so a second join does not rethrow it.
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

bool parallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& step,
                 const std::function<bool(std::size_t)>& between, std::size_t slice) {
    slice = std::max<std::size_t>(slice, 1);
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    auto work = [&](bool caller) {
        try {
            for (std::size_t from;
                 !stop.load(std::memory_order_relaxed) && (from = next.fetch_add(slice)) < count;) {
                const std::size_t to = std::min(count, from + slice);
                for (std::size_t i = from; i < to; ++i)
                    step(i);
                done.fetch_add(to - from);
                if (caller && between && !between(done.load())) stop = true;
            }
        } catch (...) {
            // Setting stop first makes the other threads stop taking slices. A helper's rethrow is
            // caught by HelperThreads and comes out of pool.join; the caller's leaves through the
            // pool's destructor.
            stop = true;
            throw;
        }
    };
    // No more helpers than slices beyond the caller's first.
    const std::size_t slices = (count + slice - 1) / slice;
    const auto helpers =
        static_cast<unsigned>(std::min<std::size_t>(threadCount(threads) - 1, slices ? slices - 1 : 0));
    HelperThreads pool([&] { stop = true; });
    pool.start(helpers, [&](unsigned) { work(false); });
    work(true);
    pool.join();
    return !stop.load() && done.load() == count;
}

} // namespace platform
