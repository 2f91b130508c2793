// The Zip file Manager page's menu commands of the catalogue tree and the grid:
// "Update section..." and the exports of the contents.
#include "platform/failure.h"
#include "platform/item_action.h"
#include "platform/locale_format.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "zipmanager/discovery.h"
#include "zipmanager/ui/zip_contents_model.h"
#include "zipmanager/ui/zip_manager_page.h"

#include <QMenu>
#include <QTableView>
#include <QTreeWidget>

#include <filesystem>

namespace zipmanager::ui {

namespace fs = std::filesystem;

// The page constructor enables these entries on each opening of the menu, only while btnExport is
// enabled and an archive is open.
void ZipManagerPage::addExportItems(QMenu* exports) {
    exports->addAction("Text file (.TXT)", this, &ZipManagerPage::exportTextFile)->setObjectName("Textfile1");
    exports->addAction("Web page (.HTML)", this, &ZipManagerPage::HTML1Click)->setObjectName("HTML1");
    exports->addAction("Comma separated values (.CSV)", this, &ZipManagerPage::CommaseparatedvaluesCSV1Click)
        ->setObjectName("CommaseparatedvaluesCSV1");
}

void ZipManagerPage::UpdateArchiveSection() {
    QTreeWidgetItem* item = tvCab->currentItem();
    // Needs a non-root tree item, a loaded active list and no running job.
    if (!item || !item->parent() || !active_.loaded() || host().busy())
        return; // the root or the welcome tree
    // Under Root, sections are children and archives grandchildren: a clicked archive maps to its
    // parent section, a clicked section to itself.
    QTreeWidgetItem* section = item->parent()->parent() ? item->parent() : item;
    const std::string folder = section->data(0, PathRole).toString().toStdString();
    if (folder.empty()) return;
    std::error_code error;
    // The error_code form means a folder that cannot be examined is treated like a deleted one,
    // and its records are dropped.
    if (!fs::is_directory(folder, error)) {
        // Its archives went with it.
        active_.replaceSection(folder, {});
        showActiveList();
        return;
    }
    // The scan runs in its own block so the busy job and wait cursor end before any message or
    // rebuilt tree.
    CatalogueScan scan;
    {
        ::ui::BusyJob job(host(), "Searching for zip archives...");
        ::ui::WaitCursor cursor;
        // Lets events run at each folder and archive, and hands the job's cancel state to the
        // scan.
        struct Observer : CatalogueScanObserver {
            ::ui::BusyJob& job;
            explicit Observer(::ui::BusyJob& j) : job(j) {}
            void folderEntered(const std::string&) override { job.letEventsRun(); }
            void archiveRead(std::size_t, std::size_t) override { job.letEventsRun(); }
            bool cancelled() override { return job.cancelled(); }
        } observer(job);
        scan = zipmanager::ScanForArchives(folder, false, &observer);
    }
    // A failed or stopped scan leaves the section's records exactly as they were.
    if (!scan.status || scan.stopped) {
        host().dialogs().inform(host().window(), "Information",
                                scan.stopped ? "The section was left as it was: the search was stopped."
                                             : QString::fromStdString(scan.status.failure().message),
                                ::ui::Icon::Warning);
        return;
    }
    // showActiveList discards every tree item, so the section is found again by its path to select
    // and expand it.
    active_.replaceSection(folder, std::move(scan.records));
    showActiveList();
    QTreeWidgetItem* root = tvCab->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->data(0, PathRole).toString().toStdString() == folder) {
            tvCab->setCurrentItem(root->child(i));
            root->child(i)->setExpanded(true);
        }
    // Unreadable archives do not block the update; they are only counted in the status bar.
    if (scan.unreadableArchives > 0)
        host().setStatusText(0, QString("%1 archives could not be read.").arg(scan.unreadableArchives));
}

// Cells are read through the model, so rows come in the grid's current sort order with the text
// the grid shows.
QString ZipManagerPage::fileListText() const {
    const QString archive = QString::fromStdString(fs::path(zipArchive_.zipFileName()).filename().string());
    QStringList lines{"Zip file name: " + archive,
                      "  Report date: " +
                          QString::fromStdString(platform::formatDateTime(std::chrono::system_clock::now())),
                      "Zipfile Contents:--------------------"};
    auto cell = [this](int row, int column) { return contents_->index(row, column).data().toString(); };
    // row + 1 stops before the footer; with no entries rowCount is 0 and no row is written.
    for (int row = 0; row + 1 < contents_->rowCount(); ++row) { // the footer is last
        const QString name = cell(row, ZipContentsModel::Name);
        // The file type is the text from the last dot: "notes.tar.gz" gives ".gz", "README" gives
        // nothing.
        const int dot = name.lastIndexOf('.');
        lines << " "
              << "FileName: " + name << "    Date: " + cell(row, ZipContentsModel::Modified)
              << "Filetype: " + (dot < 0 ? QString() : name.mid(dot))
              << "Compress: " + cell(row, ZipContentsModel::Compressed)
              << "Uncompre: " + cell(row, ZipContentsModel::Original)
              << "   Ratio: " + cell(row, ZipContentsModel::Ratio)
              << "    Path: " + cell(row, ZipContentsModel::Path);
    }
    // Lines are joined with single newlines and the text ends with one.
    return lines.join('\n') + '\n';
}

void ZipManagerPage::exportTextFile() {
    if (zipArchive_.zipFileName().empty()) return;
    auto folder = host().dialogs().chooseFolder(host().window(), "Select folder", {});
    if (!folder) return;
    // The list is named after the archive's stem: "backup.zip" becomes "backup.txt" in the chosen
    // folder.
    const fs::path target =
        fs::path(folder->toStdString()) / (fs::path(zipArchive_.zipFileName()).stem().string() + ".txt");
    const QString shown = QString::fromStdString(target.string());
    std::error_code error;
    // Only an existing target needs a Yes; if the check itself fails the file is treated as
    // absent.
    if (fs::exists(target, error) &&
        host().dialogs().ask(host().window(), "Confirm", shown + " already exists. Replace it?",
                             ::ui::Yes | ::ui::No) != ::ui::Yes)
        return;
    ::ui::WaitCursor cursor;
    // The report is written as UTF-8 bytes.
    const QByteArray text = fileListText().toUtf8();
    platform::Status written = platform::writeNamedFile(
        target.string(), std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (!written) {
        host().dialogs().inform(host().window(), "Information",
                                "The file list could not be written to " + shown + ": " +
                                    QString::fromStdString(written.failure().message),
                                ::ui::Icon::Warning);
        return;
    }
    host().dialogs().inform(host().window(), "Information", shown + " exported successfully.");
}

} // namespace zipmanager::ui
