/*
 * A dialog for browsing folders, collecting file paths and folder wildcards into a queue, and
 * adding them to the archive the shared ZipMaster has open. setFolder refreshes the folder and
 * file lists, and the add buttons fill SelectedList. btnStartClick copies the queue and the
 * checked options into the component's fields, runs Add inline under a busy job and shows progress
 * through progress(). While running_ reports a run, closing and done() are refused, and done()
 * resets the queue and progress page. outcome_ keeps the last run's summary text.
 */
#include "zipmanager/ui/add_form.h"

#include "components/zip/zip_master.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/job_runner.h"
#include "shell/ui/resources.h"
#include "shell/ui/shell_services.h"
#include "zipmanager/ui/archive_observer.h"
#include "zipmanager/ui/span_dialog.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zipmanager::ui {

namespace {

QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QCheckBox* check(QWidget* parent, const QString& text, const char* name) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

// Fixed, network and optical volumes; pseudo file systems are left out.
QStringList driveRoots() {
    // Only volumes backed by a /dev/ device are kept, each root once. "/" is put first when no
    // kept volume has it, so the box is never empty.
    QStringList roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && v.device().startsWith("/dev/") && !roots.contains(v.rootPath()))
            roots << v.rootPath();
    if (!roots.contains("/")) roots.prepend("/");
    return roots;
}

// Used for prefix tests, so "/mnt/data" is not taken as lying under "/mnt/dat". A folder that
// already ends in '/' is returned unchanged.
QString withSlash(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

// Indexed by action tag minus one: tags 1 to 4 are Add, Update, Freshen and Move.
const char* const kActions[] = {"Add", "Update", "Freshen", "Move"};

} // namespace

