/*
 * Dialog that lists the chosen archive entries by leaf name and lets each be edited in place, then
 * renames them in a single archive run. Every row keeps three values under custom roles in its
 * first column: the stored name, its folder part and the last accepted leaf. itemChanged validates
 * each edit against the whole planned set before accepting it. btnApplyClick builds its renames
 * only from accepted names. filling_ marks programmatic changes so itemChanged ignores them.
 */
#include "zipmanager/ui/rename_dialog.h"

#include "components/zip/zip_master.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/shell_services.h"
#include "zipmanager/entry_names.h"
#include "zipmanager/ui/archive_observer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zipmanager::ui {

namespace {

// The stored name never changes while the row exists; undo and apply rebuild names from it.
constexpr int SourceRole = Qt::UserRole;       // the entry's full stored name
constexpr int FolderRole = Qt::UserRole + 1;   // its folders, exactly as stored ("" at the top)
// Holds the leaf that validation last passed; the visible text is reverted to it when an edit is
// refused.
constexpr int AcceptedRole = Qt::UserRole + 2; // the last name accepted for the row
// Shown in the Original Filename column while a row's name has not been changed away from the
// archive's.
const QString kUnedited = "-";

struct Split {
    std::string folder;
    std::string leaf;
    bool isFolder = false;
};

// Splits a stored name into folder prefix and leaf: "a/b/c.txt" gives folder "a/b/" and leaf
// "c.txt"; a folder entry "a/b/" drops its trailing slash first, giving folder "a/", leaf "b",
// isFolder true. A top-level "c.txt" gives folder "".
Split split(const std::string& stored) {
    Split s;
    std::string n = stored;
    s.isFolder = n.ends_with('/');
    if (s.isFolder) n.pop_back();
    auto slash = n.find_last_of('/');
    s.folder = slash == std::string::npos ? std::string() : n.substr(0, slash + 1);
    s.leaf = slash == std::string::npos ? n : n.substr(slash + 1);
    return s;
}

} // namespace

TRename_f::TRename_f(::ui::ShellServices& host, zip::ZipMaster& archive, QWidget* parent)
    : QDialog(parent), host_(host), archive_(archive) {
    setObjectName("TRename_f");
    setWindowTitle("Edit file names");
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    resize(680, 360);
    auto* layout = new QVBoxLayout(this);
    lblInstruction = new QLabel(
        "Click the filename that you wish  to rename and edit the filename as desired. After you have made "
        "all "
        "the required changes click the apply button to execute the changes. To undo select the name of the "
        "edited file and click the undo button.",
        this);
    lblInstruction->setObjectName("lblInstruction");
    lblInstruction->setWordWrap(true);
    layout->addWidget(lblInstruction);
    jvOldName = new QTreeWidget(this);
    jvOldName->setObjectName("jvOldName");
    jvOldName->setRootIsDecorated(false);
    jvOldName->setHeaderLabels({"Edited Filename", "Original Filename", "Path in archive"});
    jvOldName->setColumnWidth(EditedName, 200);
    jvOldName->setColumnWidth(OriginalName, 250);
    jvOldName->setColumnWidth(PathInArchive, 200);
    jvOldName->setSelectionBehavior(QAbstractItemView::SelectRows);
    jvOldName->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed);
    jvOldName->setStyleSheet("QTreeWidget#jvOldName { background: #FFFBF0; color: black; }");
    layout->addWidget(jvOldName, 1);
    auto* buttons = new QHBoxLayout;
    btnUndo = new QPushButton("Undo Edit", this);
    btnUndo->setObjectName("btnUndo");
    btnApply = new QPushButton("Apply Changes", this);
    btnApply->setObjectName("btnApply");
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    buttons->addWidget(btnUndo);
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(jvOldName, &QTreeWidget::itemChanged, this, &TRename_f::itemChanged);
    connect(btnUndo, &QPushButton::clicked, this, &TRename_f::btnUndoClick);
    connect(btnApply, &QPushButton::clicked, this, &TRename_f::btnApplyClick);
    connect(btnClose, &QPushButton::clicked, this, &TRename_f::reject);
}

void TRename_f::prepare(const std::vector<int>& entries) {
    setWindowTitle("Rename files in zip archive: " +
                   QFileInfo(QString::fromStdString(archive_.zipFileName())).fileName());
    outcome_.clear();
    // Creating items and setting their data emits itemChanged; the flag makes itemChanged ignore
    // these so filling the list triggers no validation.
    filling_ = true;
    jvOldName->clear();
    for (int index : entries) {
        // Indexes outside the archive's directory are skipped silently, so the list may hold fewer
        // rows than requested.
        if (index < 0 || index >= archive_.count()) continue;
        const std::string& stored = archive_.entries()[static_cast<std::size_t>(index)].FileName;
        const Split s = split(stored);
        auto* row = new QTreeWidgetItem(
            jvOldName, {QString::fromStdString(s.leaf), kUnedited, QString::fromStdString(s.folder)});
        row->setFlags(row->flags() | Qt::ItemIsEditable);
        row->setData(EditedName, SourceRole, QString::fromStdString(stored));
        row->setData(EditedName, FolderRole, QString::fromStdString(s.folder));
        row->setData(EditedName, AcceptedRole, QString::fromStdString(s.leaf));
    }
    filling_ = false;
}

std::string TRename_f::sourceOf(const QTreeWidgetItem* item) const {
    return item->data(EditedName, SourceRole).toString().toStdString();
}

