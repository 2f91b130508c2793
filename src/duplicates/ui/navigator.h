#pragma once
// The duplicates navigator ("Navigator"): the status node that reports the scan
// and brings back the full list, the link that loads the last saved result, and
// one entry per file name found twice or more, with the summary of its copies.
// It is docked at the left of the Duplicates page and refuses to close.
#include "duplicates/records.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QWidget>

#include <vector>

class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {
class BusyLocks;
}
namespace ui {
class ClickLabel;
}

// The entry tree's rows, drawn on demand from the navigator list.
class NodeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int SummaryRole = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;
    void setNodes(const std::vector<duplicates::TNodeRecord>* nodes, const std::vector<QIcon>* icons);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const std::vector<duplicates::TNodeRecord>* nodes_ = nullptr;
    const std::vector<QIcon>* icons_ = nullptr;
};

class TNavigator_f : public QWidget {
    Q_OBJECT
public:
    explicit TNavigator_f(QWidget* parent = nullptr);

    void setStatusText(const QString& text);
    QString statusText() const;
    void setStatusEnabled(bool enabled);
    // The entries shown, one per name; both lists stay owned by the caller.
    void setNodes(const std::vector<duplicates::TNodeRecord>* nodes, const std::vector<QIcon>* icons);
    void hideOpenLast();
    // The status node and the open-last link are locked while the busy window shows.
    void lockWhileBusy(shell::BusyLocks& locks);

signals:
    void statusNodeClicked();
    void entryClicked(int row);
    void openLastClicked();
    // A right click on the entries, at that global position.
    void entryMenuRequested(const QPoint& globalPos);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* pnlTrees;
    QTreeWidget* jvDupNodes;
    QTreeWidgetItem* statusNode;
    ui::ClickLabel* lblOpenLast;
    QTreeView* vVNodes;
    NodeListModel* nodes;
};
