#include "shell/ui/job_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace ui {

void postToUi(QObject* context, std::function<void()> fn) {
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void QueuedCall::request() {
    {
        std::lock_guard guard(lock_);
        if (pending_) return;
        pending_ = true;
    }
    QObject* context = context_.data();
    if (!context) return;
    QMetaObject::invokeMethod(
        context, [this] { runNow(); }, Qt::QueuedConnection);
}

void QueuedCall::runNow() {
    {
        std::lock_guard guard(lock_);
        pending_ = false; // requests from now on need another pass
    }
    if (fn_) fn_();
}

namespace detail {

void runOnWorker(const std::function<void()>& work) {
    QEventLoop loop;
    QThread* thread = QThread::create([&work] { work(); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // The thread may have finished before the loop started listening.
    if (!thread->isFinished()) loop.exec();
    thread->wait();
    delete thread;
}

} // namespace detail

} // namespace ui
