#pragma once
// The contents grid (SortGrid1) as a virtual model: one row per entry of the
// archive's directory plus the "Zip Summary" footer, which stays last. Cells are
// made when shown; sorting orders by value (sizes as numbers, dates as times),
// and every row keeps its entry's index (EntryIndexRole), so long or
// blank-padded names always find their entry.
#include "components/zip/zip_master.h"

#include <QAbstractTableModel>
#include <vector>

namespace zipmanager::ui {

class ZipContentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Name,
        Compressed,
        Original,
        Modified,
        Path,
        Ratio,
        Encrypted,
        Crc,
        Attributes,
        FolderOnly,
        Count
    };
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int EntryIndexRole = Qt::UserRole + 1; // -1 for the footer

    explicit ZipContentsModel(QObject* parent = nullptr);

    // Shows these entries (copied); an empty vector empties the grid.
    void setEntries(std::vector<zip::ZipEntry> entries);
    const std::vector<zip::ZipEntry>& entries() const { return entries_; }
    std::uint64_t totalCompressed() const { return totalCompressed_; }
    std::uint64_t totalUncompressed() const { return totalUncompressed_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    QVariant entryText(const zip::ZipEntry& e, int column) const;
    QVariant entryValue(const zip::ZipEntry& e, int column) const;
    QVariant footerText(int column) const;

    std::vector<zip::ZipEntry> entries_;
    std::vector<int> order_; // row -> entry index
    std::uint64_t totalCompressed_ = 0, totalUncompressed_ = 0;
    bool shown_ = false; // headers switch to their archive texts at the first fill
};

} // namespace zipmanager::ui
