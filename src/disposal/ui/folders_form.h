#pragma once
// The "List of Empty Folders" window (TFolders_f): the folders of FoldersList
// that hold nothing but empty folders, to delete (to the Recycle Bin or for
// good), open or take off the list. A folder leaves FoldersList only when its
// deletion succeeded.
#include "shell/ui/shell_services.h"

#include <QDialog>
#include <QStringList>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QToolButton;
class QTreeWidget;

class TFolders_f : public QDialog {
    Q_OBJECT
public:
    // foldersList is the Duplicates page's FoldersList; the window changes it in place.
    TFolders_f(ui::ShellServices& host, std::vector<std::string>& foldersList, QWidget* parent = nullptr);

    // Rebuilds the tree from FoldersList (done on every show).
    void fill();
    void btnSelectAllClick();
    void btnClearAllClick();
    void btnExploreClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Tests find these by their objectName.
    QLabel* lblHeading;
    QLabel* lblText;
    QToolButton* btnSelectAll;
    QToolButton* btnClearAll;
    QToolButton* btnExplore;
    QToolButton* btnDelete;
    QToolButton* btnExit; // ToolButton1
    QTreeWidget* tvFolders;
    // Also lists the noted folders that are not empty, each with what keeps it from being empty.
    QCheckBox* cbShowNotEmpty;
    ui::ShellServices& host_;
    std::vector<std::string>& foldersList_;
};
