#pragma once
// What the duplicates and find window commands share: one offscreen application, a
// scratch home for the settings the windows write, a dialog service that answers as a
// person who reads and goes on, and a probe of how late the window's event loop runs.
#include "shell/ui/dialog_service.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QApplication;

namespace bench {

// The application, made once for every run of --repeat (after the scratch home is set).
QApplication& windowApplication();

// Answers Yes/Ok, keeps every message shown, and picks the folders it was given in turn.
class ReadingDialogs : public ui::DialogService {
public:
    QStringList shown;
    QStringList folders;
    ui::Button ask(QWidget*, const QString&, const QString&, unsigned buttons, ui::Icon) override;
    void inform(QWidget*, const QString&, const QString& text, ui::Icon) override;
    std::optional<QString> chooseFolder(QWidget*, const QString&, const QString&) override {
        if (folders.isEmpty()) return {};
        return folders.takeFirst();
    }
    std::optional<QString> openFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<QStringList> openFiles(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&, const QString&,
                                    bool) override {
        return {};
    }
    std::optional<QString> askText(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
};

// CPU seconds this thread (the window's) has used so far.
double threadCpuSeconds();

// A timer that should fire every 10 ms on the window's thread: the largest gap between two
// of its ticks is the longest time the window could not repaint or take a click.
class RepaintProbe : public QObject {
public:
    RepaintProbe();
    void start();
    // The longest gap in seconds, the time since the last tick included.
    double stop();
    // When the longest gap ended, in seconds from start().
    double longestAt() const { return static_cast<double>(longestEnd_) / 1e9; }
    // CPU seconds the window's thread ran during that gap: near the gap, the window was busy;
    // near zero, the thread waited (for a lock, or for a core on a loaded machine).
    double longestCpu() const { return longestCpu_; }
    // What the window said when that gap ended (given by where()).
    std::function<QString()> where;
    QString longestWhere() const { return longestWhere_; }

private:
    void tick();
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0, longestEnd_ = 0;
    double lastCpu_ = 0, longestCpu_ = 0;
    QString longestWhere_;
};

} // namespace bench
