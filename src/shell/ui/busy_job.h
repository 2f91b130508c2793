#pragma once
// One long operation of a page, for as long as the object lives: shows the busy
// window with a text, applies the busy locks, shows the wait cursor and owns the
// cancel flag. The destructor undoes all of it on every way out, exceptions
// included. Nested jobs share the busy window; closing the main window cancels
// every running job.
//
//     ui::BusyJob job(host(), "Working on it...");
//     MyObserver observer(job);             // observer.cancelled() returns job.cancelled()
//     auto result = engine::run(settings, observer);
#include "shell/busy_locks.h"

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <functional>

class QWidget;

namespace ui {

class ShellServices;

// Lets pending events run on the UI thread at most once per interval.
class EventThrottle {
public:
    explicit EventThrottle(int intervalMs = 5) : intervalMs_(intervalMs) {}
    // True when events ran.
    bool run(bool now = false);
    // Whether run() would let events run now.
    bool due() const { return !last_.isValid() || last_.elapsed() >= intervalMs_; }
    // The next run() lets events run whatever the interval.
    void reset() { last_.invalidate(); }

private:
    int intervalMs_;
    QElapsedTimer last_;
};

// A long operation's cancel flag and event pacing, and nothing the person sees:
// for a window that shows its own progress and Stop button (the file finder).
// BusyJob adds the busy window.
class Job {
public:
    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Any thread may cancel and ask; the engine checks at its own fixed points.
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }
    std::atomic<bool>& cancelFlag() { return cancelled_; }

    // For a job run on the UI thread: lets pending events run (repaint, the
    // Cancel button), at most once per interval unless `now`. True when they ran.
    bool letEventsRun(bool now = false) { return events_.run(now); }
    void setEventInterval(int milliseconds) { events_ = EventThrottle(milliseconds); }

private:
    std::atomic<bool> cancelled_{false};
    EventThrottle events_{5};
};

// The long operation itself (see the top of this file).
class BusyJob : public Job {
public:
    BusyJob(ShellServices& host, const QString& text);
    ~BusyJob();

    ShellServices& host() const { return host_; }
    void setText(const QString& text);

private:
    ShellServices& host_;
};

// Where a window keeps its running job for its own Cancel button. A Running
// object fills the slot for its lifetime and empties it on every way out
// (exceptions too), so the button never reaches a job that has ended.
//
//     ui::BusyJob job(host(), "Restoring...");
//     ui::JobSlot::Running running(slot_, job, [this] { updateButtons(); });
class JobSlot {
public:
    class Running {
    public:
        // changed runs now and again when the job ends (enabling the window's buttons).
        Running(JobSlot& slot, Job& job, std::function<void()> changed = {});
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        JobSlot& slot_;
        Job* previous_;
        std::function<void()> changed_;
    };

    bool running() const { return job_ != nullptr; }
    // Cancels the running job; nothing when none runs.
    void cancel() {
        if (job_) job_->cancel();
    }

private:
    Job* job_ = nullptr;
};

// Registers a widget with the busy locks: Disable and Enable act on its enabled
// state; KeepDownState on a checkable button's down state. The entry is ignored
// once the widget is gone.
void lockWhileBusy(shell::BusyLocks& locks, const QString& name, QWidget* widget,
                   shell::BusyLocks::Kind kind = shell::BusyLocks::Kind::Disable);

// The hourglass for the lifetime of the object.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace ui
