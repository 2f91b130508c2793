/*
 * Keeps a flat copy of each entry's name, size and DOS date-time in rows_ and shows it through
 * order_, which maps each shown row to a rows_ index. setEntries resets both, with order_ as the
 * identity. data builds cell strings only when a view asks. sort rebuilds order_ and moves
 * persistent indexes so selections and the current row follow their entries.
 */
#include "rescue/ui/rescue_contents_model.h"

#include "platform/locale_format.h"
#include "platform/time_convert.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

namespace rescue::ui {

RescueContentsModel::RescueContentsModel(QObject* parent) : QAbstractTableModel(parent) {}

void RescueContentsModel::setEntries(const std::vector<zip::ZipEntry>& entries) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(entries.size());
    for (const zip::ZipEntry& e : entries)
        rows_.push_back({e.FileName, e.UncompressedSize, e.DateTime});
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    endResetModel();
}

int RescueContentsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int RescueContentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

QString RescueContentsModel::text(const Row& row, int column) const {
    switch (column) {
    case Name:
        return QString::fromStdString(row.name);
    case Size:
        // Rounds up to whole KB: an empty file shows "0 KB", 1 and 1024 bytes "1 KB", and 1025
        // bytes "2 KB".
        return QString("%1 KB").arg((row.size + 1023) / 1024);
    case Modified: {
        auto when = platform::fromDosDateTime(row.dateTime);
        // A date-time that cannot be converted shows an empty cell.
        if (!when) return {};
        return QString::fromStdString(platform::formatDate(*when) + "  " +
                                      platform::formatTime(*when, platform::DateStyle::Short));
    }
    }
    return {};
}

QVariant RescueContentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The shown row is mapped through order_ to its stored row, so cells follow the current sort.
    const Row& row = rows_[order_[static_cast<std::size_t>(index.row())]];
    // A long name is cut in the middle on screen, and whole in its tooltip.
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() == Name))
        return text(row, index.column());
    return {};
}

QVariant RescueContentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titles[] = {"Name", "Size", "Date modified"};
    return section >= 0 && section < Count ? QVariant(QString(titles[section])) : QVariant();
}

void RescueContentsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= Count || rows_.empty()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // For each old shown row a persistent index holds, rowBefore records the rows_ entry it
    // showed, taken before order_ is rebuilt.
    std::vector<std::size_t> rowBefore(order_.size());
    for (const QModelIndex& i : before)
        rowBefore[static_cast<std::size_t>(i.row())] = order_[static_cast<std::size_t>(i.row())];
    // Restarting from the identity makes stable_sort keep equal keys in archive order. Descending
    // is the full reverse, so equal keys then come in reverse archive order.
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    if (column == Name) {
        QCollator collator;
        // Case-insensitive and numeric, so "file9" sorts before "file10". Keys are built once per
        // row instead of once per comparison.
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(true);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(rows_.size());
        for (const Row& r : rows_)
            keys.push_back(collator.sortKey(QString::fromStdString(r.name)));
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]) < 0; });
    } else {
        auto value = [&](std::size_t i) -> std::uint64_t {
            if (column == Size) return rows_[i].size;
            // DOS date in the high half, time in the low: the number orders as the moment does.
            return rows_[i].dateTime;
        };
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::size_t a, std::size_t b) { return value(a) < value(b); });
    }
    if (order == Qt::DescendingOrder) std::reverse(order_.begin(), order_.end());
    // Selections and the current row stay on their entries.
    std::vector<int> rowOf(order_.size());
    // rowOf inverts the new order_. Each old index moves to the new row of the entry it showed, in
    // the same column.
    for (std::size_t r = 0; r < order_.size(); ++r)
        rowOf[order_[r]] = static_cast<int>(r);
    QModelIndexList after;
    for (const QModelIndex& i : before)
        after.push_back(index(rowOf[rowBefore[static_cast<std::size_t>(i.row())]], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace rescue::ui
