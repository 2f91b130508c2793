/*
 * Runs the "List of Empty Folders" dialog over a FoldersList vector it holds by reference and
 * changes in place. Each time the dialog is shown, fill re-tests every listed folder with
 * disposal::testEmptyFolder and adds a checkable row for each empty one. With the checkbox on, it
 * also adds greyed rows without checkboxes for folders that are not empty, listing what they hold
 * underneath. The toolbar buttons act on the checked rows or the current row: toggle their checks,
 * drop them from the view, open a folder, or delete. Deletion tests each folder again and takes it
 * out of both the tree and FoldersList only when that succeeds.
 */
#include "disposal/ui/folders_form.h"

#include "disposal/empty_folders.h"
#include "duplicates/ui/view_helpers.h"
#include "platform/desktop.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Makes a text-only button on the bar. The short hint becomes its tooltip and the long one its
// status tip, and the objectName is what tests look it up by.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& caption, const QString& hint,
                        const QString& longHint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setToolTip(hint);
    b->setStatusTip(longHint);
    bar->addWidget(b);
    return b;
}

// Marks a row of a folder that is not empty: it is only there to say why.
constexpr int kNotEmptyRole = Qt::UserRole + 1;
// A row's folder as the system's bytes (a name that is no text is shown otherwise).
constexpr int kPathRole = Qt::UserRole + 2;

// Shows the folder through shownPath but keeps its exact bytes under kPathRole, so later actions
// use the real path even when the shown text differs.
QTreeWidgetItem* folderRow(QTreeWidget* tree, const std::string& folder) {
    auto* node = new QTreeWidgetItem(tree, {duplicates::view::shownPath(folder)});
    node->setData(0, kPathRole, QByteArray::fromStdString(folder));
    return node;
}

// Gives back the kPathRole bytes when the row has them, and otherwise the row's text; the blocker
// child rows made in fill carry no kPathRole.
std::string folderOf(const QTreeWidgetItem* node) {
    QVariant path = node->data(0, kPathRole);
    return path.isValid() ? path.toByteArray().toStdString() : node->text(0).toStdString();
}

// Any row that fill did not tag with kNotEmptyRole counts as empty, blocker children included, so
// it is only called on top-level rows.
bool isEmptyRow(QTreeWidgetItem* item) {
    return !item->data(0, kNotEmptyRole).toBool();
}

} // namespace

// Only a reference to the vector is kept, so the caller's FoldersList must outlive the dialog.
TFolders_f::TFolders_f(ui::ShellServices& host, std::vector<std::string>& foldersList, QWidget* parent)
    : QDialog(parent), host_(host), foldersList_(foldersList) {
    setObjectName("TFolders_f");
    setWindowTitle("List of Empty Folders");
    setModal(true);
    resize(620, 380);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    btnSelectAll = toolButton(bar, "btnSelectAll", "Select all", "Toggle Selection",
                              "Toggle selection of all folders in the list");
    btnClearAll = toolButton(bar, "btnClearAll", "Clear", "Clear selected",
                             "Clear selected folders from the list. Nothing is deleted");
    btnExplore = toolButton(bar, "btnExplore", "Explore", "Windows Explorer",
                            "Open selected folder in Windows Explorer");
    btnDelete = toolButton(bar, "btnDelete", "Delete Selected", "Delete selected",
                           "Delete all selected folders to the Recycle Bin");
    // Exit gets the objectName "ToolButton1" and no hints; it simply accepts the dialog.
    btnExit = toolButton(bar, "ToolButton1", "Exit", {}, {});
    layout->addWidget(bar);
    lblHeading = new QLabel("Empty folders", this);
    lblHeading->setObjectName("lblHeading");
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);
    lblText = new QLabel(
        "This list contains folders left empty after removal of duplicate files. Select folders to "
        "delete as required.",
        this);
    lblText->setObjectName("lblText");
    lblText->setWordWrap(true);
    layout->addWidget(lblHeading);
    layout->addWidget(lblText);
    tvFolders = new QTreeWidget(this);
    tvFolders->setObjectName("tvFolders");
    tvFolders->setHeaderHidden(true);
    tvFolders->setRootIsDecorated(false);
    layout->addWidget(tvFolders, 1);
    cbShowNotEmpty = new QCheckBox("Also show folders that are not empty, and why", this);
    cbShowNotEmpty->setObjectName("cbShowNotEmpty");
    layout->addWidget(cbShowNotEmpty);
    // Toggling the checkbox rebuilds the whole tree and tests every folder on disk again.
    connect(cbShowNotEmpty, &QCheckBox::toggled, this, &TFolders_f::fill);

    connect(btnSelectAll, &QToolButton::clicked, this, &TFolders_f::btnSelectAllClick);
    connect(btnClearAll, &QToolButton::clicked, this, &TFolders_f::btnClearAllClick);
    connect(btnExplore, &QToolButton::clicked, this, &TFolders_f::btnExploreClick);
    connect(btnDelete, &QToolButton::clicked, this, &TFolders_f::btnDeleteClick);
    connect(btnExit, &QToolButton::clicked, this, &QDialog::accept);
}

