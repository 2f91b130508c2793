#pragma once
// The details pop-up of the Startup Manager: name, command, state, pending
// action, kind of place and exact location of one entry, on a pale yellow
// body with a half-tone shadow. Closes at the first click, key or loss of focus.
// Every text is shown as plain text; text cut off at the height limit is
// elided, and the full text is in the label's tooltip. Each row is as high as
// its label needs at its width, so no line is squeezed or cut.
#include "startup/startup_entry.h"

#include <QFontMetrics>
#include <QRegion>
#include <QWidget>

class QLabel;

// Breaks text at a blank, ",", "-", ".", "/", ":", ";" or "\" near the end of
// each piece that fits width (by an invisible zero-width space, so the text
// reads as it is), so the label's own wrapping can break paths.
// Fills label (word wrap on) and returns the text given to it. Never divides by
// zero and always moves on by at least one character.
QString WrapLabelText(const QString& text, int width, int maxHeight, QLabel* label,
                      const QFontMetrics& metrics, int lookBack);

// A tooltip that shows outside text exactly as written, never as markup.
QString plainToolTip(const QString& text);

// Bytes as text, as the zip manager shows names: UTF-8 as it is, line breaks
// and tabs as \n \r \t, any other control byte or byte that is no UTF-8 as \xnn.
QString bytesText(const std::string& bytes);

class TExpForm : public QWidget {
    Q_OBJECT
public:
    explicit TExpForm(QWidget* parent = nullptr);

    // Fills, sizes and places the pop-up for an entry whose row has its top-left at rowTopLeft (screen).
    void SetItem(const startup::StartupEntry& entry, QPoint rowTopLeft, int rowHeight);

    // The caption label in front of a value label.
    QLabel* captionOf(const QLabel* value) const;
    // The area the texts are drawn on (without the shadow).
    QRect body() const { return MainR; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* lblName;
    QLabel* lblComment; // the entry's description; hidden when it has none
    QLabel* lblCmd;
    QLabel* lblState;
    QLabel* lblAction;
    QLabel* lblFrom;
    QLabel* lblLocation;
    QLabel* lblNote; // why this session will not start it; hidden when it will

    int statIdx = 0;
    int actnIdx = 0;
    QRect MainR;
    QRegion bShadow, sShadow;
    static constexpr int kRows = 8;
    QLabel* captions_[kRows];
    QLabel* values_[kRows];
};
