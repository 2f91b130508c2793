#pragma once
// The "Search" window's result list as a virtual model: one compact record per
// hit, cells made only when a row is shown, so 150,000 hits cost a vector and
// not 150,000 widgets. Hits are added while the search runs and shown in
// batches (publish), since every insertion makes the view lay out its rows anew.
// Rows keep the order they were found in; removal keeps the others' order.
#include "components/zip/zip_master.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zipmanager::ui {

class SearchResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileName, ZipFile, Compressed, Uncompressed, Modified, Ratio, Folder, Count };
    static constexpr int PathRole = Qt::UserRole; // the row's archive, full path

    explicit SearchResultsModel(QObject* parent = nullptr);

    // The hits added next belong to the archive at path.
    void beginArchive(const std::string& path);
    // A hit of the current archive; not shown until publish().
    void add(const zip::ZipEntry& entry);
    // Shows the hits added since the last call; true when there were any.
    bool publish();
    // Rows shown and hits waiting, together.
    std::size_t hits() const { return rows_.size(); }
    // Forgets every row and waiting hit.
    void clear();
    // Takes these rows (any order, duplicates allowed) out of the list.
    void removeRowsAt(std::vector<int> rows);
    QString archiveOf(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Names live in large blocks and rows in a deque: a hit costs no allocation of its own, and
    // growing never copies (nor touches again) what is already stored.
    struct Row {
        const char* name = nullptr; // the stored name (folders, then the file name), in names_
        std::uint32_t nameSize = 0;
        std::uint32_t dateTime = 0; // DOS date and time
        std::uint64_t compressed = 0, uncompressed = 0;
        std::uint32_t archive = 0; // index into archives_
    };
    static std::string_view nameOf(const Row& row) { return {row.name, row.nameSize}; }
    const char* keepName(const std::string& name);
    QString text(const Row& row, int column) const;
    const QString& dateText(std::uint32_t dosDateTime) const;

    std::deque<Row> rows_;
    std::vector<std::unique_ptr<char[]>> names_; // removed rows leave theirs until clear()
    char* nameNext_ = nullptr;                   // the free room of the last block of names_
    std::size_t nameRoom_ = 0;
    std::size_t shown_ = 0; // rows_[shown_..] wait for publish()
    std::vector<QString> archives_;
    // Archives share few entry times, and each local-time text costs a time-zone lookup.
    mutable QHash<std::uint32_t, QString> dates_;
};

} // namespace zipmanager::ui
