/*
 * Exposes the scan result as a two-level tree: root rows are categories and their children are
 * file records. The level is encoded in each index's internal id rather than in stored nodes.
 * Texts, checks, icons and tooltips are read from the records in data(), check changes are written
 * back into them, and a category's check is derived by counting its checked files. Sorting
 * reorders each category's records in place between layout signals, and reload() drops expanded
 * state and stale indexes after the result changes wholesale.
 */
#include "junk/ui/junk_model.h"

#include "junk/scan.h"
#include "shell/helpers.h"
#include "shell/ui/file_icons.h"

#include <QBrush>
#include <QFileIconProvider>
#include <QFont>
#include <QMimeDatabase>

#include <algorithm>

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

JunkTreeModel::JunkTreeModel(junk::JunkResult& result, QObject* parent)
    : QAbstractItemModel(parent), result_(result) {}

void JunkTreeModel::reload() {
    beginResetModel();
    expanded_.clear();
    endResetModel();
}

void JunkTreeModel::setHeaderText(const QString& text) {
    header0_ = text;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void JunkTreeModel::setExpanded(int category, bool expanded) {
    if (expanded)
        expanded_.insert(category);
    else
        expanded_.erase(category);
    // Emits across all columns of the category row so the FontRole bold is redrawn. The set holds
    // category row numbers and is cleared by reload().
    emit dataChanged(index(category, 0), index(category, ColumnCount - 1));
}

void JunkTreeModel::checkAll(bool checked) {
    for (auto& category : result_.FIDLIST)
        for (auto& record : category.Details)
            record.checked = checked;
    if (!result_.FIDLIST.empty()) {
        // Refreshes the category rows first, for their tri-state checks. Then it refreshes each
        // category's file rows in column 0 only, where the check state lives.
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        for (int i = 0; i < rowCount(); ++i)
            if (rowCount(index(i, 0)) > 0)
                emit dataChanged(index(0, 0, index(i, 0)), index(rowCount(index(i, 0)) - 1, 0, index(i, 0)));
    }
}

void JunkTreeModel::sortBy(int column, Qt::SortOrder order) {
    // A Size click maps to -1, which falls through to the path comparison like the name column
    // does. With -1 the order is ignored and the sort is always ascending.
    sortColumn_ = column == SizeColumn ? -1 : column;
    emit layoutAboutToBeChanged();
    // Type texts are made lazily in data(). Running typeText over every record first gives records
    // that were never shown their fType before it is compared.
    if (sortColumn_ == TypeColumn)
        for (auto& category : result_.FIDLIST)
            for (auto& record : category.Details)
                junk::typeText(record);
    for (auto& category : result_.FIDLIST) {
        auto& d = category.Details;
        auto key = [&](const junk::TJunkFileRecord& a, const junk::TJunkFileRecord& b) {
            switch (sortColumn_) {
            case TypeColumn:
                return a.fType < b.fType;
            case DateColumn:
                return a.modified < b.modified;
            default:
                return junk::pathLess(a.Caption, b.Caption);
            }
        };
        // The sort is stable, so equal keys keep their current relative order. Descending swaps
        // the arguments instead of negating the key.
        std::stable_sort(d.begin(), d.end(), [&](const auto& a, const auto& b) {
            return order == Qt::AscendingOrder || sortColumn_ < 0 ? key(a, b) : key(b, a);
        });
    }
    emit layoutChanged();
}

const junk::TJunkFileRecord* JunkTreeModel::fileAt(const QModelIndex& index) const {
    if (!index.isValid() || !index.internalId()) return nullptr;
    // internalId c + 1 names category c. A missing category, or a row beyond the loaded Details,
    // yields nullptr.
    std::size_t c = index.internalId() - 1;
    if (c >= result_.FIDLIST.size()) return nullptr;
    const auto& details = result_.FIDLIST[c].Details;
    return std::size_t(index.row()) < details.size() ? &details[index.row()] : nullptr;
}

QModelIndex JunkTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Rows are checked against rowCount, so any row at or past fChildren gets an invalid index.
    if (row < 0 || column < 0 || column >= ColumnCount || row >= rowCount(parent)) return {};
    // internalId 0: a category row; c + 1: a file row of category c.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row() + 1) : quintptr(0));
}

QModelIndex JunkTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !child.internalId()) return {};
    // A file row's parent is category internalId - 1 in column 0, and a category has no parent.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int JunkTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(result_.FIDLIST.size());
    // Only column 0 of a category has children; file rows and the other columns are leaves.
    if (parent.internalId() || parent.column() != 0) return 0;
    if (std::size_t(parent.row()) >= result_.FIDLIST.size()) return 0;
    // Children are counted from fChildren, not Details, so rows can exist before their records do.
    // Example: fChildren 5 with 3 Details gives rows 3 and 4, which data() shows as the Loading
    // placeholder.
    return int(result_.FIDLIST[parent.row()].fChildren);
}

