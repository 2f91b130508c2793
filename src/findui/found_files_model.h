#pragma once
// The rows of the Find files result list: name, location, size text and
// modified time of each found entry. Rows arrive in batches so that a search
// with 100,000 hits costs a few hundred row insertions, not 100,000.
#include "findfile/find_file.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <deque>
#include <memory>
#include <vector>

// "#,##0 Bytes", "#,##0.0 KB", "#,##0.0 MB" or "#,##0.0 GB", with the locale's separators.
QString findSizeText(std::uint64_t bytes);

class FoundFilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, LocationColumn, SizeColumn, ModifiedColumn, ColumnCount };

    // Kept small: a search may list a million rows. The size and date texts are made when a
    // row is painted, and rows of one folder share its location's text.
    struct Row {
        QString name, location;
        std::uint64_t size = 0;
        double modified = 0;
        bool folder = false;
        std::unique_ptr<std::string> rawPath; // the path's own bytes when they are not valid UTF-8
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void append(std::vector<findfile::TFileDetails>::const_iterator first,
                std::vector<findfile::TFileDetails>::const_iterator last);
    void clear();
    // Sizes and times sort by value, the other columns by text without regard to case.
    void sortBy(int column, bool descending);
    const Row& row(int i) const { return rows_[static_cast<std::size_t>(i)]; }
    QString fullPath(int i) const { return row(i).location + row(i).name; }
    // The path as the file system spells it (names need not be UTF-8).
    std::string nativePath(int i) const;

private:
    QIcon iconFor(const Row& row) const;
    // A deque grows without copying what it holds: no moment with the list twice in memory.
    std::deque<Row> rows_;
    std::string lastLocation_; // the folder of the last row appended, as the engine spelled it
};
