#pragma once
// The "Messages" window: progress and results of zip operations and failed
// restorations. Every close clears it for the next use.
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;

class TMsgform : public QWidget {
    Q_OBJECT
public:
    explicit TMsgform(QWidget* parent = nullptr);
    // Adds a line to the Summary page as plain text (names from outside never render as markup).
    void addSummaryLine(const QString& line);

    QTabWidget* pages;
    QWidget* tsSummary;
    QWidget* tsDetails;
    QTextEdit* summaryText;
    QTreeWidget* detailsList;
    QWidget* progressPanel;
    QLabel* FileBeingZipped;
    QLabel* infoLabel;
    QLabel* progressLabel;
    QProgressBar* itemProgress;
    QPushButton* closeButton;  // "Close"
    QPushButton* cancelButton; // "Cancel"
    QCheckBox* cbCloseAuto;
    QProgressBar* totalProgress;

    // "Cancel": the running zip operation's cancel request (the extraction window's flag).
    std::function<void()> cancelRequested;
    // Show and close drop the pending entries of the rename window.
    std::function<void()> dropPendingRenames;

protected:
    void showEvent(QShowEvent*) override;
    void closeEvent(QCloseEvent*) override;
};