// Calls fill on every show, so folders added to or removed from FoldersList while the dialog was
// hidden are always reflected.
void TFolders_f::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fill();
}

void TFolders_f::fill() {
    tvFolders->clear();
    const bool why = cbShowNotEmpty->isChecked();
    tvFolders->setRootIsDecorated(why);
    bool any = false;
    for (const std::string& folder : foldersList_) {
        // Each test touches the disk, so pending events are let through between folders to keep
        // the window responsive.
        QCoreApplication::processEvents();
        // The limit passed is 10 when reasons are shown and 0 otherwise; test.blockers is only
        // read in the first case.
        auto test = disposal::testEmptyFolder(folder, why ? 10 : 0);
        if (test.empty) {
            auto* node = folderRow(tvFolders, folder);
            // Setting a check state is what gives the row its checkbox; not-empty rows never get
            // one, so they cannot be checked, cleared or deleted.
            node->setCheckState(0, Qt::Unchecked);
            any = true;
            continue;
        }
        // A path that is no longer a folder is left out even when reasons are shown; so is every
        // not-empty folder while the checkbox is off.
        if (!why || !test.isFolder) continue;
        auto* node = folderRow(tvFolders, folder);
        node->setData(0, kNotEmptyRole, true);
        node->setToolTip(0, "Not empty: it holds the entries below");
        node->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        for (const auto& blocker : test.blockers)
            new QTreeWidgetItem(node, {duplicates::view::shownPath(blocker)});
        node->setExpanded(true);
    }
    // The buttons are enabled only if at least one empty folder was found; not-empty rows on their
    // own leave them disabled.
    for (QToolButton* b : {btnSelectAll, btnClearAll, btnExplore, btnDelete})
        b->setEnabled(any);
    // Makes the first empty row current, since that is the row Explore opens.
    for (int i = 0; any && i < tvFolders->topLevelItemCount(); ++i)
        if (isEmptyRow(tvFolders->topLevelItem(i))) {
            tvFolders->setCurrentItem(tvFolders->topLevelItem(i));
            break;
        }
}

// Flips each empty row on its own instead of setting them all alike: 2 checked and 3 unchecked
// become 3 checked and 2 unchecked.
void TFolders_f::btnSelectAllClick() {
    for (int i = 0; i < tvFolders->topLevelItemCount(); ++i) {
        auto* n = tvFolders->topLevelItem(i);
        if (!isEmptyRow(n)) continue;
        n->setCheckState(0, n->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

// Walks backwards so deleting a row does not shift the rows still to visit. The rows leave only
// the view; FoldersList keeps them, so they come back on the next fill.
void TFolders_f::btnClearAllClick() {
    for (int i = tvFolders->topLevelItemCount() - 1; i >= 0; --i)
        if (tvFolders->topLevelItem(i)->checkState(0) == Qt::Checked) delete tvFolders->topLevelItem(i);
}

// Opens the current row, which does not have to be checked.
void TFolders_f::btnExploreClick() {
    if (!tvFolders->currentItem()) return;
    ui::WaitCursor wait;
    platform::desktop().openPath(folderOf(tvFolders->currentItem()));
}

// Gathers the checked rows bottom-up before asking anything, so with nothing checked it returns
// without a prompt.
void TFolders_f::btnDeleteClick() {
    QList<QTreeWidgetItem*> checked;
    for (int i = tvFolders->topLevelItemCount() - 1; i >= 0; --i)
        if (tvFolders->topLevelItem(i)->checkState(0) == Qt::Checked) checked << tvFolders->topLevelItem(i);
    if (checked.isEmpty()) return;
    ui::Button answer = host_.dialogs().ask(this, "Confirm",
                                            "Delete selected folders to the Recycle Bin? Click \"Yes\" to "
                                            "delete to Recycle Bin, \"No\" to permanently "
                                            "delete folders. Or \"Cancel\" to Exit",
                                            ui::Yes | ui::No | ui::Cancel);
    // Yes and No both go ahead; the flag passed below is true only for Yes, the prompt's Recycle
    // Bin choice. Cancel, or closing the box, deletes nothing.
    if (answer != ui::Yes && answer != ui::No) return;
    QStringList failed;
    {
        // The job is scoped so that it ends before the failure report is shown.
        ui::BusyJob job(host_, "Deleting folders...");
        for (QTreeWidgetItem* node : checked) {
            job.letEventsRun();
            const std::string folder = folderOf(node);
            // Tested again now: something may have landed in it since the list was made.
            auto done = disposal::deleteEmptyFolder(folder, answer == ui::Yes);
            if (!done.deleted) {
                // A row that fails stays in the tree, still checked, and is reported with its
                // shown name and the reason passed through shownPath.
                failed << node->text(0) + " (" + duplicates::view::shownPath(done.reason) + ")";
                continue;
            }
            // std::erase removes every equal entry from FoldersList, and only then is the row
            // deleted.
            std::erase(foldersList_, folder);
            delete node;
        }
    }
    if (!failed.isEmpty())
        host_.dialogs().inform(this, "Information", "These folders were not deleted:\n" + failed.join("\n"),
                               ui::Icon::Warning);
}
