#pragma once
// Runs the steps of one job on the calling thread and on helper threads that
// live as long as the pool, so a search can hand it many small jobs (one per
// folder) without starting threads for each. run() returns when every step is
// done; a step's exception comes back out of run() on the calling thread.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace findfile {

class WorkPool {
public:
    // helpers: threads besides the caller's (0 runs everything on the caller).
    explicit WorkPool(unsigned helpers);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Calls step(k) once for every k in [0, count), in no set order.
    void run(std::size_t count, const std::function<void(std::size_t)>& step);

private:
    void help();
    void steps();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    const std::function<void(std::size_t)>* step_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::uint64_t job_ = 0; // counts the jobs handed out, so a helper takes each once
    unsigned busy_ = 0;     // helpers still on the current job
    bool stop_ = false;
    std::exception_ptr error_;
    std::vector<std::thread> threads_;
};

} // namespace findfile
