/*
 * A small fixed-size progress dialog with a label that shortens long item names, a progress bar
 * and one button. The button only sets fCancel and closes the window. The next zipProgress call
 * passes the request on to stopRequested, so the stop is sent from inside the progress report.
 * Each time the window is shown, showEvent centres it over the parent's window and resets the
 * button and the label.
 */
#include "shell/ui/small_msg_form.h"

#include "shell/ui/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A label whose text ends with an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(ui::plainToolTip(text));
        elide();
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        elide();
    }

private:
    // Elides to the label's current width, never below 10 pixels, so a label not yet laid out
    // still shows some text. It calls QLabel::setText directly, so full_ keeps the whole text for
    // the next resize.
    void elide() { QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(10, width()))); }
    QString full_;
};
} // namespace

TsmMsg_f::TsmMsg_f(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("smMsg_f");
    setWindowTitle("Information");
    setFixedSize(380, 110);
    auto* v = new QVBoxLayout(this);
    lblInfo = new ElidedLabel(this);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setTextFormat(Qt::PlainText);
    // Stays hidden until the first show; showEvent makes it visible with empty text.
    lblInfo->hide();
    v->addWidget(lblInfo);
    progressBar = new QProgressBar(this);
    v->addWidget(progressBar);
    auto* row = new QHBoxLayout;
    row->addStretch();
    stopButton = new QPushButton("Cancel", this);
    row->addWidget(stopButton);
    v->addLayout(row);
    connect(stopButton, &QPushButton::clicked, this, [this] {
        fCancel = true;
        close();
    });
}

void TsmMsg_f::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (parentWidget()) {
        QRect m = parentWidget()->window()->geometry();
        move(m.center() - QPoint(width() / 2, height() / 2));
    }
    stopButton->setText("Cancel");
    // The cast is sound because the constructor creates lblInfo as an ElidedLabel.
    static_cast<ElidedLabel*>(lblInfo)->setFullText({});
    lblInfo->show();
}

void TsmMsg_f::zipProgress(int totalPercent, const QString& itemName) {
    progressBar->setValue(totalPercent);
    static_cast<ElidedLabel*>(lblInfo)->setFullText(itemName);
    // A window shown again for the next job starts below 100: it cancels again.
    stopButton->setText(totalPercent >= 100 ? "Close" : "Cancel");
    // fCancel is cleared after forwarding, so one press sends one stop request. With no
    // stopRequested set, the press is simply dropped.
    if (fCancel) {
        if (stopRequested) stopRequested();
        fCancel = false;
    }
}
