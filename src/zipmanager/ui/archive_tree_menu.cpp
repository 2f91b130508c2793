// The archive lists' context menu: open an archive's folder, its details, test
// it, switch between tree and flat list, expand and collapse, and remove an
// archive from the list or from the computer. Every command acts on the
// archive selected in the list shown, found by its exact path.
#include "platform/desktop.h"
#include "platform/file_ops.h"
#include "platform/item_action.h"
#include "shell/helpers.h"
#include "shell/stored_settings.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/file_icons.h"
#include "shell/ui/shell_services.h"
#include "zipmanager/ui/zip_contents_model.h"
#include "zipmanager/ui/zip_manager_page.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <optional>
#include <vector>

namespace zipmanager::ui {

namespace {

// Section nodes store folder paths that end in '/' (see folderText), so a nonempty path without a
// trailing slash marks an archive row.
bool isArchivePath(const QString& path) {
    return !path.isEmpty() && !path.endsWith('/');
}

// Keeps everything up to and including the last '/': "/data/x.zip" gives "/data/". A path with no
// '/' gives an empty string, since lastIndexOf returns -1 and left(0) is empty.
QString folderText(const QString& path) {
    return path.left(path.lastIndexOf('/') + 1);
}

// Called again after every child added or removed, so the count stays equal to the section's
// children, e.g. "/data/ - ( 3 zip files)".
void setSectionText(QTreeWidgetItem* section) {
    section->setText(0, section->data(0, ZipManagerPage::PathRole).toString() + " - ( " +
                            QString::number(section->childCount()) + " zip files)");
}

// Why the archive found now is not the one the list showed (openSize: the size of
// the archive open in the page, when it is this one); empty when it is. The list
// keeps each archive's size in bytes (older lists: a display text, not compared).
// wholeSize: the archive's bytes, a split set's parts included (what the list shows).
QString archiveChangeReason(const platform::ItemIdentity& item, std::uint64_t wholeSize,
                            std::optional<std::uint64_t> openSize,
                            const std::vector<ArchiveRecord>& records) {
    // Anything but a regular file at the path refuses the delete outright, whatever its size.
    if (item.kind != platform::FileKind::Regular)
        return "it is no longer a file (a link or a folder is there now)";
    // Equal sizes give an empty reason, which lets the delete go on to the question.
    auto differs = [&](std::uint64_t listed) {
        return listed == wholeSize ? QString()
                                   : "it has " + QString::number(wholeSize) + " bytes where " +
                                         QString::number(listed) + " were listed: it was changed or replaced";
    };
    // For the archive open in the page the component's size is compared, and the list's records
    // are not read.
    if (openSize) return differs(*openSize);
    // Only the first record with this exact name whose size is digits only and under 20 characters
    // is compared. Nineteen digits always fit std::stoull's 64-bit range. A display text such as
    // "1.2 MB" is skipped, and with no such record the reason is empty.
    for (const ArchiveRecord& record : records) {
        const std::string& size = record.Name == item.path ? record.Size : std::string();
        if (!size.empty() && size.size() < 20 && size.find_first_not_of("0123456789") == std::string::npos)
            return differs(std::stoull(size));
    }
    return {};
}

} // namespace

void ZipManagerPage::setupTreeMenu() {
    // Both lists share one menu builder, which is told which list was clicked.
    for (QTreeWidget* list : {tvCab, lvCab}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QTreeWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { showTreeMenu(list, at); });
    }
    // Only archive rows get the bold link-coloured highlight; the previous archive row goes back
    // to the tree's font and default colour. Section rows are skipped both ways, so their own bold
    // font stays.
    connect(tvCab, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem* before) {
                if (expandAuto_ && item) item->setExpanded(true);
                if (before && isArchivePath(before->data(0, PathRole).toString())) {
                    before->setFont(0, tvCab->font());
                    before->setData(0, Qt::ForegroundRole, {});
                }
                if (item && isArchivePath(item->data(0, PathRole).toString())) {
                    QFont bold = tvCab->font();
                    bold.setBold(true);
                    item->setFont(0, bold);
                    item->setForeground(0, tvCab->palette().color(QPalette::Link));
                }
            });
    connect(btnOpen, &QPushButton::clicked, this, &ZipManagerPage::btnOpenClick);
}