TAddForm::TAddForm(::ui::ShellServices& host, zip::ZipMaster& archive, QWidget* parent)
    : QDialog(parent), host_(host), archive_(archive) {
    setObjectName("TAddForm");
    setWindowTitle("Add files");
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    auto* layout = new QHBoxLayout(this);

    // Left: where the files come from.
    auto* left = new QVBoxLayout;
    driveBox = new QComboBox(this);
    driveBox->setObjectName("DriveComboBox1");
    driveBox->addItems(driveRoots());
    lblCurrentPath = new QLabel(this);
    lblCurrentPath->setObjectName("lblCurrentPath");
    lblCurrentPath->setTextFormat(Qt::PlainText);
    lblCurrentPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    folderList = new QListWidget(this);
    folderList->setObjectName("DirectoryListBox1");
    folderList->setContextMenuPolicy(Qt::ActionsContextMenu);
    btnSelectAll = new QToolButton(this);
    btnSelectAll->setObjectName("btnSelectAll");
    btnSelectAll->setText("Select all files");
    btnSelectAll->setPopupMode(QToolButton::MenuButtonPopup);
    auto* selectMenu = new QMenu(btnSelectAll);
    // Selects every listed file and queues all of them at once through the normal add path.
    selectMenu->addAction("&Select and add all files", this, [this] {
        selectAllFiles();
        btnAddFilesClick();
    });
    // Empties the queue only; the file list stays as it is.
    selectMenu->addAction("&Remove all files", this, [this] { SelectedList->clear(); });
    btnSelectAll->setMenu(selectMenu);
    auto* filterRow = new QHBoxLayout;
    edtFilter = new QLineEdit("*.*", this);
    edtFilter->setObjectName("edtFilter");
    edtFilter->setToolTip("File filter");
    btnApplyFilter = button(this, "Apply filter", "btnApplyFilter");
    filterRow->addWidget(edtFilter, 1);
    filterRow->addWidget(btnApplyFilter);
    fileList = new QListWidget(this);
    fileList->setObjectName("FileListBox1");
    fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The context menu actions share the buttons' handlers, so both paths build paths and skip
    // duplicates the same way.
    fileList->addAction("Add files(s) >>", this, &TAddForm::btnAddFilesClick);
    fileList->addAction("Add directory >>", this, &TAddForm::btnAddDirClick);
    // On the folder list, "Add directory" queues the current folder_, not the subfolder that was
    // clicked.
    folderList->addAction("Add directory >>", this, &TAddForm::btnAddDirClick);
    left->addWidget(driveBox);
    left->addWidget(lblCurrentPath);
    left->addWidget(folderList, 1);
    left->addWidget(btnSelectAll);
    left->addLayout(filterRow);
    left->addWidget(fileList, 1);
    layout->addLayout(left, 2);

    // Middle: what to do.
    auto* options = new QGroupBox("Options", this);
    auto* middle = new QVBoxLayout(options);
    btnAddFiles = button(options, "&Add File(s) >>", "btnAddFiles");
    btnRemoveFiles = button(options, "&Remove file(s)<<", "btnRemoveFiles");
    btnAddDir = button(options, "Add &Directory  >>", "btnAddDir");
    btnStart = button(options, "Start...", "btnStart");
    QFont bold = btnStart->font();
    bold.setBold(true);
    btnStart->setFont(bold);
    btnClose = button(options, "&Cancel", "btnClose");
    cbDirNames = check(options, "Save directory names", "cbDirNames");
    cbRecurse = check(options, "Recurse Directories", "cbRecurse");
    cbEncrypt = check(options, "Encrypt Files", "cbEncrypt");
    cbSpan = check(options, "Span disk", "cbSpan");
    for (QWidget* w : std::initializer_list<QWidget*>{btnAddFiles, btnRemoveFiles, btnAddDir, btnStart,
                                                      btnClose, cbDirNames, cbRecurse, cbEncrypt, cbSpan})
        middle->addWidget(w);
    auto* spanBox = new QGroupBox(options);
    auto* spanLayout = new QVBoxLayout(spanBox);
    btnSpanOptions = button(spanBox, "Span disk options", "btnSpanOptions");
    btnAction = button(spanBox, "Update mode: Add", "btnAction");
    spanLayout->addWidget(btnSpanOptions);
    spanLayout->addWidget(btnAction);
    middle->addWidget(spanBox);
    middle->addStretch();
    btnHelp = button(options, "Help", "btnHelp");
    middle->addWidget(btnHelp);
    layout->addWidget(options);

    // Right: the queue, or the progress while adding.
    pages = new QStackedWidget(this);
    pages->setObjectName("pages");
    SelectedList = new QListWidget(pages);
    SelectedList->setObjectName("SelectedList");
    SelectedList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* progressPage = new QWidget(pages);
    auto* right = new QVBoxLayout(progressPage);
    lblCurrentFile = new QLabel(progressPage);
    lblCurrentFile->setObjectName("lblCurrentFile");
    lblCurrentFile->setTextFormat(Qt::PlainText);
    lblCurrentFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // long paths must not widen
    itemProgress = new QProgressBar(progressPage);
    itemProgress->setObjectName("pB1");
    progressList = new QTreeWidget(progressPage);
    progressList->setObjectName("ListView1");
    progressList->setRootIsDecorated(false);
    progressList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    progressList->setHeaderLabels({"File name", "Action Taken", "File #", "Size (Bytes)", "Completed (%)"});
    for (auto [column, width] : {std::pair{0, 300}, {1, 100}, {3, 100}, {4, 100}})
        progressList->setColumnWidth(column, width);
    progressList->setContextMenuPolicy(Qt::ActionsContextMenu);
    progressList->addAction("Remove file(s) <<", this, [this] { qDeleteAll(progressList->selectedItems()); });
    progressList->addAction("Clear all", this, [this] { progressList->clear(); });
    totalProgress = new QProgressBar(progressPage);
    totalProgress->setObjectName("PB2");
    btnCancelRun = button(progressPage, "Cancel", "btnCancelRun");
    right->addWidget(lblCurrentFile);
    right->addWidget(new QLabel("Progress...", progressPage));
    right->addWidget(itemProgress);
    right->addWidget(progressList, 1);
    right->addWidget(new QLabel("Total progress", progressPage));
    right->addWidget(totalProgress);
    right->addWidget(btnCancelRun, 0, Qt::AlignRight);
    pages->addWidget(SelectedList);
    pages->addWidget(progressPage);
    layout->addWidget(pages, 3);

    span_ = new TSpan_f(host_, archive_, this);
    actionMenu_ = new QMenu(btnAction);
    auto* group = new QActionGroup(actionMenu_);
    // Each action stores its tag as data so setZipAction can find and check it. The exclusive
    // group keeps one action checked, starting with Add.
    for (int tag = 1; tag <= 4; ++tag) {
        QAction* a = actionMenu_->addAction(kActions[tag - 1], this, [this, tag] { setZipAction(tag); });
        a->setCheckable(true);
        a->setChecked(tag == 1);
        a->setData(tag);
        group->addAction(a);
    }

    connect(driveBox, &QComboBox::textActivated, this, &TAddForm::setFolder);
    // Activating an item opens the path stored in its UserRole data, so ".." moves to the parent.
    connect(folderList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { setFolder(item->data(Qt::UserRole).toString()); });
    connect(btnSelectAll, &QToolButton::clicked, this, &TAddForm::selectAllFiles);
    connect(btnApplyFilter, &QPushButton::clicked, this, &TAddForm::btnApplyFilterClick);
    connect(btnAddFiles, &QPushButton::clicked, this, &TAddForm::btnAddFilesClick);
    connect(btnRemoveFiles, &QPushButton::clicked, this, &TAddForm::btnRemoveFilesClick);
    connect(btnAddDir, &QPushButton::clicked, this, &TAddForm::btnAddDirClick);
    connect(btnStart, &QPushButton::clicked, this, &TAddForm::btnStartClick);
    connect(btnClose, &QPushButton::clicked, this, &TAddForm::reject);
    // Cancel goes to running_, the slot that holds the current job. The dialog itself closes from
    // btnStartClick once Add returns.
    connect(btnCancelRun, &QPushButton::clicked, this, [this] { running_.cancel(); });
    connect(cbSpan, &QCheckBox::toggled, span_, &TSpan_f::setSpanning);
    connect(btnSpanOptions, &QPushButton::clicked, span_, &TSpan_f::exec);
    connect(btnAction, &QPushButton::clicked, this,
            [this] { actionMenu_->popup(btnAction->mapToGlobal(QPoint(4, 4))); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ::ui::showHelp(100, this); });

    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Starts in the desktop folder when one exists, otherwise in the home folder.
    setFolder(QDir(desktop).exists() ? desktop : QDir::homePath());
}

