// Long jobs of a page: the busy window, its locks and cancel flag, and the two
// ways a job runs (inline with events let through, or on a worker).
#include "main_window_fixture.h"

#include "shell/ui/busy_job.h"
#include "shell/ui/job_runner.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

using orvtest::MainWindowTest;

TEST_F(MainWindowTest, ABusyJobLocksWhileItLivesAndUndoesAllOnEveryWayOut) {
    TMain_f* w = start();
    QWidget page;
    auto* analyze = new QPushButton("Analyze", &page);
    ui::lockWhileBusy(w->busyLocks(), "analyze", analyze);

    auto run = [&](bool fail) {
        ui::BusyJob job(*w, "Opening list...");
        EXPECT_TRUE(Work_f->isVisible());
        EXPECT_EQ(byName<QLabel>(Work_f, "Label1")->text(), "Opening list...");
        EXPECT_FALSE(analyze->isEnabled());
        EXPECT_TRUE(QApplication::overrideCursor());
        {
            // A nested job shares the window and leaves it open when it ends.
            ui::BusyJob inner(*w, "Working on it...");
            EXPECT_EQ(byName<QLabel>(Work_f, "Label1")->text(), "Working on it...");
        }
        EXPECT_TRUE(Work_f->isVisible());
        if (fail) throw std::runtime_error("disk full");
    };
    for (bool fail : {false, true}) {
        if (fail)
            EXPECT_THROW(run(fail), std::runtime_error);
        else
            run(fail);
        EXPECT_FALSE(Work_f->isVisible()) << fail;
        EXPECT_FALSE(w->busy()) << fail;
        EXPECT_TRUE(analyze->isEnabled()) << fail;
        EXPECT_FALSE(QApplication::overrideCursor()) << fail;
    }
}

TEST_F(MainWindowTest, TheBusyWindowShowsItsWholeTextOrElidesTheMiddle) {
    TMain_f* w = start();
    w->resize(1000, 700);
    ui::BusyJob job(*w, "Removing files...");
    const QString counted = "Removing 94727 of 100000: /home/someone/Pictures/2019/IMG_0001.jpg";
    job.setText(counted);
    QLabel* label = byName<QLabel>(Work_f, "Label1");
    EXPECT_EQ(label->text(), counted);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(counted), label->contentsRect().width());
    EXPECT_TRUE(w->geometry().contains(Work_f->geometry()));
    // A shorter text keeps the width, so the window does not jump while files go.
    const int wide = Work_f->width();
    job.setText("Removing 94728 of 100000: /a");
    EXPECT_EQ(Work_f->width(), wide);
    const QString deep = "Removing 1 of 2: /" + QString("very-long-folder-name/").repeated(40) + "end.jpg";
    job.setText(deep);
    EXPECT_TRUE(label->text().startsWith("Removing 1 of 2: /"));
    EXPECT_TRUE(label->text().endsWith("end.jpg"));
    EXPECT_EQ(label->toolTip(), deep);
    EXPECT_LE(Work_f->width(), w->width());
}

TEST_F(MainWindowTest, ClosingTheWindowCancelsTheRunningJob) {
    TMain_f* w = start();
    ui::BusyJob job(*w, "Working on it...");
    EXPECT_FALSE(job.cancelled());
    w->close();
    EXPECT_TRUE(job.cancelled());
}

TEST_F(MainWindowTest, AWorkerJobReturnsItsResultOrItsExceptionAndPostsToTheWindow) {
    TMain_f* w = start();
    ui::BusyJob job(*w, "Working on it...");
    QLabel label;
    const auto uiThread = QThread::currentThread();
    // The worker hands each notice to the window's thread; the job waits with events running.
    int result = ui::runJob(job, ui::JobMode::Worker, [&] {
        EXPECT_NE(QThread::currentThread(), uiThread);
        for (int i = 1; i <= 3; ++i)
            ui::postToUi(&label, [&label, i, uiThread] {
                EXPECT_EQ(QThread::currentThread(), uiThread);
                label.setText(QString::number(i));
            });
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(waitFor([&] { return label.text() == "3"; }));
    EXPECT_THROW(ui::runJob(job, ui::JobMode::Worker, []() -> int { throw std::runtime_error("bad zip"); }),
                 std::runtime_error);
    EXPECT_EQ(ui::runJob(job, ui::JobMode::Inline, [] { return 7; }), 7);
}

TEST_F(MainWindowTest, AQueuedCallRunsOnceForManyRequests) {
    start();
    QObject context;
    std::atomic<int> runs{0};
    ui::QueuedCall call(&context, [&] { ++runs; });
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i)
            call.request();
    });
    worker.join();
    pump(50);
    EXPECT_EQ(runs.load(), 1);
    call.request(); // a request after it ran schedules it again
    pump(50);
    EXPECT_EQ(runs.load(), 2);
}

} // namespace

namespace {

// A window's Cancel button reaches its job only while the job runs, whichever way the job ends.
TEST(JobSlotTest, TheSlotHoldsTheJobOnlyWhileItRuns) {
    ui::JobSlot slot;
    std::vector<bool> seen; // running, as the window's buttons saw it
    ui::Job job;
    try {
        ui::JobSlot::Running running(slot, job, [&] { seen.push_back(slot.running()); });
        slot.cancel();
        EXPECT_TRUE(job.cancelled());
        ui::runJob(job, ui::JobMode::Worker, [] { throw std::runtime_error("disk full"); });
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(slot.running());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    ui::Job next;
    slot.cancel(); // a press while idle must not reach the next job
    ui::JobSlot::Running running(slot, next);
    EXPECT_FALSE(next.cancelled());
}

} // namespace
