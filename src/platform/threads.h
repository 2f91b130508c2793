#pragma once
// Helper threads for work split across cores. Starting stops quietly where the
// system has no more threads to give: those started (or the caller alone) do
// the work. Every thread is joined before its owner goes, also when the owner
// leaves by an exception, and an exception a thread lets out comes back out of
// join() on the owner's thread.
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// The threads a job may use: wanted, or one per core when wanted is 0.
unsigned threadCount(unsigned wanted = 0);

class HelperThreads {
public:
    // wake is called when the threads are left without join() (the owner leaves
    // early): it must make them end, e.g. by setting a stop flag and notifying.
    explicit HelperThreads(std::function<void()> wake = {});
    ~HelperThreads();
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // Starts up to count more threads; the one started k-th in all (from 1)
    // runs work(k). Returns how many started now.
    unsigned start(unsigned count, const std::function<void(unsigned)>& work);
    unsigned size() const { return static_cast<unsigned>(threads_.size()); }
    // Waits for every thread, then rethrows the first exception one let out.
    void join();

private:
    std::vector<std::thread> threads_;
    std::function<void()> wake_;
    std::mutex mutex_;
    std::exception_ptr error_;
};

// Calls step(i) once for every i below count on up to threads threads (0: one
// per core), the caller's among them, handing out slice items at a time. After
// each slice the caller's thread calls between(done) with the items done so far
// (progress, cancel): false stops handing out items. A step's exception stops
// the others and comes out here. True when every item ran.
bool parallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& step,
                 const std::function<bool(std::size_t done)>& between = {}, std::size_t slice = 64);

} // namespace platform
