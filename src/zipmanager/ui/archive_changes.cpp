// The contents grid's commands that change the current archive: add, delete
// and rename, each followed by showing the archive as it now is.
#include "platform/failure.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "zipmanager/ui/add_form.h"
#include "zipmanager/ui/archive_observer.h"
#include "zipmanager/ui/rename_dialog.h"
#include "zipmanager/ui/zip_contents_model.h"
#include "zipmanager/ui/zip_manager_page.h"

#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

namespace zipmanager::ui {

namespace {

// Turns the component's std::string names and messages into QString text; QString::fromStdString
// reads the bytes as UTF-8.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// The menu is built afresh on each right click, so whether an archive is open and whether the host
// is busy are read at that moment; every item, the export submenu included, is enabled only when
// an archive name is set and the host is idle.
void ZipManagerPage::setupChangeCommands() {
    contentsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(contentsGrid, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        const bool open = !zipArchive_.zipFileName().empty() && !host().busy();
        QMenu menu(contentsGrid);
        menu.addAction("View", this,
                       [this] {
                           // When the viewer is off, checking its button is what shows the current
                           // row; when it is already on, the row is previewed directly, and
                           // nothing happens without a valid current index.
                           const QModelIndex at = contentsGrid->currentIndex();
                           if (!btnView->isChecked())
                               btnView->setChecked(true); // which shows the current row
                           else if (at.isValid())
                               previewRow(at.row());
                       })
            ->setEnabled(open);
        menu.addSeparator();
        menu.addAction("Test zip file", this, &ZipManagerPage::TestZipfile1Click)->setEnabled(open);
        menu.addAction("Extract...", this, &ZipManagerPage::btnExtractClick)->setEnabled(open);
        menu.addAction("Add files...", this, &ZipManagerPage::Addfiles1Click)->setEnabled(open);
        menu.addAction("Delete files from archive...", this, &ZipManagerPage::Deletefilesfromarchive1Click)
            ->setEnabled(open);
        menu.addAction("Rename files...", this, &ZipManagerPage::Renamemultiplefiles1Click)->setEnabled(open);
        QMenu* exports = menu.addMenu("Export file list...");
        exports->setEnabled(open);
        addExportItems(exports);
        // exec blocks until the menu closes, and the menu is a local, so it and its actions are
        // gone when the lambda returns.
        menu.exec(contentsGrid->viewport()->mapToGlobal(at));
    });
}

// Created on first use and reused after that; it is parented to the host window, so Qt deletes it
// with that window.
TAddForm* ZipManagerPage::addForm() {
    if (!add_) add_ = new TAddForm(host(), zipArchive_, host().window());
    return add_;
}

TRename_f* ZipManagerPage::renameDialog() {
    if (!rename_) rename_ = new TRename_f(host(), zipArchive_, host().window());
    return rename_;
}

// On a reload error the grid is emptied and the error only logged, and the stored record and the
// list rows keep their old size and count; otherwise both are refreshed from the reloaded archive.
void ZipManagerPage::archiveChanged() {
    zip::Error error = zipArchive_.reload();
    if (error) platform::debugLog("archiveChanged", error.message);
    contents_->setEntries(error ? std::vector<zip::ZipEntry>{} : zipArchive_.entries());
    QHeaderView* header = contentsGrid->horizontalHeader();
    // The header's current sort column and order are applied again, so the replaced rows appear in
    // the order the header shows.
    contents_->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    contentsGrid->resizeColumnsToContents(); // new names may be longer than any shown before
    showCurrentArchive();
    if (error) return;
    const std::string& name = zipArchive_.zipFileName();
    active_.updateRecord(name, zipArchive_.zipFileSize(), zipArchive_.count());
    const QString path = qs(name);
    // Every flat-list row whose stored path equals the archive name is updated, so duplicates stay
    // consistent with each other.
    for (int i = 0; i < lvCab->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvCab->topLevelItem(i);
        if (row->data(0, PathRole).toString() != path) continue;
        row->setText(1, qs(displaySize(std::to_string(zipArchive_.zipFileSize()))));
        row->setText(2, QString::number(zipArchive_.count()));
    }
}

// The form runs modally, and the archive is reloaded afterwards whatever the form's result.
void ZipManagerPage::Addfiles1Click() {
    if (zipArchive_.zipFileName().empty()) {
        host().dialogs().inform(host().window(), "Information", "Error - open a zip file first");
        return;
    }
    addForm()->exec();
    archiveChanged();
}

// The count is checked before the question, so an empty archive asks nothing; an empty selection
// after a Yes returns silently and skips the reload.
void ZipManagerPage::Deletefilesfromarchive1Click() {
    const QString path = qs(zipArchive_.zipFileName());
    if (zipArchive_.count() == 0) {
        host().dialogs().inform(host().window(), "Information", "Error - no files to delete");
        return;
    }
    if (host().dialogs().ask(host().window(), "Confirm", "Delete selected files from: " + path + "?",
                             ::ui::Yes | ::ui::No) != ::ui::Yes)
        return;
    const std::vector<int> chosen = selectedEntries();
    if (chosen.empty()) return;
    zip::Error error;
    QStringList messages;
    {
        ::ui::BusyJob job(host(), "Beginning delete from " + path);
        ArchiveObserver observer(job, host().window(), zipArchive_);
        zipArchive_.setObserver(&observer);
        // Delete takes its targets from the index list: name patterns are cleared first and the
        // indexes afterwards, so neither carries over into other commands.
        zipArchive_.fSpecArgs.clear();
        zipArchive_.fSpecIndexes = chosen;
        error = zipArchive_.Delete();
        zipArchive_.fSpecIndexes.clear();
        zipArchive_.setObserver(nullptr);
        messages = observer.messages();
    }
    const int n = zipArchive_.successCount();
    // The component's error goes first, repeated lines are dropped, and at most 20 lines are
    // shown.
    if (error) {
        messages.prepend(qs(error.message));
        messages.removeDuplicates();
        host().dialogs().inform(host().window(), "Information",
                                "An error occurred. Task requested could not be completed.\n\n" +
                                    messages.mid(0, 20).join('\n'),
                                ::ui::Icon::Warning);
    } else {
        host().dialogs().inform(host().window(), "Information",
                                QString::number(n) + (n == 1 ? " file was deleted" : " files were deleted"));
    }
    archiveChanged();
}

// Unlike delete, an empty selection is explained to the user; the dialog is given the selected
// entry indexes before it runs modally.
void ZipManagerPage::Renamemultiplefiles1Click() {
    if (zipArchive_.zipFileName().empty()) {
        host().dialogs().inform(host().window(), "Information", "Error - open a zip file first");
        return;
    }
    const std::vector<int> chosen = selectedEntries();
    if (chosen.empty()) {
        host().dialogs().inform(host().window(), "Information",
                                "Select the files to rename in the list first.");
        return;
    }
    renameDialog()->prepare(chosen);
    renameDialog()->exec();
    archiveChanged();
}

} // namespace zipmanager::ui
