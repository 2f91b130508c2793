/*
 * Paints the junk result tree. In a category's name cell, the style draws the row with only the
 * group text. The bracketed tail from StaticTextRole is then drawn after it in a smaller font on
 * the same baseline, and all other cells are painted the default way. The view elides text in the
 * middle and shows a hint over an empty tree.
 */
#include "junk/ui/junk_delegate.h"

#include "junk/ui/junk_model.h"

#include <QApplication>
#include <QPainter>

namespace {
// Tells a category apart by tree shape alone: a valid index with no valid parent.
bool isCategory(const QModelIndex& index) {
    return index.isValid() && !index.parent().isValid();
}
} // namespace

void JunkTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Selection adds bold here, and the model's FontRole already bolds an expanded category, so
    // either state makes it bold.
    if (isCategory(index) && (option->state & QStyle::State_Selected)) option->font.setBold(true);
}

void JunkTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QString tail = index.data(JunkTreeModel::StaticTextRole).toString();
    // Only a category's name cell has a tail, so file rows and other columns take the default
    // path.
    if (tail.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString group = index.data(JunkTreeModel::GroupTextRole).toString();
    opt.text = group;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The style's text rectangle fits the group alone; the tail takes the rest of the cell.
    const QRect groupRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    QRect text = opt.rect;
    // The tail starts after the group's drawn width plus two spaces. Example: if the group text
    // starts at x 40 and the group with its two spaces is 90 wide, the tail starts at x 130. A
    // narrow column can leave no width, and then nothing is drawn.
    text.setLeft(groupRect.left() + QFontMetrics(opt.font).horizontalAdvance(group + "  "));
    if (text.width() <= 0) return;
    QFont small = option.font;
    small.setBold(false);
    small.setPointSize(8);
    painter->save();
    painter->setFont(small);
    const bool hovered = option.state & QStyle::State_MouseOver;
    // On a selected row the link colour can be the selection's own (blue on blue).
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(hovered    ? QColor(Qt::red)
                    : selected ? opt.palette.color(QPalette::HighlightedText)
                               : opt.palette.color(QPalette::Link));
    // On the group's baseline, so the two parts read as one line.
    const QFontMetrics groupMetrics(opt.font);
    // Centres one line of the group font in its rect and adds the ascent. Example: top 10, height
    // 24, font height 16 and ascent 12 give 10 + 4 + 12 = 26.
    const int baseline =
        groupRect.top() + (groupRect.height() - groupMetrics.height()) / 2 + groupMetrics.ascent();
    painter->setClipRect(text);
    painter->drawText(QPoint(text.left(), baseline),
                      QFontMetrics(small).elidedText(tail, Qt::ElideRight, text.width()));
    painter->restore();
}

JunkTreeView::JunkTreeView(QWidget* parent) : QTreeView(parent) {
    setTextElideMode(Qt::ElideMiddle);
}

QString JunkTreeView::emptyText() {
    return "There are no items to display, to get started click the \"Analyze\" button";
}

void JunkTreeView::paintEvent(QPaintEvent* e) {
    QTreeView::paintEvent(e);
    // The hint is drawn only with no model or no category rows.
    if (model() && model()->rowCount() > 0) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyText());
}