void TAddForm::setFolder(const QString& folder) {
    QDir dir(folder);
    // A folder that does not exist is ignored, and the current listing stays.
    if (!dir.exists()) return;
    folder_ = QDir::cleanPath(dir.absolutePath());
    lblCurrentPath->setText(folder_);
    // The loop scans from the last root back and selects the first root that prefixes the folder.
    // A root later in the list therefore wins over an earlier one that also prefixes it, such as
    // /mnt/usb over / when "/" was put first.
    for (int i = driveBox->count() - 1; i >= 0; --i)
        if (withSlash(folder_).startsWith(withSlash(driveBox->itemText(i)))) {
            driveBox->setCurrentIndex(i);
            break;
        }
    folderList->clear();
    // Every item keeps its full path in UserRole for itemActivated. ".." holds the parent folder
    // and is left out at a root.
    if (!dir.isRoot()) {
        auto* up = new QListWidgetItem("..", folderList);
        up->setData(Qt::UserRole, QFileInfo(folder_).absolutePath());
    }
    const QFileIconProvider icons;
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        auto* item = new QListWidgetItem(icons.icon(QFileIconProvider::Folder), sub.fileName(), folderList);
        item->setData(Qt::UserRole, sub.absoluteFilePath());
    }
    fillFiles();
}

