/*
 * Holds the Find files result list as a Qt table model over a deque of compact rows. append turns
 * each batch of the engine's TFileDetails into rows inside a single insert notice. data builds the
 * size and date text only when a view asks for it. sortBy reorders the rows between layout-change
 * signals, and clear resets the model and frees the deque's memory. lastLocation_ carries the
 * engine's spelling of the last appended folder between batches, so rows of one folder keep
 * sharing one location string.
 */
#include "findui/found_files_model.h"

#include "platform/locale_format.h"
#include "platform/paths.h"
#include "platform/time_convert.h"
#include "shell/ui/file_icons.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStyle>
#include <algorithm>

// Sizes below 1024 are shown as a whole count. Larger sizes are divided by the unit and rounded to
// one decimal with the current locale's separators, e.g. 1536 gives "1.5 KB" and 5368709120 gives
// "5.0 GB".
QString findSizeText(std::uint64_t bytes) {
    QLocale locale;
    const double b = static_cast<double>(bytes);
    if (bytes < 1024) return locale.toString(static_cast<qulonglong>(bytes)) + " Bytes";
    if (bytes < 1048576) return locale.toString(b / 1024.0, 'f', 1) + " KB";
    if (bytes < 1073741824) return locale.toString(b / 1048576.0, 'f', 1) + " MB";
    return locale.toString(b / 1073741824.0, 'f', 1) + " GB";
}

int FoundFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FoundFilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Only DisplayRole produces text, so size and date strings are never stored. An invalid index or a
// row at or past the end gives an empty QVariant.
QVariant FoundFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& r = row(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case NameColumn:
            return r.name;
        case LocationColumn:
            return r.location;
        case SizeColumn:
            return r.folder ? QStringLiteral("Folder") : findSizeText(r.size);
        case ModifiedColumn:
            return QString::fromStdString(platform::formatDateTime(platform::fromDateTimeValue(r.modified)));
        }
    }
    if (role == Qt::DecorationRole && index.column() == NameColumn) return iconFor(r);
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant FoundFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* titles[] = {"Name", "Location", "Size", "Modified"};
    return section >= 0 && section < ColumnCount ? QString(titles[section]) : QVariant();
}

QIcon FoundFilesModel::iconFor(const Row& r) const {
    return r.folder ? ui::fileIcons().folderIcon() : ui::fileIcons().iconFor(r.name);
}

// One beginInsertRows covers the whole batch: with 3 rows present and 2 arriving, the range is
// rows 3 to 4. An empty range returns before any notice, because Qt's insert range needs at least
// one row.
void FoundFilesModel::append(std::vector<findfile::TFileDetails>::const_iterator first,
                             std::vector<findfile::TFileDetails>::const_iterator last) {
    if (first == last) return;
    const int start = rowCount();
    beginInsertRows({}, start, start + static_cast<int>(last - first) - 1);
    for (; first != last; ++first) {
        Row r;
        r.name = QString::fromStdString(first->Name);
        // The comparison uses the engine's own std::string, so entries of the folder just seen
        // skip the conversion and reuse the previous row's QString, which Qt shares implicitly.
        if (!rows_.empty() && first->Location == lastLocation_) {
            r.location = rows_.back().location; // shared, not copied
        } else {
            r.location = QString::fromStdString(first->Location);
            lastLocation_ = first->Location;
        }
        r.folder = first->Attributes & platform::attr::Directory;
        r.size = first->Size;
        r.modified = first->ModifiedTime;
        // The original bytes are kept only for names or locations that are not valid UTF-8, where
        // a QString could not spell them back exactly.
        if (!platform::isValidUtf8(first->Name) || !platform::isValidUtf8(first->Location))
            r.rawPath = std::make_unique<std::string>(first->Location + first->Name);
        rows_.push_back(std::move(r));
    }
    endInsertRows();
}

// Returns the stored bytes when the row has them. Otherwise it returns the UTF-8 of location
// followed directly by name, with no separator added.
std::string FoundFilesModel::nativePath(int i) const {
    const Row& r = row(i);
    return r.rawPath ? *r.rawPath : fullPath(i).toStdString();
}

void FoundFilesModel::clear() {
    beginResetModel();
    std::deque<Row>().swap(rows_); // gives the memory back, not only the rows
    lastLocation_.clear();
    endResetModel();
}

// The sort is stable, so rows with equal keys keep their earlier order. Descending flips the
// comparison: on the Size column folders come first in ascending order and last in descending
// order.
void FoundFilesModel::sortBy(int column, bool descending) {
    auto compare = [column](const Row& a, const Row& b) -> int {
        switch (column) {
        case NameColumn:
            return a.name.compare(b.name, Qt::CaseInsensitive);
        case LocationColumn:
            return a.location.compare(b.location, Qt::CaseInsensitive);
        case SizeColumn:
            if (a.folder != b.folder) // folders have no size: they come first
                return a.folder ? -1 : 1;
            return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
        default:
            return a.modified < b.modified ? -1 : a.modified > b.modified ? 1 : 0;
        }
    };
    emit layoutAboutToBeChanged();
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
    emit layoutChanged();
}
