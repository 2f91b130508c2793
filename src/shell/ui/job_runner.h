#pragma once
// The one way a window runs a long engine job. The engine stays plain C++: it
// reports through its observer and stops on a cancel flag. Either
//   - inline (JobMode::Inline): the engine runs on the UI thread and the
//     observer calls job.letEventsRun() where the design lets messages run; or
//   - on a worker (JobMode::Worker): the engine runs on its own thread, runJob
//     waits in a local event loop, and the observer hands each UI change to
//     job's thread with postToUi / QueuedCall (never touching widgets itself).
// Both ways the job owns the cancel flag; a BusyJob also shows the busy window.
#include "shell/ui/busy_job.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>

namespace ui {

enum class JobMode { Inline, Worker };

// Runs fn on context's thread from any thread; dropped if context is gone by then.
void postToUi(QObject* context, std::function<void()> fn);

// A call any thread may request; it runs once on context's thread however many
// requests came in before it ran (so a fast worker's notices become one batch).
class QueuedCall {
public:
    QueuedCall(QObject* context, std::function<void()> fn) : context_(context), fn_(std::move(fn)) {}
    void request();
    // Runs it now on the context's thread (clears a pending request's mark first).
    void runNow();

private:
    QPointer<QObject> context_;
    std::function<void()> fn_;
    std::mutex lock_;
    bool pending_ = false;
};

namespace detail {
// Runs work on a new thread and waits for it in a local event loop.
void runOnWorker(const std::function<void()>& work);
} // namespace detail

// Runs work (the engine call) in the chosen mode and returns what it returns.
// An exception thrown by the work comes out here, on the calling thread.
template <class Work> auto runJob(Job& job, JobMode mode, Work&& work) -> std::invoke_result_t<Work&> {
    using R = std::invoke_result_t<Work&>;
    (void)job; // the observer holds the job; this keeps the busy window's lifetime visible to the caller
    if (mode == JobMode::Inline) return work();
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
        detail::runOnWorker([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<R> result;
        detail::runOnWorker([&] {
            try {
                result.emplace(work());
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace ui