QTreeWidgetItem* ZipManagerPage::selectedListItem() const {
    // The page's stack decides the list: the flat list while it is shown, the tree otherwise.
    QTreeWidget* list = pgZipFiles->currentWidget() == lvCab ? lvCab : tvCab;
    return list->currentItem();
}

QString ZipManagerPage::selectedArchive() const {
    QTreeWidgetItem* item = selectedListItem();
    const QString path = item ? item->data(0, PathRole).toString() : QString();
    // Empty when nothing is current or the current row is a section, so the commands act on
    // archive rows only.
    return isArchivePath(path) ? path : QString();
}

void ZipManagerPage::showTreeMenu(QTreeWidget* list, const QPoint& at) {
    // A right click on a row makes it current first, so the commands act on the row under the
    // pointer; a click on empty space keeps the current row.
    if (QTreeWidgetItem* under = list->itemAt(at)) list->setCurrentItem(under);
    const bool treePage = pgZipFiles->currentWidget() == tvCab;
    // The archive commands need a selected archive and an idle host; Locate and Search stay
    // enabled either way.
    const bool archive = !selectedArchive().isEmpty() && !host().busy();
    QMenu menu(list);
    menu.addAction("Open zip location", this, &ZipManagerPage::OpenZipLocation1Click)->setEnabled(archive);
    menu.addAction("Properties", this, &ZipManagerPage::Properties1Click)->setEnabled(archive);
    menu.addAction("Locate Zip file..", this, &ZipManagerPage::Find1Click);
    menu.addAction("Open zip file (External)", this, &ZipManagerPage::Openzipfile1Click)->setEnabled(archive);
    menu.addAction("Search archives for file(s)...", this, &ZipManagerPage::SeachZipClick);
    menu.addAction("Test Zip file", this, &ZipManagerPage::TestSelected1Click)->setEnabled(archive);
    menu.addSeparator();
    QMenu* display = menu.addMenu("Display");
    QAction* byLocation = display->addAction("By location", this, [this] { btnFlatList->setChecked(false); });
    QAction* byName = display->addAction("By filename", this, [this] { btnFlatList->setChecked(true); });
    byLocation->setCheckable(true);
    byName->setCheckable(true);
    byLocation->setChecked(treePage);
    byName->setChecked(!treePage);
    QAction* update = menu.addAction("Update section...", this, &ZipManagerPage::UpdateArchiveSection);
    // Only in the tree view, on a current row that has a parent, so never on a top-level row.
    update->setEnabled(treePage && list->currentItem() && list->currentItem()->parent());
    QAction* expandAuto =
        menu.addAction("Expand headers automatically", this, [this] { expandAuto_ = !expandAuto_; });
    expandAuto->setCheckable(true);
    expandAuto->setChecked(expandAuto_);
    QAction* hints = menu.addAction("Show hints", this, [this] {
        showHints_ = !showHints_;
        // Every tree row, sections included, gets its stored path as tooltip when hints are on and
        // none when they are off.
        for (QTreeWidgetItemIterator it(tvCab); *it; ++it)
            (*it)->setToolTip(0, showHints_ ? (*it)->data(0, PathRole).toString() : QString());
    });
    hints->setCheckable(true);
    hints->setChecked(showHints_);
    QAction* expandAll = menu.addAction("Expand All", this, [this] {
        tvCab->setEnabled(false);
        tvCab->expandAll();
        tvCab->setEnabled(true);
    });
    QAction* collapseAll = menu.addAction("Collapse All", this, [this] {
        tvCab->collapseAll();
        // After collapsing, the first top-level row is opened again so its sections stay in view.
        if (tvCab->topLevelItemCount() > 0) tvCab->topLevelItem(0)->setExpanded(true);
    });
    // These four act on the tree only, so they are disabled while the flat list is shown.
    for (QAction* a : {expandAuto, hints, expandAll, collapseAll})
        a->setEnabled(treePage);
    menu.addSeparator();
    menu.addAction("Remove from list", this, &ZipManagerPage::RemoveFromList1Click)->setEnabled(archive);
    menu.addAction("Remove from list and Delete from computer...", this,
                   &ZipManagerPage::RemoveAndDelete1Click)
        ->setEnabled(archive);
    menu.exec(list->viewport()->mapToGlobal(at));
}