void TAddForm::fillFiles() {
    fileList->clear();
    const QFileIconProvider icons;
    const std::string mask = mask_.toStdString();
    // Only plain files are listed, sorted by name, and a file is kept only when zip::matchesMask
    // accepts its name for mask_.
    for (const QFileInfo& file : QDir(folder_).entryInfoList(QDir::Files, QDir::Name))
        if (zip::matchesMask(file.fileName().toStdString(), mask))
            new QListWidgetItem(icons.icon(file), file.fileName(), fileList);
}

QStringList TAddForm::queue() const {
    QStringList out;
    for (int i = 0; i < SelectedList->count(); ++i)
        out << SelectedList->item(i)->text();
    return out;
}

void TAddForm::enqueue(const QString& item) {
    // A path that is already queued, by exact text, is not added again.
    if (SelectedList->findItems(item, Qt::MatchExactly).isEmpty()) SelectedList->addItem(item);
}

void TAddForm::btnAddFilesClick() {
    for (QListWidgetItem* file : fileList->selectedItems()) {
        // Queues the full path of each selected file and then clears that file's selection.
        enqueue(withSlash(folder_) + file->text());
        file->setSelected(false);
    }
    SelectedList->scrollToBottom();
}

void TAddForm::btnAddDirClick() {
    // Queues the whole current folder as a "*.*" wildcard. The list is empty only at a root
    // without subfolders, where nothing is queued.
    if (folderList->count() == 0) return;
    enqueue(withSlash(folder_) + "*.*");
    SelectedList->scrollToBottom();
}

void TAddForm::btnRemoveFilesClick() {
    qDeleteAll(SelectedList->selectedItems());
}

void TAddForm::btnApplyFilterClick() {
    // A blank filter falls back to "*.*", and the trimmed text becomes the mask_ that fillFiles
    // uses.
    if (edtFilter->text().trimmed().isEmpty()) edtFilter->setText("*.*");
    mask_ = edtFilter->text().trimmed();
    fillFiles();
}

void TAddForm::selectAllFiles() {
    fileList->selectAll();
}

void TAddForm::setZipAction(int tag) {
    // Tags outside 1 to 4 are ignored, so zipAction_ stays a valid index into kActions.
    if (tag < 1 || tag > 4) return;
    zipAction_ = tag;
    for (QAction* a : actionMenu_->actions())
        if (a->data().toInt() == tag) {
            a->setChecked(true);
            actionMenu_->setDefaultAction(a);
        }
    btnAction->setText(QString("Action: ") + kActions[tag - 1]);
}

void TAddForm::showEvent(QShowEvent* event) {
    // Each showing starts on the queue page and puts the name of the archive open at that moment
    // in the title.
    pages->setCurrentWidget(SelectedList);
    setWindowTitle("Add files to " + QString::fromStdString(archive_.zipFileName()));
    QDialog::showEvent(event);
}

void TAddForm::closeEvent(QCloseEvent* event) {
    if (running_.running()) {
        event->ignore(); // the add stops through "Cancel" first
        return;
    }
    QDialog::closeEvent(event);
}

void TAddForm::done(int result) {
    // A call during a run is ignored, which covers accept, reject and the Cancel button. Otherwise
    // the queue and progress are cleared, so the next showing starts empty.
    if (running_.running()) return;
    reset();
    QDialog::done(result);
}

void TAddForm::reset() {
    progressList->clear();
    SelectedList->clear();
    itemProgress->setValue(0);
    totalProgress->setValue(0);
    setWorking(false);
    pages->setCurrentWidget(SelectedList);
    setWindowTitle("Add files");
}

void TAddForm::setWorking(bool working) {
    // The drive box, folder list and file list stay enabled; only the commands are locked. Turning
    // work on flips to the progress page, but turning it off leaves the choice of page to the
    // caller.
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnAddFiles, btnRemoveFiles, btnAddDir, btnStart, btnClose, cbDirNames, cbRecurse, cbEncrypt,
             cbSpan, btnSpanOptions, btnAction, btnSelectAll, btnApplyFilter, btnHelp})
        w->setEnabled(!working);
    if (working) pages->setCurrentIndex(1);
}

