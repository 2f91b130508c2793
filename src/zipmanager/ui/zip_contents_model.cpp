/*
 * Backs the contents grid: setEntries takes the entries, makes order_ the identity and sums both
 * sizes for a footer row that rowCount adds after the last entry. data maps each shown row through
 * order_ to its entry, giving text from contentsCell, numbers for sorting from entryValue and the
 * footer from summaryCell in bold. sort reorders order_ only, never entries_, then moves
 * persistent indexes so selections follow their entries. headerData uses fixed captions until the
 * first setEntries, then contentsHeader.
 */
#include "zipmanager/ui/zip_contents_model.h"

#include "platform/time_convert.h"
#include "zipmanager/active_list.h"
#include "zipmanager/contents_report.h"

#include <QCollator>
#include <QFont>
#include <algorithm>

namespace zipmanager::ui {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

ZipContentsModel::ZipContentsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ZipContentsModel::setEntries(std::vector<zip::ZipEntry> entries) {
    // The reset brackets the swap, so views drop every index into the old vector; order_ and the
    // totals must be rebuilt before endResetModel because views read them at once.
    beginResetModel();
    entries_ = std::move(entries);
    order_.resize(entries_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        order_[i] = static_cast<int>(i);
    // Footer totals are 64-bit sums; entries of 3 and 5 compressed bytes give a compressed total
    // of 8.
    totalCompressed_ = totalUncompressed_ = 0;
    for (const auto& e : entries_) {
        totalCompressed_ += e.CompressedSize;
        totalUncompressed_ += e.UncompressedSize;
    }
    shown_ = true;
    endResetModel();
    // shown_ now switches headerData to contentsHeader, so the header view is told that every
    // caption may have changed.
    emit headerDataChanged(Qt::Horizontal, 0, Count - 1);
}

int ZipContentsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // The footer row exists only with at least one entry: 3 entries give 4 rows, none give 0.
    return entries_.empty() ? 0 : static_cast<int>(entries_.size()) + 1;
}

int ZipContentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

QVariant ZipContentsModel::entryText(const zip::ZipEntry& e, int column) const {
    return qs(contentsCell(e, column));
}

QVariant ZipContentsModel::entryValue(const zip::ZipEntry& e, int column) const {
    // Sizes, dates, CRC and attributes sort as numbers rather than as their text; other columns
    // fall back to the shown text, which sort compares with the collator.
    switch (column) {
    case Compressed:
        return QVariant::fromValue<qulonglong>(e.CompressedSize);
    case Original:
        return QVariant::fromValue<qulonglong>(e.UncompressedSize);
    case Modified: {
        auto t = platform::fromDosDateTime(e.DateTime);
        // A DOS stamp that cannot be converted sorts as 0, before every valid date.
        return QVariant::fromValue<qulonglong>(t ? platform::toFileTime(*t) : 0);
    }
    case Ratio:
        // The ratio is the share saved: 30 compressed bytes of 100 give 0.7; an empty entry gives
        // 0.0 instead of dividing by zero.
        return e.UncompressedSize == 0
                   ? 0.0
                   : 1.0 - static_cast<double>(e.CompressedSize) / static_cast<double>(e.UncompressedSize);
    case Crc:
        return QVariant::fromValue<qulonglong>(e.CRC32);
    case Attributes:
        return QVariant::fromValue<qulonglong>(e.ExtFileAttrib);
    default:
        return entryText(e, column);
    }
}

QVariant ZipContentsModel::footerText(int column) const {
    return qs(summaryCell(totalCompressed_, totalUncompressed_, column));
}

QVariant ZipContentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const bool footer = index.row() == static_cast<int>(entries_.size());
    // The footer answers -1 so callers can skip it; other rows give their entry through order_,
    // which stays right after any sort.
    if (role == EntryIndexRole) return footer ? -1 : order_[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == Name || index.column() == Path ? Qt::AlignLeft : Qt::AlignRight) |
                   Qt::AlignVCenter);
    // The footer has only its text and a bold font; its tooltip and sort roles are empty.
    if (footer) {
        if (role == Qt::DisplayRole) return footerText(index.column());
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    const zip::ZipEntry& e =
        entries_[static_cast<std::size_t>(order_[static_cast<std::size_t>(index.row())])];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return entryText(e, index.column());
    if (role == SortRole) return entryValue(e, index.column());
    return {};
}

QVariant ZipContentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const before[] = {"Name", "Compressed size",  "Uncompressed size", "Date modified",
                                         "Path", "Compresion ratio", "Password"};
    // Before the first fill only seven captions exist; Crc, Attributes and FolderOnly get an empty
    // caption.
    if (!shown_) return section < 7 ? QVariant(before[section]) : QVariant(QString());
    return section < Count ? QVariant(qs(contentsHeader()[static_cast<std::size_t>(section)])) : QVariant();
}

void ZipContentsModel::sort(int column, Qt::SortOrder order) {
    // The footer is not in order_, so it stays the last row whatever the sort.
    if (column < 0 || column >= Count || entries_.empty()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes and the old order are copied before order_ changes; both are needed
    // to find each selected row's entry.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldOrder = order_;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    auto less = [&](int a, int b) {
        QVariant va = entryValue(entries_[static_cast<std::size_t>(a)], column);
        QVariant vb = entryValue(entries_[static_cast<std::size_t>(b)], column);
        // Strings compare case-insensitively in numeric mode, so "file2" sorts before "file10".
        if (va.typeId() == QMetaType::QString) return collator.compare(va.toString(), vb.toString()) < 0;
        return QVariant::compare(va, vb) == QPartialOrdering::Less;
    };
    // order_ holds entry indexes, so the keys are built per entry and looked up by entry index,
    // not by row.
    if (column == Name || column == Path) {
        // Strings: compare sort keys made once, not once per comparison.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(entries_.size());
        for (const auto& e : entries_)
            keys.push_back(collator.sortKey(entryText(e, column).toString()));
        // A stable sort keeps entries with equal keys in their previous order.
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            return keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]) < 0;
        });
    } else {
        std::stable_sort(order_.begin(), order_.end(), less);
    }
    // Descending is the ascending result reversed, so entries with equal keys also swap their
    // relative order.
    if (order == Qt::DescendingOrder) std::reverse(order_.begin(), order_.end());
    // Keep selections on their entries.
    std::vector<int> rowOf(order_.size());
    // rowOf inverts order_: order_ {2,0,1} gives rowOf {1,2,0}, entry to its new row.
    for (std::size_t r = 0; r < order_.size(); ++r)
        rowOf[static_cast<std::size_t>(order_[r])] = static_cast<int>(r);
    QModelIndexList after;
    for (const QModelIndex& i : before) {
        // An old row maps through oldOrder to its entry and through rowOf to the new row; a row at
        // or past oldOrder's size is the footer and keeps its number.
        int row = i.row() < static_cast<int>(oldOrder.size())
                      ? rowOf[static_cast<std::size_t>(oldOrder[static_cast<std::size_t>(i.row())])]
                      : i.row();
        after.push_back(index(row, i.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace zipmanager::ui