void ZipManagerPage::OpenZipLocation1Click() {
    const QString path = selectedArchive();
    if (path.isEmpty()) {
        host().dialogs().inform(host().window(), "Information", "Please select a Zip file to continue.");
        return;
    }
    ::ui::WaitCursor cursor;
    // The folder text keeps its trailing slash; a false result from openPath is reported as a
    // warning.
    if (!platform::desktop().openPath(folderText(path).toStdString()))
        host().dialogs().inform(host().window(), "Information",
                                "Could not open the folder " + folderText(path), ::ui::Icon::Warning);
}

// File facts are read from disk at the time of the click; the entry count is added only for the
// archive open in the page, whose count the component already holds.
void ZipManagerPage::Properties1Click() {
    const QString path = selectedArchive();
    if (path.isEmpty()) return;
    const QFileInfo file(path);
    QString text = path + "\n\n";
    if (!file.exists()) {
        text += "The file does not exist any more.";
    } else {
        text += "Size: " + QString::fromStdString(ConvertToDisplaySize(file.size())) + " (" +
                QString::number(file.size()) +
                " bytes)\nModified: " + QLocale().toString(file.lastModified(), QLocale::ShortFormat);
        if (path.toStdString() == zipArchive_.zipFileName())
            text += "\nEntries: " + QString::number(zipArchive_.count());
    }
    host().dialogs().inform(host().window(), "Properties", text);
}

void ZipManagerPage::TestSelected1Click() {
    const QString path = selectedArchive();
    if (path.isEmpty()) return;
    // The selected archive is opened first when it is not the one shown; a failed open returns
    // before any test.
    if (path.toStdString() != zipArchive_.zipFileName() && !openArchive(path)) return;
    TestZipfile1Click();
}

void ZipManagerPage::removeArchiveRows(const QString& path) {
    // When the archive is open, its name is cleared and the grid emptied first, so no grid command
    // still works on it.
    if (path.toStdString() == zipArchive_.zipFileName()) {
        zipArchive_.setZipFileName({});
        contents_->setEntries({});
        showCurrentArchive();
    }
    std::vector<QTreeWidgetItem*> nodes;
    // Matches are collected before any is deleted, since deleting items while the iterator walks
    // the tree would leave it on freed items.
    for (QTreeWidgetItemIterator it(tvCab); *it; ++it)
        if ((*it)->data(0, PathRole).toString() == path) nodes.push_back(*it);
    for (QTreeWidgetItem* node : nodes) {
        QTreeWidgetItem* section = node->parent();
        delete node;
        // A row with no grandparent is skipped here, so a top-level row is never deleted or
        // relabelled; a section goes when its last archive does, and is relabelled otherwise.
        if (!section || !section->parent()) continue;
        if (section->childCount() == 0)
            delete section;
        else
            setSectionText(section);
    }
    // Walked from the end, so taking a row does not shift the rows still to be checked.
    for (int i = lvCab->topLevelItemCount() - 1; i >= 0; --i)
        if (lvCab->topLevelItem(i)->data(0, PathRole).toString() == path) delete lvCab->takeTopLevelItem(i);
    active_.removeRecords(path.toStdString());
}

