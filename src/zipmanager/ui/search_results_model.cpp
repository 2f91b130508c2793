/*
 * Table model of archive entries found by a search, filled in two stages. add appends rows that
 * stay hidden until publish announces them to views, so shown_ counts the rows views can see.
 * Names are copied into large shared character blocks and referenced by pointer and length, and
 * each archive path is stored once and referenced by index. Dates are formatted once for each
 * distinct DOS value and cached. clear frees everything at once, and removeRowsAt deletes only
 * published rows.
 */
#include "zipmanager/ui/search_results_model.h"

#include "platform/locale_format.h"
#include "platform/time_convert.h"
#include "shell/ui/file_icons.h"
#include "zipmanager/active_list.h"
#include "zipmanager/archive_search.h"
#include "zipmanager/contents_report.h"

#include <algorithm>

namespace zipmanager::ui {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

SearchResultsModel::SearchResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void SearchResultsModel::beginArchive(const std::string& path) {
    archives_.push_back(qs(path));
}

void SearchResultsModel::add(const zip::ZipEntry& entry) {
    // A row added before any beginArchive is filed under an empty archive path, so the archive
    // index is always valid.
    if (archives_.empty()) archives_.emplace_back();
    rows_.push_back({keepName(entry.FileName), static_cast<std::uint32_t>(entry.FileName.size()),
                     entry.DateTime, entry.CompressedSize, entry.UncompressedSize,
                     static_cast<std::uint32_t>(archives_.size() - 1)});
}

// Copies a name into the current block without a terminator; the row keeps its length. When it
// does not fit, a new block of max(64 KiB, size) is started and the rest of the old block goes
// unused: with 100-byte names, 655 fit in 65,536 bytes and the 656th opens a new block, leaving 36
// bytes unused. Blocks are owned by unique_ptrs, so growing names_ never moves the text and
// returned pointers stay valid until clear.
const char* SearchResultsModel::keepName(const std::string& name) {
    constexpr std::size_t kBlock = 64 * 1024;
    if (name.size() > nameRoom_) {
        const std::size_t size = std::max(kBlock, name.size());
        names_.push_back(std::make_unique_for_overwrite<char[]>(size));
        nameNext_ = names_.back().get();
        nameRoom_ = size;
    }
    char* at = nameNext_;
    std::copy(name.begin(), name.end(), at);
    nameNext_ += name.size();
    nameRoom_ -= name.size();
    return at;
}

// Announces rows added since the last publish in one insertion: with shown_ 10 and 25 rows, rows
// 10 to 24 appear. Returns false when there is nothing new.
bool SearchResultsModel::publish() {
    if (shown_ == rows_.size()) return false;
    beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(rows_.size()) - 1);
    shown_ = rows_.size();
    endInsertRows();
    return true;
}

// A full reset, so views drop all rows before the name blocks their rows point into are freed.
void SearchResultsModel::clear() {
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    names_.clear();
    nameNext_ = nullptr;
    nameRoom_ = 0;
    shown_ = 0;
    archives_.clear();
    endResetModel();
}

// Sorts and deduplicates the rows, then drops any beyond the published rows, so hidden rows are
// never removed and bad indexes are ignored.
void SearchResultsModel::removeRowsAt(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [this](int r) { return r < 0 || r >= static_cast<int>(shown_); });
    if (rows.empty()) return;
    // Runs of adjacent rows, last first, so the earlier ones keep their numbers.
    std::vector<std::pair<int, int>> runs;
    // Groups sorted rows into runs: {2,3,4,9} gives (2,4) and (9,9), removed 9 first and then 2 to
    // 4.
    for (int r : rows) {
        if (!runs.empty() && runs.back().second + 1 == r)
            runs.back().second = r;
        else
            runs.emplace_back(r, r);
    }
    // Each removal moves the rows after it: past a few runs, one pass and a reset cost less.
    if (runs.size() > 16) {
        beginResetModel();
        // Covers all rows including unpublished ones, which are never marked and so are kept in
        // order after the published ones.
        std::vector<bool> gone(rows_.size(), false);
        for (int r : rows)
            gone[static_cast<std::size_t>(r)] = true;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (!gone[i]) rows_[kept++] = rows_[i];
        rows_.resize(kept);
        shown_ -= rows.size();
        endResetModel();
        return;
    }
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        beginRemoveRows({}, run->first, run->second);
        rows_.erase(rows_.begin() + run->first, rows_.begin() + run->second + 1);
        shown_ -= static_cast<std::size_t>(run->second - run->first + 1);
        endRemoveRows();
    }
}

QString SearchResultsModel::archiveOf(int row) const {
    if (row < 0 || row >= static_cast<int>(shown_)) return {};
    // Returns an empty string for rows outside the published range.
    return archives_[rows_[static_cast<std::size_t>(row)].archive];
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_);
}

int SearchResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

// Caches by raw DOS value, so each distinct timestamp is converted and formatted once. A value
// that cannot be converted is cached as empty text.
const QString& SearchResultsModel::dateText(std::uint32_t dosDateTime) const {
    auto it = dates_.find(dosDateTime);
    if (it == dates_.end()) {
        QString text;
        if (auto t = platform::fromDosDateTime(dosDateTime))
            text = qs(platform::formatDate(*t, platform::DateStyle::Short) + "  " +
                      platform::formatTime(*t, platform::DateStyle::Short));
        it = dates_.insert(dosDateTime, text);
    }
    return *it;
}

QString SearchResultsModel::text(const Row& row, int column) const {
    switch (column) {
    case FileName:
        return qs(entryFileName(nameOf(row)));
    case ZipFile:
        return archives_[row.archive];
    case Compressed:
        return QString::number(row.compressed);
    case Uncompressed:
        return QString::number(row.uncompressed);
    case Modified:
        return dateText(row.dateTime);
    case Ratio:
        return qs(ratioText(row.compressed, row.uncompressed));
    // Builds a temporary entry holding only the name, because contentsCell works on entries and
    // the path cell needs only the name.
    case Folder: {
        zip::ZipEntry entry;
        entry.FileName = nameOf(row);
        return qs(contentsCell(entry, ColPath));
    }
    }
    return {};
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(shown_)) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return text(row, index.column());
    case Qt::DecorationRole:
        // The icon is looked up from the leaf name as displayed, so it follows the file's
        // extension.
        if (index.column() == FileName) return ::ui::fileIcons().iconFor(text(row, FileName));
        return {};
    case Qt::ToolTipRole:
        if (index.column() == ZipFile) return archives_[row.archive];
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Compressed || index.column() == Uncompressed)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    // Any column returns the archive path for this role, so callers can read it from whichever
    // cell is selected.
    case PathRole:
        return archives_[row.archive];
    }
    return {};
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Indexed by section, so these titles must stay in the order of the column enum that text()
    // switches on.
    static const char* const titles[] = {
        "FileName",      "Zip file",          "Compressed Size", "Uncompressed size",
        "Date modified", "Compression ratio", "Folder"};
    return section >= 0 && section < Count ? QVariant(QString(titles[section])) : QVariant();
}

} // namespace zipmanager::ui
