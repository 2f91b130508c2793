#pragma once
// The Rescue Center's contents grid (SortGrid1) as a virtual model: a backup
// may hold a whole duplicate class of a large disk, so its rows are a vector
// over the archive's entries and cells are made when shown. Sorting orders
// names as the Zip file Manager's grid does, sizes as numbers and dates as
// times (not their texts, where "10 KB" would come before "9 KB").
#include "components/zip/zip_master.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

namespace rescue::ui {

class RescueContentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Size, Modified, Count };

    explicit RescueContentsModel(QObject* parent = nullptr);

    // Shows these entries in their order; an empty vector empties the grid.
    void setEntries(const std::vector<zip::ZipEntry>& entries);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    struct Row {
        std::string name; // as stored, with its folders
        std::uint64_t size = 0;
        std::uint32_t dateTime = 0; // DOS date and time
    };
    QString text(const Row& row, int column) const;

    std::vector<Row> rows_;
    std::vector<std::size_t> order_; // shown row -> rows_ index
};

} // namespace rescue::ui
