/*
 * Builds the Messages window: a progress panel at the top, Summary and Details tabs, and a bottom
 * row with an auto-close check box, an overall progress bar and the Cancel and Close buttons. The
 * widgets are public members that callers fill in directly. Cancel and the show and close events
 * reach the owner only through two optional std::function callbacks, which are checked before each
 * call. Closing resets the contents and visibility so the same window can be shown again.
 */
#include "shell/ui/msg_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

TMsgform::TMsgform(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("Msgform");
    setWindowTitle("Messages");
    resize(728, 420);
    setMinimumSize(639, 417);
    auto* v = new QVBoxLayout(this);

    progressPanel = new QWidget(this);
    auto* top = new QGridLayout(progressPanel);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new QLabel("Current file:", progressPanel), 0, 0);
    FileBeingZipped = new QLabel(progressPanel);
    FileBeingZipped->setObjectName("FileBeingZipped");
    // With plain-text format, a file name containing markup is shown as literal text.
    FileBeingZipped->setTextFormat(Qt::PlainText);
    top->addWidget(FileBeingZipped, 0, 1);
    infoLabel = new QLabel(progressPanel);
    infoLabel->setTextFormat(Qt::PlainText);
    top->addWidget(infoLabel, 1, 0, 1, 2);
    progressLabel = new QLabel("Progress...", progressPanel);
    top->addWidget(progressLabel, 2, 0);
    itemProgress = new QProgressBar(progressPanel);
    itemProgress->hide();
    top->addWidget(itemProgress, 2, 1);
    top->setColumnStretch(1, 1);
    v->addWidget(progressPanel);

    pages = new QTabWidget(this);
    tsSummary = new QWidget;
    auto* sv = new QVBoxLayout(tsSummary);
    summaryText = new QTextEdit(tsSummary);
    summaryText->setReadOnly(true);
    summaryText->setAcceptRichText(false);
    sv->addWidget(summaryText);
    pages->addTab(tsSummary, "Summary");
    tsDetails = new QWidget;
    auto* dv = new QVBoxLayout(tsDetails);
    detailsList = new QTreeWidget(tsDetails);
    detailsList->setRootIsDecorated(false);
    detailsList->setHeaderLabels({"File name", "Action Taken", "File #", "Size (Bytes)", "Completed (%)"});
    // Column widths in pixels, in header order: name 300, action 100, file number 60, size 100,
    // percent 100.
    const int widths[] = {300, 100, 60, 100, 100};
    for (int i = 0; i < 5; ++i)
        detailsList->setColumnWidth(i, widths[i]);
    dv->addWidget(detailsList);
    pages->addTab(tsDetails, "Details");
    v->addWidget(pages, 1);

    auto* bottom = new QHBoxLayout;
    cbCloseAuto = new QCheckBox("Close automatically", this);
    totalProgress = new QProgressBar(this);
    totalProgress->hide();
    closeButton = new QPushButton("Close", this);
    cancelButton = new QPushButton("Cancel", this);
    bottom->addWidget(cbCloseAuto);
    bottom->addWidget(totalProgress, 1);
    bottom->addStretch();
    bottom->addWidget(cancelButton);
    bottom->addWidget(closeButton);
    v->addLayout(bottom);

    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // An empty callback makes Cancel do nothing.
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (cancelRequested) cancelRequested();
    });
    pages->setCurrentWidget(tsSummary);
    infoLabel->clear();
}

void TMsgform::addSummaryLine(const QString& line) {
    QTextCursor cursor(summaryText->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is started only when text already exists, so the first line has no blank line
    // before it. For example, adding "a" then "b" gives two lines, "a" and "b".
    if (!summaryText->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(line); // never markup: entry and file names come from outside
    // Placing the cursor at the end and making it visible scrolls the view to the newest line.
    summaryText->setTextCursor(cursor);
    summaryText->ensureCursorVisible();
}

void TMsgform::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The base handler runs first; then pending rename entries are dropped each time the window is
    // shown.
    if (dropPendingRenames) dropPendingRenames();
}

void TMsgform::closeEvent(QCloseEvent* e) {
    // Clears both pages and shows the progress panel and Summary tab again, so the next use starts
    // empty.
    detailsList->clear();
    summaryText->clear();
    progressPanel->show();
    pages->setCurrentWidget(tsSummary);
    // The second bar was hidden by default; a restoration report hides it and
    // the check box, and the next use shows them again.
    totalProgress->setVisible(true);
    cbCloseAuto->setVisible(true);
    if (dropPendingRenames) dropPendingRenames();
    e->accept();
}