void ZipManagerPage::RemoveFromList1Click() {
    const QString path = selectedArchive();
    if (!path.isEmpty()) removeArchiveRows(path);
}

void ZipManagerPage::RemoveAndDelete1Click() {
    const QString path = selectedArchive();
    if (path.isEmpty()) return;
    const QFileInfo file(path);
    // exists() follows links and isSymLink() does not, so a dangling link is not treated as
    // missing; it goes on to the checks below, where a non-regular item is refused.
    if (!file.exists() && !file.isSymLink()) {
        host().dialogs().inform(host().window(), "Information",
                                "Zip file not found: " + path + " Entry will be deletd from list.");
        removeArchiveRows(path);
        return;
    }
    // Recorded before the question, so that what goes is the archive the question named.
    platform::Failure error;
    std::optional<platform::ItemIdentity> item;
    // A failure to record is kept, and its message becomes the reason the delete is refused.
    if (auto recorded = platform::recordNamedItem(path.toStdString()))
        item = std::move(*recorded);
    else
        error = recorded.failure();
    // A split set goes whole: its parts (name.z01 ...) are recorded with the .zip, which goes last.
    std::vector<platform::ItemIdentity> parts;
    // wholeSize starts at the .zip's bytes and gains each part's: a 1000-byte .zip with a
    // 4000-byte .z01 gives 5000, the figure compared with the list.
    std::uint64_t wholeSize = item ? item->size : 0;
    if (item) {
        zip::ZipMaster probe;
        // The volumes are listed only when setZipFileName's result tests false; the .zip itself is
        // skipped in that list, since it was recorded above.
        if (!probe.setZipFileName(path.toStdString()))
            for (const std::string& part : probe.volumeFiles()) {
                if (part == path.toStdString()) continue;
                auto recorded = platform::recordNamedItem(part);
                // When any part cannot be recorded the whole delete is refused: item is reset, so
                // that part's failure message becomes the reason.
                if (!recorded) {
                    error = recorded.failure();
                    item.reset();
                    break;
                }
                wholeSize += recorded->size;
                parts.push_back(std::move(*recorded));
            }
    }
    const bool open = path.toStdString() == zipArchive_.zipFileName();
    const QString changed =
        item ? archiveChangeReason(*item, wholeSize,
                                   open ? std::optional(zipArchive_.zipFileSize()) : std::nullopt,
                                   active_.records())
             : QString::fromStdString(error.message);
    auto refuse = [&](const QString& why) {
        host().dialogs().inform(host().window(), "Information",
                                "Could not move " + path + " to the Recycle Bin: " + why +
                                    "\nIt stays in the list.",
                                ::ui::Icon::Warning);
    };
    // A changed or unrecordable archive is refused before the question is shown.
    if (!changed.isEmpty()) return refuse(changed);
    if (host().dialogs().ask(host().window(), "Confirm", "Are you sure you want to delete: " + path + "?",
                             ::ui::Yes | ::ui::No) != ::ui::Yes)
        return;
    // The archive swapped or changed while the question was open stays, and so does every part.
    auto verified = platform::VerifiedItem::open(*item, platform::Match::Unchanged);
    if (!verified) return refuse("it " + QString::fromStdString(verified.failure().message));
    std::vector<platform::VerifiedItem> verifiedParts;
    for (const platform::ItemIdentity& part : parts) {
        auto v = platform::VerifiedItem::open(part, platform::Match::Unchanged);
        if (!v)
            return refuse("its part " + QString::fromStdString(part.path) + " " +
                          QString::fromStdString(v.failure().message));
        verifiedParts.push_back(std::move(*v));
    }
    // Parts are trashed before the .zip, so a failure part way leaves the .zip on disk and in the
    // list; the rows go only after the .zip itself was trashed.
    for (platform::VerifiedItem& part : verifiedParts)
        if (platform::Status trashed = part.trash(); !trashed)
            return refuse(QString::fromStdString(trashed.failure().path + " " + trashed.failure().message));
    if (platform::Status trashed = verified->trash(); !trashed)
        return refuse(QString::fromStdString(trashed.failure().message));
    removeArchiveRows(path);
}

