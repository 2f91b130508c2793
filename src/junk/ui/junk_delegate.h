#pragma once
// Draws the result tree's rows the way the cleaner shows them: a category row's
// texts are bold while it is selected or expanded, and its name cell ends in
// its size and count drawn smaller, red under the mouse and in the link colour
// otherwise. File rows are drawn plainly.
#include <QStyledItemDelegate>

class JunkTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
