/*
 * Dialog for choosing a folder to scan for archives. The folder can be picked from a drive box,
 * from the folder tree of that drive, through a browse dialog, or typed in. edFolder is the one
 * source of the chosen folder, and every way of choosing writes to it. Search checks the folder,
 * disables the inputs, then runs the page's onSearch callback to completion before closing the
 * dialog. Stop only sets a flag for the callback to read.
 */
#include "zipmanager/ui/search_dialog.h"

#include "shell/ui/dialog_service.h"
#include "shell/ui/resources.h"
#include "shell/ui/shell_services.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace zipmanager::ui {

TSearch_f::TSearch_f(::ui::ShellServices& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName("TSearch_f");
    setWindowTitle("Search for Zip archives");
    auto* layout = new QVBoxLayout(this);
    cbDrive = new QComboBox(this);
    cbDrive->setObjectName("cbDrive");
    // Lists only valid, ready volumes. The item data is the root path that showDrive looks up. The
    // label adds the display name only when it differs from the root.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            cbDrive->addItem(volume.displayName() == volume.rootPath()
                                 ? volume.rootPath()
                                 : volume.rootPath() + "  (" + volume.displayName() + ")",
                             volume.rootPath());
    layout->addWidget(cbDrive);
    folders_ = new QFileSystemModel(this);
    // Directories only, with "." and ".." hidden; drives are included so volume roots have
    // indexes.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // An empty root path makes the model cover the whole file system, so any drive's root can
    // later become the tree's root index.
    folders_->setRootPath(QString());
    tvFolders = new QTreeView(this);
    tvFolders->setObjectName("tvFolders");
    tvFolders->setModel(folders_);
    tvFolders->setHeaderHidden(true);
    // Columns after the first (size, type, date) are hidden, leaving only names.
    for (int column = 1; column < folders_->columnCount(); ++column)
        tvFolders->hideColumn(column);
    layout->addWidget(tvFolders, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Location:", this));
    edFolder = new QLineEdit(QDir::homePath(), this);
    edFolder->setObjectName("edFolder");
    row->addWidget(edFolder, 1);
    btnBrowse = new QPushButton("+", this);
    btnBrowse->setObjectName("btnBrowse");
    row->addWidget(btnBrowse);
    layout->addLayout(row);
    auto* scope = new QHBoxLayout;
    rbCurrent = new QRadioButton("Current folder", this);
    rbCurrent->setObjectName("rbCurrent");
    rbAll = new QRadioButton("All subfolders", this);
    rbAll->setObjectName("rbAll");
    rbAll->setChecked(true);
    scope->addWidget(rbCurrent);
    scope->addWidget(rbAll);
    scope->addStretch();
    layout->addLayout(scope);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSearch = new QPushButton("Search", this);
    btnSearch->setObjectName("btnSearch");
    btnStop = new QPushButton("Stop", this);
    btnStop->setObjectName("btnStop");
    btnStop->setEnabled(false);
    btnHelp = new QPushButton("Help", this);
    btnHelp->setObjectName("btnHelp");
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnHelp);
    layout->addLayout(buttons);
    statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    statusPanel = new QLabel(statusBar);
    statusPanel->setObjectName("StatusBar1");
    statusPanel->setTextFormat(Qt::PlainText);
    statusBar->addWidget(statusPanel, 1);
    layout->addWidget(statusBar);
    resize(520, 460);

    connect(btnSearch, &QPushButton::clicked, this, &TSearch_f::btnSearchClick);
    connect(btnStop, &QPushButton::clicked, this, &TSearch_f::btnStopClick);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ::ui::showHelp(90, this); });
    // Choosing a drive shows its folders and makes its root the folder to search.
    connect(cbDrive, &QComboBox::activated, this, [this](int index) {
        const QString root = cbDrive->itemData(index).toString();
        showDrive(root);
        edFolder->setText(root);
    });
    connect(tvFolders, &QTreeView::clicked, this,
            [this](const QModelIndex& at) { edFolder->setText(folders_->filePath(at)); });
    // Placed before the browse connection but after the tree and drive box exist, because
    // setFolder uses both.
    setFolder(QDir::homePath());
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        if (auto chosen = host_.dialogs().chooseFolder(this, "Search for Zip archives", folder()))
            setFolder(*chosen);
    });
}

// findData fails for a root not in the drive box; the combo is then left unchanged while the tree
// still moves to that root.
void TSearch_f::showDrive(const QString& root) {
    const int index = cbDrive->findData(root);
    if (index >= 0) cbDrive->setCurrentIndex(index);
    tvFolders->setRootIndex(folders_->index(root));
}

void TSearch_f::setFolder(const QString& folder) {
    edFolder->setText(folder);
    // The list shows the drive holding the folder, with the folder chosen in it.
    const QString root = QStorageInfo(folder).rootPath();
    // QStorageInfo gives an empty root for a path that is not on a known volume; the drive view is
    // then left as it is.
    if (!root.isEmpty()) showDrive(root);
    const QModelIndex at = folders_->index(folder);
    // The index is valid only if the model knows the path, so a typed folder that does not exist
    // only changes the text.
    if (at.isValid()) {
        tvFolders->setCurrentIndex(at);
        tvFolders->scrollTo(at);
    }
}

QString TSearch_f::folder() const {
    return edFolder->text();
}

void TSearch_f::setStatus(const QString& text) {
    statusPanel->setText(text);
}

QString TSearch_f::status() const {
    return statusPanel->text();
}

// Stop is the only control enabled while searching; every input that could change the folder or
// scope is disabled.
void TSearch_f::setSearching(bool searching) {
    btnSearch->setEnabled(!searching);
    btnStop->setEnabled(searching);
    edFolder->setEnabled(!searching);
    cbDrive->setEnabled(!searching);
    tvFolders->setEnabled(!searching);
    btnBrowse->setEnabled(!searching);
    rbCurrent->setEnabled(!searching);
    rbAll->setEnabled(!searching);
}

void TSearch_f::btnSearchClick() {
    const QString f = folder().trimmed();
    // Relative or missing folders are refused and the dialog stays open; the text is trimmed only
    // for the check and the callback, not in the field.
    if (!QDir::isAbsolutePath(f) || !QDir(f).exists()) {
        host_.dialogs().inform(this, "Information", "Choose an existing folder to search.");
        return;
    }
    // Cleared on each start so a Stop from an earlier search does not end this one at once.
    stop_ = false;
    setSearching(true);
    // Runs synchronously; the dialog closes only after the callback returns, whether it finished
    // or was stopped.
    if (onSearch) onSearch(f, rbAll->isChecked());
    setSearching(false);
    accept();
}

void TSearch_f::btnStopClick() {
    // Only a confirmed Yes raises the flag; onSearch has to poll stopRequested to notice it.
    if (host_.dialogs().ask(this, "Confirm", "Stop Search?", ::ui::Yes | ::ui::No) != ::ui::Yes) return;
    stop_ = true;
}

} // namespace zipmanager::ui
