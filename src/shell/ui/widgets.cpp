/*
 * Implements the shell's small widgets. The activity indicator is driven by a timer that moves the
 * brightest of twelve ring sectors one step per tick. ClickLabel emits clicked on a left release
 * inside it. RadioGroup fills its grid column by column, with button ids equal to item indexes.
 * ColorBox stores each QColor as item data, so lookups go by colour. plainToolTip escapes text and
 * wraps it in markup of its own.
 */
#include "shell/ui/widgets.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

namespace ui {

namespace {
constexpr int kSectors = 12;
}

ActivityIndicator::ActivityIndicator(QColor color, int diameter, QWidget* parent)
    : QWidget(parent), color_(color), diameter_(diameter), timer_(new QTimer(this)) {
    setFixedSize(diameter, diameter);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        // One sector per 80 ms tick, wrapping after 12, so a full turn takes about 960 ms.
        frame_ = (frame_ + 1) % kSectors;
        update();
    });
}

void ActivityIndicator::start() {
    timer_->start();
    update();
}

void ActivityIndicator::stop() {
    timer_->stop();
    update();
}

bool ActivityIndicator::animating() const {
    return timer_->isActive();
}

QSize ActivityIndicator::sizeHint() const {
    return {diameter_, diameter_};
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    // Stopped, nothing is painted; stop calls update so the last frame is erased.
    if (!timer_->isActive()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPointF c(width() / 2.0, height() / 2.0);
    double outer = diameter_ / 2.0 - 1, inner = outer * 0.55;
    for (int i = 0; i < kSectors; ++i) {
        // age 0 is the sector at frame_, drawn opaque, and each step behind it loses 1/12 of
        // alpha, floored at 0.15: with frame_ 3, sector 3 gets 1.0, sector 2 about 0.92, and
        // sector 4 (age 11) would get 0.08 but is raised to 0.15.
        int age = (frame_ - i + kSectors) % kSectors;
        QColor col = color_;
        col.setAlphaF(std::max(0.15, 1.0 - age / double(kSectors)));
        // Each sector has 30 degrees, starting 4 degrees in and spanning 22, which leaves an 8
        // degree gap between neighbours.
        double a0 = i * 360.0 / kSectors + 4, span = 360.0 / kSectors - 8;
        QPainterPath path;
        QRectF ro(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer);
        QRectF ri(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);
        // The outer arc runs forward, the inner arc back, and closing joins them into one ring
        // sector.
        path.arcMoveTo(ro, a0);
        path.arcTo(ro, a0, span);
        path.arcTo(ri, a0 + span, -span);
        path.closeSubpath();
        p.fillPath(path, col);
    }
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    // Only a release inside the label counts, so a press dragged out and released outside is no
    // click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

RadioGroup::RadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(title, parent), items_(items), group_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    // Rows are items divided by columns, rounded up, and items fill each column top to bottom
    // first: 5 items in 2 columns give 3 rows, items 0 to 2 in column 0 and 3 to 4 in column 1.
    int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        grid->addWidget(button, i % rows, i / rows);
    }
    // idToggled fires for the button turned off as well as for the one turned on; only the one
    // turned on is emitted.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) emit itemIndexChanged(id);
    });
}

int RadioGroup::itemIndex() const {
    // checkedId is -1 while no button is checked.
    return group_->checkedId();
}

void RadioGroup::setItemIndex(int index) {
    // An index with no button, such as -1, clears the selection instead; exclusivity is lifted for
    // that moment because an exclusive group will not let its checked button be unchecked.
    if (QAbstractButton* b = group_->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

QColor scrollBarColor() {
    return QColor(0xC8, 0xC8, 0xC8);
}

ColorBox::ColorBox(QWidget* parent) : QComboBox(parent) {
    const std::pair<const char*, QColor> colours[] = {
        {"Scroll bar", scrollBarColor()},           {"White", Qt::white},
        {"Silver", QColor(0xC0, 0xC0, 0xC0)},       {"Cream", QColor(0xFF, 0xFB, 0xF0)},
        {"Money green", QColor(0xC0, 0xDC, 0xC0)},  {"Sky blue", QColor(0xA6, 0xCA, 0xF0)},
        {"Light yellow", QColor(0xFF, 0xFF, 0xC0)}, {"Light rose", QColor(0xFF, 0xE0, 0xE0)},
        {"Aqua", QColor(0x00, 0xFF, 0xFF)},         {"Lime", QColor(0x00, 0xFF, 0x00)},
        {"Yellow", QColor(0xFF, 0xFF, 0x00)},       {"Fuchsia", QColor(0xFF, 0x00, 0xFF)},
        {"Gray", QColor(0x80, 0x80, 0x80)},
    };
    for (const auto& [name, colour] : colours) {
        QPixmap swatch(14, 14);
        swatch.fill(colour);
        QPainter(&swatch).drawRect(0, 0, 13, 13);
        addItem(QIcon(swatch), name, colour);
    }
}

QColor ColorBox::selectedColor() const {
    return currentData().value<QColor>();
}

void ColorBox::selectColor(const QColor& color) {
    // findData compares the QColor stored as item data; an unlisted colour is appended once as
    // "Custom", and a later call with it finds that entry.
    int i = findData(color);
    if (i < 0) {
        QPixmap swatch(14, 14);
        swatch.fill(color);
        addItem(QIcon(swatch), "Custom", color);
        i = count() - 1;
    }
    setCurrentIndex(i);
}

QString plainToolTip(const QString& text) {
    // Empty text is returned as it is, so no tooltip is shown rather than an empty paragraph.
    if (text.isEmpty()) return text;
    return "<p style=\"white-space:pre-wrap\">" + text.toHtmlEscaped() + "</p>";
}

} // namespace ui
