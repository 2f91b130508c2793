#pragma once
// The full list's rows drawn on demand from the duplicate result list (or from
// the filtered copies): five columns, the group colours with a text colour that
// reads on them, the state icon (a check box showing the mark), the bold or
// struck-out marked rows and the warning icon of fully marked groups. The marks are the
// view's selection; the page hands them in after each change.
#include "duplicates/records.h"
#include "duplicates/selection.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>

#include <unordered_set>
#include <vector>

class CloneListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { File, Type, Size, DateModified, Grouping, ColumnCount };
    // The size in bytes, for totals.
    static constexpr int SizeRole = Qt::UserRole + 1;
    // The path's native bytes (QByteArray), for anything that acts on the file.
    static constexpr int NativePathRole = Qt::UserRole + 2;

    explicit CloneListModel(QObject* parent = nullptr);

    // The rows shown; the model keeps the pointers (the page owns the lists). When
    // filtered, whole is the result the rows were taken from (group sizes count there).
    void setRows(const std::vector<duplicates::TCloneRecord>* rows, bool filtered,
                 const std::vector<duplicates::TCloneRecord>* whole = nullptr);
    const std::vector<duplicates::TCloneRecord>& rows() const { return *rows_; }
    bool filtered() const { return filtered_; }
    void setMarks(const duplicates::Marks& marks);
    const duplicates::Marks& marks() const { return marks_; }
    // Group colours, the highlight (0 bold, 1 strike-out), the file icons by ImageIndex and the warning icon.
    void setLook(QColor color1, QColor color2, int highlight);
    void setIcons(const std::vector<QIcon>* icons, QIcon warning);
    bool anyGroupFullyMarked() const { return !fullGroups_.empty(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // A reference row cannot be selected, so no click or range marks it.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<duplicates::TCloneRecord>* rows_;
    const std::vector<duplicates::TCloneRecord>* whole_ = nullptr;
    std::vector<duplicates::TCloneRecord> none_;
    bool filtered_ = false;
    duplicates::Marks marks_;
    std::unordered_set<std::int32_t> fullGroups_;
    QColor color1_, color2_;
    int highlight_ = 0;
    const std::vector<QIcon>* icons_ = nullptr;
    QIcon warning_;
};