// Returns nullopt when either prompt is dismissed, when the first password is empty, or when the
// two differ. The last two cases also show a warning, so callers only return to the queue.
std::optional<QString> TAddForm::askPasswordTwice() {
    auto& dialogs = host_.dialogs();
    auto first = dialogs.askPassword(this, "Password", "Password for the files added to the archive:");
    if (!first) return std::nullopt;
    if (first->isEmpty()) {
        dialogs.inform(this, "Information", "The password is empty, so nothing was added.",
                       ::ui::Icon::Warning);
        return std::nullopt;
    }
    auto second = dialogs.askPassword(this, "Password", "Type the password again:");
    if (!second) return std::nullopt;
    if (*second != *first) {
        dialogs.inform(this, "Information", "The two passwords differ, so nothing was added.",
                       ::ui::Icon::Warning);
        return std::nullopt;
    }
    return first;
}

void TAddForm::progress(const zip::ProgressDetails& d) {
    using zip::ProgressType;
    // Each new file gets a row holding its name, "Add", "n of total", its size and 0 percent.
    if (d.kind == ProgressType::NewFile) {
        lblCurrentFile->setText(QString::fromStdString(d.itemName));
        auto* row =
            new QTreeWidgetItem(progressList, {QString::fromStdString(d.itemName), "Add",
                                               QString("%1 of %2").arg(d.itemNumber).arg(d.totalCount),
                                               QString::number(d.itemSize), "0"});
        progressList->scrollToItem(row);
    }
    // The newest row gets the item percent; for NewFile this is the row just added above.
    if (d.kind == ProgressType::ProgressUpdate || d.kind == ProgressType::NewFile) {
        if (QTreeWidgetItem* last = progressList->topLevelItem(progressList->topLevelItemCount() - 1))
            last->setText(4, QString::number(d.itemPercent()));
    }
    // A bar repaints at once when its value changes: drawn at most every 80 ms, and at the end.
    const bool end = d.kind == ProgressType::EndOfBatch;
    if (!end && d.kind != ProgressType::ProgressUpdate && d.kind != ProgressType::NewFile) return;
    // barsDrawn_ starts invalid, so the first event draws. After that, events within 80 ms of the
    // last draw are dropped: updates at 0, 30 and 90 ms draw at 0 and 90, and EndOfBatch always
    // draws.
    if (!end && barsDrawn_.isValid() && barsDrawn_.elapsed() < 80) return;
    barsDrawn_.start();
    itemProgress->setValue(d.itemPercent());
    totalProgress->setValue(d.totalPercent());
}

