/*
 * Builds and lays out the details pop-up for one startup entry. WrapLabelText puts invisible break
 * points into long texts so a word-wrapping label can break paths and commands, then cuts the
 * result to a height limit, eliding the last line and moving the full text to the tooltip. SetItem
 * fills the eight rows, stacks them by each label's own height at its width, keeps the pop-up on
 * the screen and builds a window mask from the body plus checkerboard shadow strips; paintEvent
 * draws body, icons, frames and shadow inside that mask. A click, key press, loss of focus or
 * mouse release over a label closes it.
 */
#include "startup/ui/explain_form.h"

#include "platform/paths.h"
#include "startup/startup_places.h"
#include "startup/ui/startup_images.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <cstdio>

namespace {

const QColor kBackground(255, 255, 238);
const QChar kBreak(0x200B); // zero width space

// One-pixel squares where (x + y) % 2 equals parity; tiled along the bottom and right edges, they
// give the half-tone shadow.
QRegion checkerboard(int width, int height, int parity) {
    QRegion region;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + y) % 2 == parity) region += QRect(x, y, 1, 1);
    return region;
}

// States 1 to 4 have a text; any other number gives an empty one.
QString stateText(int state) {
    switch (state) {
    case 1:
        return "Enabled";
    case 2:
        return "Disabled";
    case 3:
        return "Packed for removal";
    case 4:
        return "Ready for removal";
    default:
        return {};
    }
}

// An unchanged state reads "(none)"; 3 and 4 share one wording, and 5 has a wording here but none
// in stateText.
QString actionText(int state, int loaded) {
    if (state == loaded) return "(none)";
    switch (state) {
    case 1:
        return "To be enabled";
    case 2:
        return "To be disabled";
    case 3:
    case 4:
        return "To be packed for removal";
    case 5:
        return "To be removed permanently";
    default:
        return {};
    }
}

// Characters a line may break after; the character itself stays at the end of its piece.
bool isBreak(QChar c) {
    return c == ' ' || c == ',' || c == '-' || c == '.' || c == '/' || c == ':' || c == ';' || c == '\\';
}

} // namespace

QString bytesText(const std::string& bytes) {
    return QString::fromStdString(startup::shownBytes(bytes));
}

QString plainToolTip(const QString& text) {
    return text.isEmpty() ? text : "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>";
}

QString WrapLabelText(const QString& text, int width, int maxHeight, QLabel* label,
                      const QFontMetrics& metrics, int lookBack) {
    QString result;
    QString rest = text;
    width = std::max(width, 1);
    int whole = std::max(metrics.horizontalAdvance(text), 1);
    // Guesses how many characters fit one width from the average advance: e.g. a text of 100
    // characters, 600 px wide, at width 300 gives 50. Every divisor is kept at least 1.
    int estimate = std::max(1, int(qint64(width) * std::max<qsizetype>(text.size(), 1) / whole));
    while (!rest.isEmpty() && metrics.horizontalAdvance(rest) > width) {
        // From the guess, n shrinks until rest.left(n) fits, but never below 1, then grows while
        // one more character still fits; the result is the longest fitting prefix, or one
        // character when even that is too wide.
        int n = std::clamp<int>(estimate, 1, int(rest.size()));
        while (n > 1 && metrics.horizontalAdvance(rest.left(n)) > width)
            --n;
        while (n < rest.size() && metrics.horizontalAdvance(rest.left(n + 1)) <= width)
            ++n;
        int cut = n;
        // Looks at most lookBack + 1 characters back from n for a break character and cuts just
        // after it; when there is none the piece is cut mid-word at n.
        for (int i = n - 1; i >= std::max(0, n - 1 - lookBack); --i) {
            if (isBreak(rest[i])) {
                cut = i + 1;
                break;
            }
        }
        QString piece = rest.left(cut);
        result += piece;
        // An invisible break: a blank there would show in the command as if it were part of it.
        if (!piece.endsWith(' ')) result += kBreak;
        // cut is at least 1, so each pass shortens rest and the loop ends.
        rest.remove(0, cut);
    }
    result += rest;
    // A height of 100000 only leaves room to measure the full wrapped height.
    QRect measured = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, result);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QString shown = result;
    if (measured.height() > maxHeight) {
        // Keep the lines that fit and elide the last one; the tooltip has it all.
        int lines = std::max(1, maxHeight / std::max(metrics.lineSpacing(), 1));
        QString kept;
        QString remaining = result;
        for (int line = 0; line < lines && !remaining.isEmpty(); ++line) {
            int n = int(remaining.size());
            // Backs up to just after the last blank or inserted break before n until the line
            // fits, or by one character when there is none, so each kept line ends at a break.
            while (n > 1 && metrics.horizontalAdvance(remaining.left(n)) > width) {
                int blank = std::max(remaining.lastIndexOf(' ', n - 2), remaining.lastIndexOf(kBreak, n - 2));
                n = blank > 0 ? blank + 1 : n - 1;
            }
            if (line == lines - 1)
                kept += metrics.elidedText(remaining, Qt::ElideRight, width);
            else
                kept += remaining.left(n);
            remaining.remove(0, n);
        }
        shown = kept;
        label->setToolTip(plainToolTip(text));
        measured.setHeight(maxHeight);
    } else {
        label->setToolTip(QString());
    }
    label->setText(shown);
    label->resize(std::min(measured.width(), width) + 1, std::min(measured.height(), maxHeight));
    return shown;
}

