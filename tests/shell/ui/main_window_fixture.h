#pragma once
// A started shell for window tests: the main window and its busy window inside
// a sandbox, with scripted dialogs and recording desktop services so nothing
// leaves the test. Fixtures of tool pages override createWindows() to add and
// register their pages the way src/app does; tests of the whole suite use the
// program's own creation (tests/app).
#include "platform/fakes.h"
#include "shell/ui/main_window.h"
#include "shell/ui/resources.h"
#include "shell/ui/work_form.h"
#include "support/by_name.h"
#include "support/sandbox.h"
#include "support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <functional>
#include <vector>

namespace orvtest {

class MainWindowTest : public SandboxTest {
protected:
    void TearDown() override { destroyWindows(); }
    // What the suite asked the desktop to open, as addresses.
    std::vector<QUrl> opened() {
        std::vector<QUrl> out;
        for (const auto& call : services.desktop().calls) {
            if (call.action == "openPath")
                out.push_back(QUrl::fromLocalFile(QString::fromStdString(call.argument)));
            if (call.action == "openUrl") out.push_back(QUrl(QString::fromStdString(call.argument)));
        }
        return out;
    }
    // Creates the windows and shows the main window.
    TMain_f* start(bool show = true) {
        createWindows();
        if (show) Main_f->show();
        return Main_f;
    }
    // The shell alone; an override creates its pages between createShell() and startPages().
    virtual void createWindows() {
        createShell();
        Main_f->startPages();
    }
    virtual void destroyWindows() {
        delete Main_f; // the other windows are its children
        Main_f = nullptr;
        Work_f = nullptr;
    }
    void createShell() {
        Main_f = new TMain_f;
        Work_f = new TWork_f(Main_f);
        Main_f->setBusyWindow(Work_f);
    }
    // Lets events run until the condition holds or a few seconds passed.
    static bool waitFor(const std::function<bool()>& condition, int limitMs = 5000) {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }
    // A window's widget or action that it keeps to itself, by its object name.
    template <class T> static T* byName(const QObject* root, const QString& name) {
        return orvtest::byName<T>(root, name);
    }
    static void pump(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    platform::FakeServicesGuard services;
    DialogScript dialogs;
    TMain_f* Main_f = nullptr;
    TWork_f* Work_f = nullptr;
};

} // namespace orvtest
