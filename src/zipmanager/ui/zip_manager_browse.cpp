// The Zip file Manager page's browse mode and "Open zip file (External)".
#include "platform/desktop.h"
#include "platform/folder_reader.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "zipmanager/ui/browse_view.h"
#include "zipmanager/ui/preview_pane.h"
#include "zipmanager/ui/zip_manager_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>

namespace zipmanager::ui {

// The browse view takes index 1 of the contents splitter and starts hidden; Flat starts checked,
// so the grid mode is what shows first, and the button's toggled signal drives setFlatMode.
void ZipManagerPage::setupBrowse(QSplitter* contents, QHBoxLayout* bar) {
    zBrowse = new BrowseView(contents);
    contents->insertWidget(1, zBrowse);
    zBrowse->hide();
    btnFlat = new QPushButton("Flat", this);
    btnFlat->setObjectName("btnFlat");
    btnFlat->setCheckable(true);
    btnFlat->setChecked(true);
    bar->addWidget(btnFlat);
    connect(btnFlat, &QPushButton::toggled, this, &ZipManagerPage::setFlatMode);
    // The view reports through these callbacks; every action is handled by the page.
    zBrowse->onActivated = [this](const BrowseItem& item) { browseActivated(item); };
    zBrowse->onClicked = [this](const BrowseItem& item) { browseClicked(item); };
    zBrowse->onBack = [this] { browseBack(); };
    zBrowse->onBrowse = [this] {
        // A cancelled folder choice gives no value and the view stays where it is.
        if (auto folder = host().dialogs().chooseFolder(host().window(), "Select Directory", {}))
            browseTo(BrowseLocation::folder(folder->toStdString()));
    };
}

void ZipManagerPage::setFlatMode(bool flat) {
    // Called directly with a new state, this brings the button in line; the button's toggled
    // signal then calls this method again with the same value.
    if (btnFlat->isChecked() != flat) btnFlat->setChecked(flat); // comes back here through toggled
    const bool haveArchive = !zipArchive_.zipFileName().empty();
    // The grid shows only in flat mode and only while an archive is open.
    contentsGrid->setVisible(flat && haveArchive);
    zBrowse->setVisible(!flat);
    if (flat) return;
    const BrowseLocation& at = zBrowse->location();
    // Entering browse mode shows the open archive unless the view already shows it; with no
    // archive and an empty view it starts at the computer level, otherwise it stays put.
    if (haveArchive && !(at.kind == BrowseLocation::Kind::Archive && at.path == zipArchive_.zipFileName()))
        browseTo(BrowseLocation::archive(zipArchive_.zipFileName()));
    else if (!haveArchive && zBrowse->items().empty())
        browseTo(BrowseLocation::computer());
}

bool ZipManagerPage::browseTo(const BrowseLocation& at) {
    // An archive location always shows the current archive, so what is listed is what Extract takes.
    if (at.kind == BrowseLocation::Kind::Archive && at.path != zipArchive_.zipFileName() &&
        !openArchive(QString::fromStdString(at.path)))
        return false;
    QString error;
    ::ui::WaitCursor cursor;
    // On failure setLocation fills error, which is shown as a warning, and false tells the caller
    // the move did not happen.
    if (!zBrowse->setLocation(at, zipArchive_.entries(), error)) {
        host().dialogs().inform(host().window(), "Information", error, ::ui::Icon::Warning);
        return false;
    }
    return true;
}

void ZipManagerPage::browseActivated(const BrowseItem& item) {
    // Ignored while a busy job runs, so a second action cannot start inside the first.
    if (host().busy()) return;
    // enter gives a new location for items that can be opened as places; any other item is handled
    // like a single click, which previews it.
    if (auto next = enter(zBrowse->location(), item)) {
        browseTo(*next);
        return;
    }
    browseClicked(item);
}

void ZipManagerPage::browseClicked(const BrowseItem& item) {
    // Only files preview, and only while View is down; an entry index of 0 or more means an entry
    // of the open archive, otherwise a file on disk.
    if (!btnView->isChecked() || item.kind != BrowseItem::Kind::File) return;
    if (item.entryIndex >= 0)
        previewEntry(item.entryIndex);
    else
        previewFile(item);
}

void ZipManagerPage::browseBack() {
    // At the top level there is no parent and the beep is the only answer.
    if (auto up = zBrowse->location().parent())
        browseTo(*up);
    else
        QApplication::beep();
}

void ZipManagerPage::previewFile(const BrowseItem& item) {
    const QString name = QString::fromStdString(item.name);
    // The types are read from the options each time, so a change there applies at the next
    // preview.
    pnlPreview->setTypes(host().options().previewTypes());
    if (!pnlPreview->previewable(item.name)) {
        pnlPreview->showMessage(name + " is not a type the preview shows.");
        return;
    }
    // Files listed as over four times kTextLimit are refused before they are opened.
    if (item.size > PreviewPane::kTextLimit * 4) {
        pnlPreview->showMessage(name + " is too large to preview.");
        return;
    }
    platform::RegularFileReader reader;
    std::string bytes;
    platform::Status read = reader.open(item.path);
    if (read) {
        char buffer[1 << 16];
        for (;;) {
            auto got = reader.read(buffer, sizeof buffer);
            // A read failure is kept in read for the message below; the loop stops on failure, at
            // end of file (0 bytes) or once the text passes four times kTextLimit, which a file
            // grown since listing can reach.
            if (!got) read = got.failure();
            if (!got || *got == 0 || bytes.size() > PreviewPane::kTextLimit * 4) break;
            bytes.append(buffer, *got);
        }
    }
    if (!read) {
        pnlPreview->showMessage(name +
                                " cannot be read: " + QString::fromStdString(read.failure().code.message()));
        return;
    }
    pnlPreview->showEntry(item.name, bytes);
}

QString ZipManagerPage::selectedArchivePath() const {
    // Reads the selection of whichever list pgZipFiles shows, the tree or the flat list.
    const QTreeWidget* shown = pgZipFiles->currentWidget() == lvCab ? lvCab : tvCab;
    if (const QTreeWidgetItem* item = shown->currentItem()) {
        const QString path = item->data(0, PathRole).toString();
        if (!path.isEmpty() && !path.endsWith('/')) return path; // not the root or a section
    }
    // Falls back to the open archive; with none this is empty, which Openzipfile1Click reports.
    return QString::fromStdString(zipArchive_.zipFileName());
}

void ZipManagerPage::Openzipfile1Click() {
    const QString path = selectedArchivePath();
    if (path.isEmpty()) {
        host().dialogs().inform(host().window(), "Information", "Please select a Zip file to contnue.");
        return;
    }
    ::ui::WaitCursor cursor;
    // The path goes to the opener as one argument; no shell ever reads it.
    if (!platform::desktop().openPath(path.toStdString()))
        host().dialogs().inform(host().window(), "Information",
                                "No program could be started to open " + path + ".", ::ui::Icon::Warning);
}

} // namespace zipmanager::ui
