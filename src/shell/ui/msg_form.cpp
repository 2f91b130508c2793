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

    Panel1 = new QWidget(this);
    auto* top = new QGridLayout(Panel1);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new QLabel("Current file:", Panel1), 0, 0);
    FileBeingZipped = new QLabel(Panel1);
    FileBeingZipped->setObjectName("FileBeingZipped");
    FileBeingZipped->setTextFormat(Qt::PlainText);
    top->addWidget(FileBeingZipped, 0, 1);
    Label1 = new QLabel(Panel1);
    Label1->setTextFormat(Qt::PlainText);
    top->addWidget(Label1, 1, 0, 1, 2);
    Label2 = new QLabel("Progress...", Panel1);
    top->addWidget(Label2, 2, 0);
    pB1 = new QProgressBar(Panel1);
    pB1->hide();
    top->addWidget(pB1, 2, 1);
    top->setColumnStretch(1, 1);
    v->addWidget(Panel1);

    PageControl1 = new QTabWidget(this);
    tsSummary = new QWidget;
    auto* sv = new QVBoxLayout(tsSummary);
    RichEdit1 = new QTextEdit(tsSummary);
    RichEdit1->setReadOnly(true);
    RichEdit1->setAcceptRichText(false);
    sv->addWidget(RichEdit1);
    PageControl1->addTab(tsSummary, "Summary");
    tsDetails = new QWidget;
    auto* dv = new QVBoxLayout(tsDetails);
    ListView1 = new QTreeWidget(tsDetails);
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({"File name", "Action Taken", "File #", "Size (Bytes)", "Completed (%)"});
    const int widths[] = {300, 100, 60, 100, 100};
    for (int i = 0; i < 5; ++i)
        ListView1->setColumnWidth(i, widths[i]);
    dv->addWidget(ListView1);
    PageControl1->addTab(tsDetails, "Details");
    v->addWidget(PageControl1, 1);

    auto* bottom = new QHBoxLayout;
    cbCloseAuto = new QCheckBox("Close automatically", this);
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->hide();
    Button1 = new QPushButton("Close", this);
    Button2 = new QPushButton("Cancel", this);
    bottom->addWidget(cbCloseAuto);
    bottom->addWidget(ProgressBar2, 1);
    bottom->addStretch();
    bottom->addWidget(Button2);
    bottom->addWidget(Button1);
    v->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    connect(Button2, &QPushButton::clicked, this, [this] {
        if (cancelRequested) cancelRequested();
    });
    PageControl1->setCurrentWidget(tsSummary);
    Label1->clear();
}

void TMsgform::addSummaryLine(const QString& line) {
    QTextCursor cursor(RichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    if (!RichEdit1->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(line); // never markup: entry and file names come from outside
    RichEdit1->setTextCursor(cursor);
    RichEdit1->ensureCursorVisible();
}

void TMsgform::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (dropPendingRenames) dropPendingRenames();
}

void TMsgform::closeEvent(QCloseEvent* e) {
    ListView1->clear();
    RichEdit1->clear();
    Panel1->show();
    PageControl1->setCurrentWidget(tsSummary);
    // The second bar was hidden by default; a restoration report hides it and
    // the check box, and the next use shows them again.
    ProgressBar2->setVisible(true);
    cbCloseAuto->setVisible(true);
    if (dropPendingRenames) dropPendingRenames();
    e->accept();
}
