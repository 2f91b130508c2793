#pragma once
// The "Information" window: a small progress window for archive tests and the
// rescue and zip-and-delete commands. The zip component reports progress to
// zipProgress(); a press of the button asks it to stop.
#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TsmMsg_f : public QDialog {
    Q_OBJECT
public:
    explicit TsmMsg_f(QWidget* parent = nullptr);

    QLabel* lblInfo;
    QPushButton* stopButton;
    QProgressBar* progressBar;
    bool fCancel = false;

    // Asks the running zip operation to stop (wired by the zip component's user).
    std::function<void()> stopRequested;

    // The zip component's progress event.
    void zipProgress(int totalPercent, const QString& itemName);

protected:
    void showEvent(QShowEvent*) override;
};