QTreeWidgetItem* ZipManagerPage::addArchiveRows(const QString& path) {
    // Without a root row neither list changes and nullptr is returned.
    QTreeWidgetItem* root = tvCab->topLevelItem(0);
    if (!root) return nullptr;
    const QString folder = folderText(path);
    QTreeWidgetItem* section = nullptr;
    // Sections are looked up by folder path among the root's direct children only; a new one gets
    // the folder icon and bold text, and the root is made bold as well.
    for (int i = 0; i < root->childCount() && !section; ++i)
        if (root->child(i)->data(0, PathRole).toString() == folder) section = root->child(i);
    if (!section) {
        section = new QTreeWidgetItem(root);
        section->setData(0, PathRole, folder);
        section->setIcon(0, ::ui::fileIcons().folderIcon());
        QFont bold = section->font(0);
        bold.setBold(true);
        section->setFont(0, bold);
        root->setFont(0, bold);
    }
    // The label is the name after the folder: "/data/x.zip" shows as "x.zip".
    auto* node = new QTreeWidgetItem(section, {path.mid(folder.size())});
    node->setData(0, PathRole, path);
    node->setIcon(0, archiveIcon());
    setSectionText(section);
    // Size and count are read from the component, so they describe the archive open in the page;
    // the record keeps the raw byte count as text, the form archiveChangeReason can compare.
    const std::string size = std::to_string(zipArchive_.zipFileSize());
    auto* row = new QTreeWidgetItem(
        lvCab, {path, QString::fromStdString(displaySize(size)), QString::number(zipArchive_.count())});
    row->setData(0, PathRole, path);
    row->setIcon(0, archiveIcon());
    active_.addRecord({path.toStdString(), size, std::to_string(zipArchive_.count())});
    return node;
}

void ZipManagerPage::btnOpenClick() {
    // A reference into the stored settings, so the assignment to start below changes the folder
    // the next open dialog starts in.
    std::string& start = host().storedSettings().openDialogInitialDir;
    auto chosen = host().dialogs().openFile(host().window(), "Open Zip file", QString::fromStdString(start),
                                            "Zip files (*.zip)");
    if (!chosen) return;
    // cleanPath normalises the chosen path, so it can match the paths stored in the rows and
    // records.
    const QString path = QDir::cleanPath(*chosen);
    start = folderText(path).toStdString();
    const bool shown = openArchive(path);
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItemIterator it(tvCab); *it && !node; ++it)
        if ((*it)->data(0, PathRole).toString() == path) node = *it;
    // The question comes only when the archive opened, is not already in the tree, and the records
    // are loaded.
    if (shown && !node && active_.loaded() &&
        host().dialogs().ask(host().window(), "ORV10 Tarsel", "Add " + path + " to the list?",
                             ::ui::Yes | ::ui::No) == ::ui::Yes)
        node = addArchiveRows(path);
    // The lists' highlight names the archive the commands act on: this one, or none.
    tvCab->setCurrentItem(node);
    QTreeWidgetItem* row = nullptr;
    // The flat row is looked up only when the tree has a node, so both lists end up with the same
    // archive current, or none.
    for (int i = 0; i < lvCab->topLevelItemCount() && node && !row; ++i)
        if (lvCab->topLevelItem(i)->data(0, PathRole).toString() == path) row = lvCab->topLevelItem(i);
    lvCab->setCurrentItem(row);
    // With no node both selections are cleared as well, so neither list highlights an archive.
    if (!node) {
        tvCab->clearSelection();
        lvCab->clearSelection();
    }
}

} // namespace zipmanager::ui