TExpForm::TExpForm(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName("ExpForm");
    setAttribute(Qt::WA_StyledBackground, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(false);
    // The pop-up keeps its own colours whatever style the suite wears.
    setStyleSheet("QLabel { color: black; background: transparent; }");
    QFont f("Arial");
    f.setPixelSize(13);
    setFont(f);
    const char* captions[] = {
        "Name:", "Comment:", "Command:", "State:", "Action:", "Load from:", "Location:", "Note:"};
    const char* names[] = {"lblName",   "lblComment", "lblCmd",      "lblState",
                           "lblAction", "lblFrom",    "lblLocation", "lblNote"};
    // Points at each row's member so one loop can create a label, store it in its member and in
    // values_; the caption, name and member arrays must keep the same row order.
    QLabel** values[] = {&lblName,   &lblComment, &lblCmd,      &lblState,
                         &lblAction, &lblFrom,    &lblLocation, &lblNote};
    for (int i = 0; i < kRows; ++i) {
        captions_[i] = new QLabel(captions[i], this);
        captions_[i]->setAlignment(Qt::AlignRight | Qt::AlignTop);
        captions_[i]->setTextFormat(Qt::PlainText);
        *values[i] = new QLabel(this);
        values_[i] = *values[i];
        (*values[i])->setObjectName(names[i]);
        (*values[i])->setTextFormat(Qt::PlainText);
        // Every label gets the filter, so a click released over any label closes the pop-up too.
        captions_[i]->installEventFilter(this);
        (*values[i])->installEventFilter(this);
    }
    // A 41x7 bottom strip and a 7x41 side strip of opposite parity; SetItem tiles them every 40
    // px.
    bShadow = checkerboard(41, 7, 1);
    sShadow = checkerboard(7, 41, 0);
}

QLabel* TExpForm::captionOf(const QLabel* value) const {
    for (int i = 0; i < kRows; ++i)
        if (values_[i] == value) return captions_[i];
    return nullptr;
}

void TExpForm::SetItem(const startup::StartupEntry& e, QPoint rowTopLeft, int rowHeight) {
    // An entry left enabled that this session will not start reads as disabled, with its reason.
    statIdx = e.pending() ? e.loadedState : startup::shownState(e);
    actnIdx = e.pending() ? e.state : statIdx;
    QPoint at = rowTopLeft + QPoint(0, 16);

    QFontMetrics metrics(font());
    constexpr int kWrap = 320, kMaxHeight = 64, kValueX = 100, kCaptionWidth = 74;
    std::string location = e.location.empty() ? startup::locationText(e.type, e.loadedState) : e.location;
    // A path wins over both the stored location and the text derived from type and loaded state.
    if (!e.path.empty()) location = e.path;
    if (!e.conditions.empty()) location += "  (" + e.conditions + ")";
    QString name = bytesText(startup::shownCaption(e));
    if (!e.displayName.empty() && !e.path.empty()) name += " (" + bytesText(e.name) + ")";
    WrapLabelText(name, kWrap, kMaxHeight, lblName, metrics, 8);
    WrapLabelText(bytesText(e.comment), kWrap, kMaxHeight, lblComment, metrics, 8);
    WrapLabelText(bytesText(e.command), kWrap, kMaxHeight, lblCmd, metrics, 8);
    WrapLabelText(bytesText(location), kWrap, kMaxHeight, lblLocation, metrics, 8);
    // The note is emptied for a pending change, so its row is hidden.
    WrapLabelText(bytesText(e.pending() ? std::string() : e.notStarted), kWrap, kMaxHeight, lblNote, metrics,
                  8);
    lblState->setText(stateText(statIdx));
    lblAction->setText(actionText(actnIdx, statIdx));
    lblFrom->setText(startup::typeInfo(e.type).kind);

    // Rows top to bottom, each as high as its label needs at the width it got
    // (the label's own wrapping decides, not an estimate of it).
    int top = 4, right = 0;
    for (int i = 0; i < kRows; ++i) {
        QLabel* value = values_[i];
        // Only the comment and note rows hide when empty; every other row shows even with no text.
        bool shown = !value->text().isEmpty() || (value != lblComment && value != lblNote);
        value->setVisible(shown);
        captions_[i]->setVisible(shown);
        if (!shown) continue;
        QSize size = value->sizeHint();
        // A wrapping label gets its text's natural width plus 4 px, at most kWrap, and the height
        // the label itself needs at that width; a command 500 px wide gets 320 px and as many
        // lines as the label wraps it into.
        if (value->wordWrap()) {
            QFontMetricsF natural(value->font());
            int width = std::min(kWrap, int(std::ceil(natural.horizontalAdvance(value->text()))) + 4);
            size = QSize(width, value->heightForWidth(width));
        }
        // At least 16 px, the height of the state and action icons drawn beside those rows.
        size.setHeight(std::max(size.height(), 16));
        value->setGeometry(kValueX, top, size.width(), size.height());
        int captionHeight = captions_[i]->sizeHint().height();
        captions_[i]->setGeometry(4, top, kCaptionWidth, captionHeight);
        top += std::max(size.height(), captionHeight);
        right = std::max(right, kValueX + size.width());
    }

    int width = right + 16;
    int height = top + 10;
    // Uses the screen under the row, else the primary screen, else a fixed 1920x1080 area.
    QRect area = QGuiApplication::screenAt(rowTopLeft)
                     ? QGuiApplication::screenAt(rowTopLeft)->availableGeometry()
                 : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                    : QRect(0, 0, 1920, 1080);
    // When the pop-up would run past the bottom of the screen, it moves above the row, its bottom
    // 18 px above the row's top.
    if (at.y() + height > area.bottom()) at.setY(rowTopLeft.y() - height - 18 + rowHeight * 0);
    at.setX(std::max(at.x(), area.left() + 4));
    // Keeps 4 px from both screen edges; a pop-up wider than the screen keeps its left edge.
    if (at.x() + width > area.right() - 4) at.setX(std::max(area.left() + 4, area.right() - 4 - width));
    // Makes width + height odd: the bottom strip (parity 1, moved down by height - 6) and the side
    // strip (parity 0, moved right by width - 6) then light the same squares of one checkerboard,
    // so the shadows meet without a seam. E.g. 200x121 stays, and 200x120 becomes 201x120.
    if ((width + height) % 2 == 0) ++width;

    // The body leaves 6 px at the right and bottom for the shadow.
    MainR = QRect(0, 0, width - 6, height - 6);
    QRegion region(MainR);
    // Tiles start 6 px in from the corner, so the shadow is offset from the body, and the window
    // is see-through between the checker squares.
    for (int x = 6; x < width; x += 40)
        region += bShadow.translated(x, height - 6);
    for (int y = 6; y < height; y += 40)
        region += sShadow.translated(width - 6, y);
    setGeometry(at.x(), at.y(), width, height);
    setMask(region);
}

void TExpForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(MainR, kBackground);
    // The action icon sits 18 px left of its label in the caption column; when nothing changes,
    // that spot is filled with the background instead.
    QRect actionIcon(lblAction->x() - 18, lblAction->y(), 16, 16);
    if (actnIdx == statIdx)
        p.fillRect(actionIcon, kBackground);
    else
        p.drawPixmap(actionIcon.topLeft(), startupui::stateImage(actnIdx));
    p.drawPixmap(lblState->x() - 18, lblState->y(), startupui::stateImage(statIdx));
    p.setPen(Qt::black);
    p.drawRect(MainR.adjusted(0, 0, -1, -1));
    p.setPen(QColor(192, 192, 192));
    p.drawRect(MainR.adjusted(1, 1, -2, -2));
    // Both shadow strips are filled black whole, but the mask lets only their checker squares
    // show.
    p.fillRect(QRect(MainR.right() + 1, 6, 6, height() - 6), Qt::black);
    p.fillRect(QRect(6, MainR.bottom() + 1, width() - 6, 6), Qt::black);
}

void TExpForm::mousePressEvent(QMouseEvent*) {
    close();
}
void TExpForm::keyPressEvent(QKeyEvent*) {
    close();
}
void TExpForm::focusOutEvent(QFocusEvent*) {
    close();
}

bool TExpForm::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) close();
    // Returns false so the labels still receive every event.
    return false;
}
