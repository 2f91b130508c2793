#pragma once
// The Rescue Center (TRescue_f): the backups in the Rescue folder, read afresh
// each time the window shows, their contents, restore, delete and clear. A
// backup is deleted after a restore only when every one of its entries is back.
#include "shell/ui/busy_job.h"
#include "shell/ui/shell_services.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QSplitter;
class QStatusBar;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMsgform;

namespace rescue {
struct RestoreResult;
namespace ui {
class RescueContentsModel;
}
} // namespace rescue

class TRescue_f : public QWidget {
    Q_OBJECT
public:
    explicit TRescue_f(ui::ShellServices& host, QWidget* parent = nullptr);
    ~TRescue_f() override;

    rescue::ui::RescueContentsModel* contents() const { return contents_; }
    // The Messages window used for the list of entries that did not come back.
    TMsgform* failures();

    // "Delete backups after restoration" as the Options page has it (on when unset).
    std::function<bool()> deleteAfterRestore;

    void refresh();
    void btnSelectAllClick();
    void btnRestoreClick();
    void btnClearAllClick();
    void btnDeleteClick();
    void btnExploreClick();
    void ShowBackupContents(const QString& path);
    void ShowRestoreFailures(const QString& backup, const rescue::RestoreResult& result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* btnSelectAll;
    QToolButton* btnRestore;
    QToolButton* btnClearAll;
    QToolButton* btnDelete;
    QToolButton* btnCancel;
    QToolButton* btnExplore;
    QToolButton* btnHelp; // ToolButton2
    QToolButton* btnExit; // ToolButton1
    QTreeWidget* lvBackup;
    QTableView* contentsGrid;
    QSplitter* splitter;
    QStatusBar* statusBar;

    QString pathOf(QTreeWidgetItem* item) const;
    QList<QTreeWidgetItem*> checkedRows() const;
    void rowChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void updateButtons();
    // Restores the backup below root (only the entries numbered in `only`, when given).
    void restoreTo(const QString& backup, const QString& root, rescue::RestoreResult& result,
                   const std::vector<int>* only = nullptr);
    // Entries whose place cannot take them may go below a folder the person chooses.
    void offerOtherFolder(const QString& backup, rescue::RestoreResult& result);

    ui::ShellServices& host_;
    rescue::ui::RescueContentsModel* contents_;
    ui::JobSlot job_; // the running restore, which Cancel stops
    std::unique_ptr<TMsgform> failures_;
};