namespace {

// Rebuilds a full stored name from the row's folder and a leaf, adding back the trailing '/' of a
// folder entry: folder "a/", leaf "x", source "a/b/" gives "a/x/". Column 0 is EditedName, where
// prepare stored the roles.
std::string destOf(const QTreeWidgetItem* item, const std::string& leaf) {
    std::string dest = item->data(0, FolderRole).toString().toStdString() + leaf;
    if (item->data(0, SourceRole).toString().endsWith('/')) dest += '/';
    return dest;
}

} // namespace

// Setting the text emits itemChanged, which validates and either accepts or reverts the edit
// before this returns. The result compares the accepted name to the trimmed input, so typing the
// current name again also returns true.
bool TRename_f::editRow(int row, const QString& name) {
    QTreeWidgetItem* item = jvOldName->topLevelItem(row);
    if (!item) return false;
    item->setText(EditedName, name);
    return item->data(EditedName, AcceptedRole).toString() == name.trimmed();
}

void TRename_f::itemChanged(QTreeWidgetItem* item, int column) {
    // Ignores changes made while filling_ is set and changes to the other columns, which only this
    // class writes.
    if (filling_ || column != EditedName) return;
    const QString previous = item->data(EditedName, AcceptedRole).toString();
    const QString typed = item->text(EditedName).trimmed();
    const QString archiveName = QString::fromStdString(split(sourceOf(item)).leaf);
    std::string why = newNameProblem(typed.toStdString());
    if (why.empty()) {
        std::vector<std::string> existing;
        for (const zip::ZipEntry& e : archive_.entries())
            existing.push_back(e.FileName);
        std::vector<PlannedRename> planned;
        // The check covers the whole set of pending renames: every other row contributes its
        // accepted name and this row the typed one, so two rows edited to the same name, or a name
        // matching an entry not being renamed, are refused.
        for (int i = 0; i < jvOldName->topLevelItemCount(); ++i) {
            QTreeWidgetItem* other = jvOldName->topLevelItem(i);
            const QString name = other == item ? typed : other->data(EditedName, AcceptedRole).toString();
            planned.push_back({sourceOf(other), destOf(other, name.toStdString())});
        }
        why = renameProblem(existing, planned);
    }
    // Raised before writing any text so the writes below do not re-enter this handler.
    filling_ = true;
    if (!why.empty()) {
        item->setText(EditedName, previous);
        // Cleared before the message box opens, so edits made while it runs are validated
        // normally.
        filling_ = false;
        host_.dialogs().inform(this, "Information",
                               QString::fromStdString(why) + " The name stays \"" + previous + "\".",
                               ::ui::Icon::Warning);
        return;
    }
    // Stores the trimmed text, so surrounding spaces never reach the archive.
    item->setText(EditedName, typed);
    item->setData(EditedName, AcceptedRole, typed);
    // The original name and edit icon appear only on the first accepted change; later edits,
    // including one back to the archive's name, leave them as they are.
    if (typed != archiveName && item->text(OriginalName) == kUnedited) {
        item->setText(OriginalName, archiveName);
        item->setIcon(EditedName, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    }
    filling_ = false;
}

// Undoes only the current row, and only if it was marked edited; it returns to the archive's leaf
// without validation, since that name is the one the archive already holds.
void TRename_f::btnUndoClick() {
    QTreeWidgetItem* item = jvOldName->currentItem();
    if (!item || item->text(OriginalName) == kUnedited) return;
    filling_ = true;
    const QString archiveName = QString::fromStdString(split(sourceOf(item)).leaf);
    item->setText(EditedName, archiveName);
    item->setData(EditedName, AcceptedRole, archiveName);
    item->setText(OriginalName, kUnedited);
    item->setIcon(EditedName, {});
    filling_ = false;
}

bool TRename_f::btnApplyClick() {
    std::vector<zip::TZMRenameRec> renames;
    for (int i = 0; i < jvOldName->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = jvOldName->topLevelItem(i);
        const std::string source = sourceOf(item);
        const std::string dest = destOf(item, item->data(EditedName, AcceptedRole).toString().toStdString());
        // Rows marked edited whose rebuilt name equals the stored one are skipped, so editing a
        // name and then typing the original again renames nothing.
        if (item->text(OriginalName) != kUnedited && dest != source) renames.push_back({source, dest, {}, 0});
    }
    if (renames.empty()) {
        outcome_ = "No name was changed.";
        accept();
        return true;
    }
    const QString archive = QString::fromStdString(archive_.zipFileName());
    zip::Error error;
    QStringList messages;
    // Set for the whole run and cleared afterwards; the observer is attached only while Rename
    // runs and detached before the BusyJob scope ends.
    archive_.unattended = true;
    {
        ::ui::BusyJob job(host_, "Begin renaming entries in: " + archive);
        ArchiveObserver observer(job, this, archive_);
        archive_.setObserver(&observer);
        error = archive_.Rename(renames, 0);
        archive_.setObserver(nullptr);
        // Copied out before the observer is destroyed at the end of the scope.
        messages = observer.messages();
    }
    archive_.unattended = false;
    if (error) {
        messages.prepend(QString::fromStdString(error.message));
        messages.removeDuplicates();
        // The component's error comes first, repeated lines are dropped and at most 20 lines are
        // shown; the dialog stays open for further edits.
        outcome_ = "The entries were not renamed:\n\n" + messages.mid(0, 20).join('\n');
        host_.dialogs().inform(this, "Information", outcome_, ::ui::Icon::Warning);
        return false;
    }
    outcome_ = QString("%1 entries were renamed.").arg(renames.size());
    accept();
    return true;
}

} // namespace zipmanager::ui
