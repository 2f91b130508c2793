#include "shell/ui/busy_job.h"

#include "shell/ui/job_runner.h"
#include "shell/ui/shell_services.h"

#include <QCoreApplication>

namespace ui {

BusyJob::BusyJob(ShellServices& host, const QString& text) : host_(host) {
    host_.beginBusy(*this, text);
}

BusyJob::~BusyJob() {
    host_.endBusy(*this);
}

void BusyJob::setText(const QString& text) {
    host_.setBusyText(text);
}

bool BusyJob::letEventsRun(bool now) {
    if (!now && lastRun_.isValid() && lastRun_.elapsed() < intervalMs_) return false;
    QCoreApplication::processEvents();
    lastRun_.start();
    return true;
}

} // namespace ui
