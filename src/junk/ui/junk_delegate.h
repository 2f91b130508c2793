#pragma once
// Draws the result tree's rows the way the cleaner shows them: a category row's
// texts are bold while it is selected or expanded, and its name cell ends in
// its size and count drawn smaller, red under the mouse, in the selection's
// text colour on a selected row and in the link colour otherwise. File rows
// are drawn plainly.
#include <QStyledItemDelegate>
#include <QTreeView>

class JunkTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The result tree: file rows cut in the middle, so the file name stays in view
// (the full path is in the tooltip), and a hint in the empty tree.
class JunkTreeView : public QTreeView {
public:
    explicit JunkTreeView(QWidget* parent = nullptr);
    static QString emptyText();

protected:
    void paintEvent(QPaintEvent* e) override;
};
