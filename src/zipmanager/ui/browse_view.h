#pragma once
// The browse mode of the contents area: the path box cbPath, Back and Browse,
// and the virtual list zListView of what is at the current location (the
// computer's places, a real folder, or a folder inside the current archive).
// It shows a location and reports what the user picks; the page decides what
// opening an item means.
#include "zipmanager/browse_location.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;
class QTreeView;

namespace zipmanager::ui {

class BrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Size, Type, Date, Attributes, Count };
    using QAbstractTableModel::QAbstractTableModel;

    void setItems(std::vector<BrowseItem> items);
    const std::vector<BrowseItem>& items() const { return items_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<BrowseItem> items_;
};

class BrowseView : public QWidget {
    Q_OBJECT
public:
    explicit BrowseView(QWidget* parent = nullptr);

    // Shows a location: entries are the current archive's for an archive location.
    // False (and the view unchanged) when a real folder cannot be read; error says why.
    bool setLocation(const BrowseLocation& at, const std::vector<zip::ZipEntry>& entries, QString& error);
    const BrowseLocation& location() const { return at_; }
    const std::vector<BrowseItem>& items() const { return model_->items(); }
    std::vector<BrowseItem> selectedItems() const;
    // Row of the item called name, -1 when none (tests, type-ahead).
    int rowOf(const QString& name) const;

    std::function<void(const BrowseItem&)> onActivated; // double click or Enter
    std::function<void(const BrowseItem&)> onClicked;
    std::function<void()> onBack;
    std::function<void()> onBrowse;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* cbPath;
    QPushButton* btnBack;
    QPushButton* btnBrowse;
    QTreeView* zListView;

    BrowseModel* model_;
    BrowseLocation at_;
};

} // namespace zipmanager::ui
