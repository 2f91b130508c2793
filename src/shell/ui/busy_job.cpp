/*
 * Scope-bound helpers for long operations: BusyJob hands itself to the host's beginBusy and
 * endBusy, and JobSlot::Running points a slot at a job and restores the previous one. WaitCursor
 * pushes and pops Qt's override cursor, and lockWhileBusy wraps a widget in the callbacks the busy
 * locks take.
 */
#include "shell/ui/busy_job.h"

#include "shell/ui/shell_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

namespace ui {

bool EventThrottle::run(bool now) {
    if (!now && !due()) return false;
    QCoreApplication::processEvents();
    // The timer restarts after the events ran, so the interval counts from the end of the last
    // run.
    last_.start();
    return true;
}

BusyJob::BusyJob(ShellServices& host, const QString& text) : host_(host) {
    host_.beginBusy(*this, text);
}

BusyJob::~BusyJob() {
    host_.endBusy(*this);
}

void BusyJob::setText(const QString& text) {
    host_.setBusyText(text);
}

JobSlot::Running::Running(JobSlot& slot, Job& job, std::function<void()> changed)
    : slot_(slot), previous_(slot.job_), changed_(std::move(changed)) {
    slot_.job_ = &job;
    if (changed_) changed_();
}

JobSlot::Running::~Running() {
    // Restoring the saved pointer rather than clearing it lets nested Running objects on one slot
    // unwind in reverse order.
    slot_.job_ = previous_;
    if (changed_) changed_();
}

WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

} // namespace ui

namespace ui {

void lockWhileBusy(shell::BusyLocks& locks, const QString& name, QWidget* widget,
                   shell::BusyLocks::Kind kind) {
    // The QPointer becomes null when the widget is destroyed; alive reports that, and the getters
    // and setters test it before use.
    QPointer<QWidget> w(widget);
    shell::ControlSwitch control;
    control.alive = [w] { return !w.isNull(); };
    if (kind == shell::BusyLocks::Kind::KeepDownState) {
        control.get = [w] {
            auto* b = qobject_cast<QAbstractButton*>(w.data());
            return b && b->isChecked();
        };
        control.set = [w](bool down) {
            if (auto* b = qobject_cast<QAbstractButton*>(w.data())) b->setChecked(down);
        };
    } else {
        // isEnabled() would also report a disabled parent; the widget's own flag is what we change.
        control.get = [w] { return w && !w->testAttribute(Qt::WA_ForceDisabled); };
        control.set = [w](bool enabled) {
            if (w) w->setEnabled(enabled);
        };
    }
    locks.add(name.toStdString(), kind, std::move(control));
}

} // namespace ui