Qt::CheckState JunkTreeModel::categoryState(const junk::TSearchGroups& category) const {
    std::size_t n = 0;
    for (const auto& r : category.Details)
        n += r.checked;
    if (n == 0) return Qt::Unchecked;
    // Example: 2 of 5 checked gives PartiallyChecked. An empty Details counts 0 and reads
    // Unchecked.
    return n == category.Details.size() ? Qt::Checked : Qt::PartiallyChecked;
}

QVariant JunkTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (isCategory(index)) {
        if (std::size_t(index.row()) >= result_.FIDLIST.size()) return {};
        const auto& c = result_.FIDLIST[index.row()];
        bool strong = expanded_.count(index.row()) > 0;
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case NameColumn:
                // DisplayRole joins both parts with two spaces, the same gap the delegate leaves
                // between GroupTextRole and its tail.
                return qs(c.fGroup) + "  (" + qs(c.StaticTxt) + ")";
            case TypeColumn:
                return qs(c.Description);
            case SizeColumn:
                return qs(c.Footer);
            default:
                return {};
            }
        case GroupTextRole:
            return index.column() == NameColumn ? QVariant(qs(c.fGroup)) : QVariant();
        case StaticTextRole:
            return index.column() == NameColumn ? QVariant("(" + qs(c.StaticTxt) + ")") : QVariant();
        case Qt::CheckStateRole:
            return index.column() == NameColumn ? QVariant(categoryState(c)) : QVariant();
        case Qt::ToolTipRole:
            switch (index.column()) {
            case NameColumn:
                // The count is of loaded Details, not fChildren.
                return QString("Group has %1 items, %2 can be freed")
                    .arg(c.Details.size())
                    .arg(qs(ConvertToDisplaySize(c.Size)));
            case TypeColumn:
                return qs(c.Description);
            case SizeColumn:
                return qs(c.StaticTxt);
            default:
                return {};
            }
        case Qt::FontRole: {
            QFont f;
            f.setBold(strong);
            return f;
        }
        case Qt::DecorationRole:
            return index.column() == NameColumn ? QVariant(ui::fileIcons().folderIcon()) : QVariant();
        case Qt::ForegroundRole:
            return index.column() == SizeColumn ? QVariant(QBrush(Qt::red)) : QVariant();
        case Qt::TextAlignmentRole:
            return index.column() == TypeColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                : QVariant();
        default:
            return {};
        }
    }
    // The result the model reads is not const: the texts are made when first shown.
    auto* r = const_cast<junk::TJunkFileRecord*>(fileAt(index));
    // A file row whose record isn't loaded yet shows a placeholder in the name column and nothing
    // anywhere else.
    if (!r) return role == Qt::DisplayRole && index.column() == 0 ? QVariant("Loading...") : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return qs(r->Caption);
        case TypeColumn:
            return qs(junk::typeText(*r));
        case SizeColumn:
            return qs(ConvertToDisplaySize(r->Size));
        default:
            // Any column past Size, which is DateColumn, shows the date text.
            return qs(junk::dateText(*r));
        }
    case Qt::CheckStateRole:
        return index.column() == NameColumn ? QVariant(r->checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::ToolTipRole:
        return qs(r->Caption);
    case Qt::DecorationRole:
        return index.column() == NameColumn ? QVariant(ui::fileIcons().iconFor(qs(r->Caption))) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == TypeColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

bool JunkTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != NameColumn) return false;
    // Any value other than Qt::Checked unchecks, so PartiallyChecked on a file row unchecks it.
    bool checked = value.toInt() == Qt::Checked;
    if (isCategory(index)) {
        if (std::size_t(index.row()) >= result_.FIDLIST.size()) return false;
        auto& c = result_.FIDLIST[index.row()];
        // A partly checked category becomes fully checked with one click.
        if (value.toInt() == Qt::PartiallyChecked) checked = true;
        for (auto& r : c.Details)
            r.checked = checked;
        emit dataChanged(index, index);
        if (!c.Details.empty())
            emit dataChanged(this->index(0, 0, index), this->index(int(c.Details.size()) - 1, 0, index));
        return true;
    }
    auto* r = const_cast<junk::TJunkFileRecord*>(fileAt(index));
    if (!r) return false;
    r->checked = checked;
    emit dataChanged(index, index);
    QModelIndex p = parent(index);
    // The parent is refreshed as well, since its tri-state is counted from its files.
    emit dataChanged(p, p);
    return true;
}

Qt::ItemFlags JunkTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the name column is checkable, the same column where data() and setData() handle
    // CheckStateRole.
    if (index.column() == NameColumn) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant JunkTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        static const char* names[] = {"", "Type", "Size", "Date modified"};
        // Section 0 comes from setHeaderText, which the cleaner switches as categories expand and
        // collapse.
        return section == 0 ? header0_ : QString(names[section]);
    }
    if (role == Qt::TextAlignmentRole && section == TypeColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}
