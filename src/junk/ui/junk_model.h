#pragma once
// The result tree's model: category rows (root) with their file rows below,
// read straight from the scan's records (the model keeps no copies). Category
// checks are tri-state and follow their files; file checks live in the records.
#include "junk/records.h"

#include <QAbstractItemModel>

#include <set>

class JunkTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { NameColumn, TypeColumn, SizeColumn, DateColumn, ColumnCount };
    // A category row's name cell in its two parts: the group and, drawn smaller
    // after it, "(" + StaticTxt + ")". DisplayRole holds both.
    enum Role { GroupTextRole = Qt::UserRole + 1, StaticTextRole };

    explicit JunkTreeModel(junk::JunkResult& result, QObject* parent = nullptr);

    // The records changed wholesale (a scan or a clean).
    void reload();
    void setHeaderText(const QString& text);
    QString headerText() const { return header0_; }
    // Expanded category rows draw bold.
    void setExpanded(int category, bool expanded);
    // Every row checked or unchecked.
    void checkAll(bool checked);
    // Reorders the file rows of every category by a column; SizeColumn (or -1) restores the scan order.
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return sortColumn_; }

    // nullptr for a category row or an invalid index.
    const junk::TJunkFileRecord* fileAt(const QModelIndex& index) const;
    bool isCategory(const QModelIndex& index) const { return index.isValid() && !index.internalId(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Qt::CheckState categoryState(const junk::TSearchGroups& category) const;
    junk::JunkResult& result_;
    QString header0_ = "Click \"Analyze\" to start";
    std::set<int> expanded_;
    int sortColumn_ = -1;
};
