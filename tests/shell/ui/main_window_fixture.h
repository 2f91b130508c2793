#pragma once
// A started suite for window tests: the start-up windows inside a sandbox, with
// scripted dialogs and recording desktop services so nothing leaves the test.
#include "app/app_windows.h"
#include "platform/fakes.h"
#include "shell/ui/main_window.h"
#include "shell/ui/resources.h"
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
    void TearDown() override { ui::destroyApplicationWindows(); }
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
    // Creates the windows (optionally after preparing the data folders) and shows the main window.
    TMain_f* start(bool show = true) {
        ui::createApplicationWindows();
        if (show) Main_f->show();
        return Main_f;
    }
    // Lets events run until the condition holds or a few seconds passed.
    static bool waitFor(const std::function<bool()>& condition, int limitMs = 5000) {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }
    static void pump(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    platform::FakeServicesGuard services;
    DialogScript dialogs;
};

} // namespace orvtest