void TAddForm::btnStartClick() {
    // setWorking(true) comes first, so every early return below has to undo it and choose the page
    // to show.
    outcome_.clear();
    setWorking(true);
    const QStringList items = queue();
    if (items.isEmpty()) {
        auto answer = host_.dialogs().ask(this, "Confirm", "No files selected. Close this dialog?",
                                          ::ui::Yes | ::ui::No | ::ui::Cancel);
        setWorking(false);
        // Yes closes the dialog; No or Cancel return to the queue.
        if (answer == ::ui::Yes)
            accept();
        else
            pages->setCurrentWidget(SelectedList);
        return;
    }
    // Without an open archive, nothing is added and the queue is kept.
    const QString archive = QString::fromStdString(archive_.zipFileName());
    if (archive.isEmpty()) {
        host_.dialogs().inform(this, "Information", "Error - open a zip file first");
        setWorking(false);
        return;
    }
    std::optional<QString> password;
    // The password is asked for only when encryption is checked. A refused password leaves the
    // queue untouched.
    if (cbEncrypt->isChecked() && !(password = askPasswordTwice())) {
        setWorking(false);
        pages->setCurrentWidget(SelectedList);
        return;
    }

    // Add mode (tag 1) sets none of the mode flags, and tags 2 to 4 each set exactly one.
    unsigned add = 0;
    if (zipAction_ == 2) add |= zip::AddUpdate;
    if (zipAction_ == 3) add |= zip::AddFreshen;
    if (zipAction_ == 4) add |= zip::AddMove;
    if (cbRecurse->isChecked()) add |= zip::AddRecurseDirs;
    if (cbDirNames->isChecked()) add |= zip::AddDirNames;
    if (password) add |= zip::AddEncrypt;
    archive_.addOptions = add;
    archive_.writeOptions = cbSpan->isChecked() ? zip::ZwoDiskSpan : 0u;
    // Every run replaces the component's root folder, spec indexes and spec list, so none of these
    // carries over from an earlier add.
    archive_.rootDir.clear();
    archive_.fSpecIndexes.clear();
    archive_.fSpecArgs.clear();
    for (const QString& item : items)
        archive_.fSpecArgs.push_back(item.toStdString());
    // The queue is emptied before the run starts, whatever the outcome turns out to be.
    SelectedList->clear();
    if (password) archive_.setPassword(password->toStdString());

    zip::Error error;
    QStringList messages;
    {
        ::ui::BusyJob job(host_, "Beginning Add to " + archive);
        ::ui::JobSlot::Running running(running_, job);
        ArchiveObserver observer(job, this, archive_);
        observer.onProgress = [this](const zip::ProgressDetails& d) { progress(d); };
        archive_.setObserver(&observer);
        // Locals are destroyed in reverse order. Detach therefore removes the observer from the
        // component before observer is destroyed, even when Add throws.
        struct Detach {
            zip::ZipMaster& archive;
            ~Detach() { archive.setObserver(nullptr); }
        } detach{archive_};
        // Inline mode runs Add from within this call, and progress reaches the dialog through
        // observer.onProgress.
        error = ::ui::runJob(job, ::ui::JobMode::Inline, [&] { return archive_.Add(); });
        // The messages are taken while the observer still exists.
        messages = observer.messages();
    }
    // The password and file specs are cleared after every run, whether it succeeded or not.
    archive_.clearPassword();
    archive_.fSpecArgs.clear();

    int stored = 0;
    // Counts the stored items and adds a "path: reason" line for each failed one to the observer's
    // messages; duplicates are then removed.
    for (const zip::AddedItem& item : archive_.addReport()) {
        if (item.outcome == zip::AddOutcome::Stored) ++stored;
        if (item.outcome == zip::AddOutcome::Failed)
            messages << QString::fromStdString(item.path + ": " + item.reason);
    }
    messages.removeDuplicates();
    // Cancelled, NothingToDo and other errors each get their own text. PartlyFailed is treated as
    // a partial success that still shows the stored count.
    if (error.code == zip::ErrorCode::Cancelled) {
        outcome_ = "The add was cancelled; the archive was not changed.";
    } else if (error.code == zip::ErrorCode::NothingToDo) {
        outcome_ = "Nothing was added: " + QString::fromStdString(error.message);
    } else if (error && error.code != zip::ErrorCode::PartlyFailed) {
        outcome_ = "Error in Add: " + QString::fromStdString(error.message);
    } else if (error) {
        outcome_ = QString("%1 files were added; some files could not be added:").arg(stored);
    }
    if (!outcome_.isEmpty()) {
        // At most the first 20 messages are appended, and only the outcomes set above raise a
        // warning dialog.
        if (!messages.isEmpty()) outcome_ += "\n\n" + messages.mid(0, 20).join('\n');
        host_.dialogs().inform(this, "Information", outcome_, ::ui::Icon::Warning);
    } else {
        // A clean run shows no dialog; outcome_ only keeps a summary such as "3 files were added
        // to a.zip".
        outcome_ = QString("%1 files were added to %2").arg(stored).arg(archive);
    }
    // The dialog closes after every run that reached Add, whatever its result, and done() then
    // resets the queue and progress.
    accept();
}

} // namespace zipmanager::ui
