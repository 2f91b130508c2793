/*
 * Converts paths between native bytes and displayed text, picks text colours that stay readable,
 * and tests whether a point lies on an item's check indicator. StateIconToggle watches the view's
 * viewport: a left press on column 0's indicator toggles that row's selection, and the matching
 * release is swallowed too.
 */
#include "duplicates/ui/view_helpers.h"

#include <QAbstractItemView>
#include <QFile>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <utility>

namespace duplicates::view {

QString shownPath(const std::string& native) {
    return QFile::decodeName(QByteArray::fromStdString(native));
}

std::string nativePath(const QString& shown) {
    return QFile::encodeName(shown).toStdString();
}

QColor textOn(const QColor& background) {
    // Relative luminance by the sRGB weights; 0.5 splits where black and white read alike.
    const double l = 0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
    return l > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor summaryColor(const QColor& base, bool hovered) {
    // A lightness under 128 counts as a dark base and gets the lighter variants.
    const bool dark = base.lightness() < 128;
    if (hovered) return dark ? QColor(255, 120, 120) : QColor(Qt::red);
    return dark ? QColor(120, 170, 255) : QColor(Qt::blue);
}

bool onCheckIndicator(const QAbstractItemView* view, const QModelIndex& index, const QPoint& pos) {
    // Items without check-state data draw no indicator, so they never count.
    if (!index.isValid() || !index.data(Qt::CheckStateRole).isValid()) return false;
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    // The box is grown by 2 pixels on each side so a press just beside it still counts.
    return box.adjusted(-2, -2, 2, 2).contains(pos);
}

StateIconToggle::StateIconToggle(QAbstractItemView* view) : QObject(view), view_(view) {
    view->viewport()->installEventFilter(this);
}

bool StateIconToggle::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // std::exchange returns the flag and clears it, so only the release of a press taken here is
    // swallowed.
    if (type == QEvent::MouseButtonRelease) // the press was ours: so is its release
        return std::exchange(swallowRelease_, false);
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint pos = mouse->position().toPoint();
    const QModelIndex index = view_->indexAt(pos);
    if (index.column() != 0 || !onCheckIndicator(view_, index, pos)) return false;
    // Each press toggles, the second of a double click too (it is no "Open").
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view_->selectionModel()->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    swallowRelease_ = true;
    // Returning true keeps the press from reaching the view's own click handling.
    return true;
}

} // namespace duplicates::view
