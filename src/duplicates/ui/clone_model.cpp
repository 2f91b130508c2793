/*
 * Serves the duplicate rows to a Qt table view, reading every cell straight from the vector the
 * page owns, so nothing is copied per row. setRows points the model at a list and resets all marks
 * to false. The page must therefore call setMarks after each setRows, and again after each change
 * of selection. setMarks copies the marks, recomputes the fully marked groups and repaints every
 * cell. data then draws its fonts, check states, colours and warning icons from rows_, marks_ and
 * fullGroups_.
 */
#include "duplicates/ui/clone_model.h"

#include "duplicates/ui/view_helpers.h"
#include "shell/helpers.h"

#include <QFont>

// rows_ starts at the empty none_, so rowCount, data and flags never dereference a null pointer
// before the first setRows.
CloneListModel::CloneListModel(QObject* parent) : QAbstractTableModel(parent), rows_(&none_) {}

void CloneListModel::setRows(const std::vector<duplicates::TCloneRecord>* rows, bool filtered,
                             const std::vector<duplicates::TCloneRecord>* whole) {
    beginResetModel();
    // A null list falls back to none_, which shows an empty table rather than keeping the old
    // rows.
    rows_ = rows ? rows : &none_;
    // whole_ is dropped when unfiltered, so fullyMarkedGroups then gets the header's empty default
    // span.
    whole_ = filtered ? whole : nullptr;
    filtered_ = filtered;
    // Marks handed in for the previous list are discarded here; they start all false, sized to the
    // new rows.
    marks_.assign(rows_->size(), false);
    fullGroups_.clear();
    endResetModel();
}

void CloneListModel::setMarks(const duplicates::Marks& marks) {
    marks_ = marks;
    // A shorter mark vector is padded with false and a longer one is cut, so marks_[row] in data
    // is always in range.
    marks_.resize(rows_->size(), false);
    fullGroups_ = duplicates::fullyMarkedGroups(*rows_, marks_,
                                                whole_ ? std::span<const duplicates::TCloneRecord>(*whole_)
                                                       : std::span<const duplicates::TCloneRecord>());
    // One range over every cell, because a single mark can change the font, check state and
    // warning icon of rows anywhere in its group. The emptiness check avoids index(-1, ...).
    if (!rows_->empty()) emit dataChanged(index(0, 0), index(int(rows_->size()) - 1, ColumnCount - 1));
}

void CloneListModel::setLook(QColor color1, QColor color2, int highlight) {
    color1_ = color1;
    color2_ = color2;
    highlight_ = highlight;
    if (!rows_->empty()) emit dataChanged(index(0, 0), index(int(rows_->size()) - 1, ColumnCount - 1));
}

// Only the pointer to the icon list is stored, and no repaint is requested here; the new icons
// appear when the view next asks for data.
void CloneListModel::setIcons(const std::vector<QIcon>* icons, QIcon warning) {
    icons_ = icons;
    warning_ = std::move(warning);
}

int CloneListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_->size());
}

int CloneListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CloneListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_->size())) return {};
    const duplicates::TCloneRecord& r = (*rows_)[index.row()];
    bool marked = marks_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case File:
            return duplicates::view::shownPath(r.FileName);
        case Type:
            return QString::fromStdString(r.FileType);
        case Size:
            return QString::fromStdString(ConvertToDisplaySize(std::int64_t(r.size())));
        case DateModified:
            return QString::fromStdString(r.FileDate);
        case Grouping:
            // For example, a reference row of group 4 reads "Group 4" followed by kReferenceMark.
            return QString("Group %1").arg(r.GroupIndex) +
                   (r.Reference ? QString(duplicates::view::kReferenceMark) : QString());
        }
        break;
    case Qt::ToolTipRole:
        if (index.column() == File)
            return duplicates::view::shownPath(r.FileName) +
                   (r.Reference ? QString("\n") + duplicates::view::kReferenceTip : QString()) +
                   (r.InArchive ? QString("\n") + duplicates::view::kInArchiveTip : QString());
        // In the other columns only one flag tip is given, and Reference wins over InArchive.
        if (r.Reference) return QString(duplicates::view::kReferenceTip);
        if (r.InArchive) return QString(duplicates::view::kInArchiveTip);
        break;
    case NativePathRole:
        // The raw bytes rather than shownPath, so file actions get the path as stored.
        return QByteArray::fromStdString(r.FileName);
    case Qt::CheckStateRole: // the state icon; a reference row has none, as it is never marked
        if (index.column() == File && !r.Reference) return marked ? Qt::Checked : Qt::Unchecked;
        break;
    case Qt::DecorationRole:
        if (index.column() == File && icons_ && r.ImageIndex >= 0 && r.ImageIndex < int(icons_->size()))
            return (*icons_)[r.ImageIndex];
        // The warning sits only on the Grouping cell of marked rows; GroupIndex -1 never shows it.
        if (index.column() == Grouping && marked && r.GroupIndex != -1 && fullGroups_.count(r.GroupIndex))
            return warning_;
        break;
    case Qt::FontRole:
        // A marked archive entry skips the italic and takes the marked style below.
        if (r.Reference || (r.InArchive && !marked)) {
            QFont f;
            f.setItalic(true);
            return f;
        }
        if (marked) {
            QFont f;
            // Only highlight 1 strikes out; any other value gives bold.
            if (highlight_ == 1)
                f.setStrikeOut(true);
            else
                f.setBold(true);
            return f;
        }
        break;
    case Qt::BackgroundRole:
        // Group colours apply only to the unfiltered list, and only for GroupColor 1 or 2; other
        // values keep the default background and text colour.
        if (!filtered_ && (r.GroupColor == 1 || r.GroupColor == 2))
            return r.GroupColor == 1 ? color1_ : color2_;
        break;
    case Qt::ForegroundRole: // the style's text colour may not read on a group colour
        if (!filtered_ && (r.GroupColor == 1 || r.GroupColor == 2))
            return duplicates::view::textOn(r.GroupColor == 1 ? color1_ : color2_);
        break;
    case SizeRole:
        return QVariant::fromValue<qulonglong>(r.size());
    }
    return {};
}

Qt::ItemFlags CloneListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.row() < int(rows_->size()) && (*rows_)[index.row()].Reference)
        f &= ~Qt::ItemIsSelectable;
    return f;
}

QVariant CloneListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* names[] = {"File", "Type", "Size", "Date Modified", "Grouping"};
    // A section outside the five columns gives an empty variant.
    return section >= 0 && section < ColumnCount ? QString(names[section]) : QVariant();
}
