/*
 * Builds the Options dialog that collects a scan's folders, filters, duplicate criteria,
 * exclusions and attribute choices, and writes them into *search_ when Start is pressed. The
 * folder box holds the history, and the list beside it holds the folders to search; a ticked list
 * item is a reference folder, remembered by path in references_ even after its item is removed.
 * The FormStorage created after build restores the history through restoreStored. Every close,
 * Start and Close alike, saves it back through saveStored. Each showing resets the content
 * criteria, adds the history's last folder to the list and centres the dialog on the host window.
 */
#include "duplicates/ui/data_form.h"

#include "shell/ui/dialog_service.h"
#include "shell/ui/form_storage.h"
#include "shell/ui/shell_services.h"
#include "shell/ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Only year, month and day are carried over; the picker's time of day is not used.
platform::LocalTime dayOf(const QDate& date) {
    return {date.year(), date.month(), date.day()};
}

QCheckBox* check(const QString& name, const QString& caption, bool checked, QWidget* parent) {
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    b->setChecked(checked);
    return b;
}

QSpinBox* spin(const QString& name, int value, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    // Fixed range 0 to 999999 for both size spins.
    s->setRange(0, 999999);
    s->setValue(value);
    return s;
}

} // namespace

TData_f::TData_f(ui::ShellServices* host)
    : QDialog(host ? host->window() : nullptr), host_(host), search_(&own_) {
    setObjectName("Data_f");
    setWindowTitle("Options");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setFamily("Segoe UI");
    setFont(f);
    // build comes before the storage, because restoreStored fills cbPath and exclusionList, which
    // must already exist.
    build();
    // Saved each time the dialog closes with a result (it never sees a close event
    // then), not at destruction: the main window's storage is gone by that time.
    storage_ = new ui::FormStorage(
        this, [this] { restoreStored(); }, nullptr);
    // finished is emitted for accept and reject alike, so Close saves the history just as Start
    // does.
    connect(this, &QDialog::finished, this, [this] { saveStored(); });
}

// QDialog's own destructor hides the dialog, and the folder box losing focus then
// would call back into this object after its own part is gone.
TData_f::~TData_f() {
    if (cbPath && cbPath->lineEdit()) disconnect(cbPath->lineEdit(), nullptr, this, nullptr);
}

void TData_f::build() {
    // Column 0 holds the folders, column 1 the tab pages, and row 1 the bottom bar across both.
    auto* grid = new QGridLayout(this);
    // Left: the folders.
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Select path", this));
    auto* pathRow = new QHBoxLayout;
    cbPath = new QComboBox(this);
    cbPath->setObjectName("cbPath");
    cbPath->setEditable(true);
    // Typed text is not inserted into the box's own list; addSelectedPath puts it into lbPaths
    // instead.
    cbPath->setInsertPolicy(QComboBox::NoInsert);
    btnAdd = new QToolButton(this);
    btnAdd->setObjectName("btnAdd");
    btnAdd->setText("+");
    // A click on the button itself runs btnAddClick; the arrow opens the menu with Clear all.
    btnAdd->setPopupMode(QToolButton::MenuButtonPopup);
    auto* addMenu = new QMenu(btnAdd);
    addMenu->addAction("Clear all", this, [this] { ClearAllClick(); });
    btnAdd->setMenu(addMenu);
    pathRow->addWidget(cbPath, 1);
    pathRow->addWidget(btnAdd);
    left->addLayout(pathRow);
    auto* pathsLabel = new QLabel("Selected paths to search (ticked: reference folder)", this);
    pathsLabel->setToolTip("The files of a reference folder are compared and shown, but never marked for "
                           "deletion; a group of reference files alone is not listed.");
    left->addWidget(pathsLabel);
    auto* listRow = new QHBoxLayout;
    lbPaths = new QListWidget(this);
    lbPaths->setObjectName("lbPaths");
    // The list keeps itself sorted, so the folders reach search_ in sorted order, and the last row
    // is the last path in that order, not the last one added.
    lbPaths->setSortingEnabled(true);
    btnDelete = new QPushButton("X", this);
    btnDelete->setObjectName("btnDelete");
    btnDelete->setFixedWidth(28);
    listRow->addWidget(lbPaths, 1);
    listRow->addWidget(btnDelete, 0, Qt::AlignTop);
    left->addLayout(listRow, 1);
    grid->addLayout(left, 0, 0);

    pages = new QTabWidget(this);
    pages->setObjectName("pages");
    // Filters.
    auto* filters = new QWidget;
    auto* fl = new QGridLayout(filters);
    cbDateFrom = check("cbDateFrom", "Files from:", false, filters);
    // Both pickers start at today and stay disabled until their box is ticked; see the toggled
    // connections below.
    dtPickerFrom = new QDateTimeEdit(QDate::currentDate(), filters);
    dtPickerFrom->setObjectName("dtPickerFrom");
    cbDateTo = check("cbDateTo", "Files to:", false, filters);
    dtPickerTo = new QDateTimeEdit(QDate::currentDate(), filters);
    dtPickerTo->setObjectName("dtPickerTo");
    for (QDateTimeEdit* d : {dtPickerFrom, dtPickerTo}) {
        d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        d->setCalendarPopup(true);
        d->setMinimumWidth(120);
        d->setEnabled(false);
    }
    // The minimum limit is ticked by default with a value of 1, so the "1 MB minimum applies"
    // label starts hidden.
    cbMinSz = check("cbMinSz", "Minimum size (KB)", true, filters);
    edMin = spin("edMin", 1, filters);
    cbMaxSz = check("cbMaxSz", "Maximum size (KB)", false, filters);
    edMax = spin("edMax", 0, filters);
    edMax->setEnabled(false);
    cbMasks = new QComboBox(filters);
    cbMasks->setObjectName("cbMasks");
    cbMasks->setEditable(true);
    cbMasks->addItems({"*.*", "*.pdf", "*.docx;*.doc;*.xls;*.xlsx", "*.txt;*.text"});
    // One condition per line: the page is narrow beside the folder list.
    fl->addWidget(cbDateFrom, 0, 0);
    fl->addWidget(dtPickerFrom, 0, 1);
    fl->addWidget(cbDateTo, 1, 0);
    fl->addWidget(dtPickerTo, 1, 1);
    fl->addWidget(cbMinSz, 2, 0);
    fl->addWidget(edMin, 2, 1);
    fl->addWidget(new QLabel("MB", filters), 2, 2);
    fl->addWidget(cbMaxSz, 3, 0);
    fl->addWidget(edMax, 3, 1);
    fl->addWidget(new QLabel("MB", filters), 3, 2);
    fl->addWidget(new QLabel("File masks", filters), 4, 0);
    fl->addWidget(cbMasks, 4, 1, 1, 2);
    // Shown only while none of the four size and date limits is ticked; showMinApplies keeps this
    // in step.
    lblMinApplies = new QLabel("1 MB minimum applies", filters);
    lblMinApplies->setObjectName("lblMinApplies");
    lblMinApplies->setToolTip("With no size or date limit ticked, files smaller than 1 MB are not compared.");
    fl->addWidget(lblMinApplies, 5, 0, 1, 3);
    fl->setColumnStretch(2, 1);
    fl->setVerticalSpacing(2);
    fl->setRowStretch(6, 1);
    pages->addTab(filters, "Filters");
    // Duplicate criteria.
    auto* criteria = new QWidget;
    auto* cl = new QGridLayout(criteria);
    cbSameName = check("cbSameName", "Same file name (minimum criterion required)", true, criteria);
    cbSize = check("cbSize", "Same size (minimum criterion required)", true, criteria);
    // Name and size stay ticked and cannot be clicked, but the any-name toggle still changes
    // cbSameName through code.
    cbSameName->setEnabled(false);
    cbSize->setEnabled(false);
    cbSameCreateDate = check("cbSameCreateDate", "Same creation date", false, criteria);
    cbSameModDate = check("cbSameModDate", "Same modified date", false, criteria);
    // Item 0 compares contents and item 1 ignores them; the default 1 keeps the comparison choice
    // disabled until 0 is picked.
    rgFileContent = new ui::RadioGroup(
        "File content", {"Files must have same content (slower)", "Ignore contents of files"}, 1, criteria);
    rgFileContent->setObjectName("rgFileContent");
    rgFileContent->setItemIndex(1);
    lblCompare = new QLabel("Content comparism", criteria);
    cbCompare = new QComboBox(criteria);
    cbCompare->setObjectName("cbCompare");
    cbCompare->addItems({"MD5", "Byte-to-Byte"});
    lblCompare->setEnabled(false);
    cbCompare->setEnabled(false);
    // One criterion per line: beside each other the captions were cut.
    cl->addWidget(cbSameName, 0, 0, 1, 2);
    cl->addWidget(cbSize, 1, 0, 1, 2);
    cbAnyName = check("cbAnyName", "Find copies with any name (same content)", false, criteria);
    cl->addWidget(cbAnyName, 2, 0, 1, 2);
    cl->addWidget(cbSameCreateDate, 3, 0);
    cl->addWidget(cbSameModDate, 3, 1);
    cl->addWidget(rgFileContent, 4, 0, 1, 2);
    auto* compareRow = new QHBoxLayout;
    compareRow->addWidget(lblCompare);
    compareRow->addWidget(cbCompare, 1);
    cl->addLayout(compareRow, 5, 0, 1, 2);
    cbInsideArchives = check("cbInsideArchives", "Look inside zip archives", false, criteria);
    cbInsideArchives->setToolTip("Entries of the catalogued zip archives and of the .zip files found are "
                                 "compared too; they are shown, never deleted");
    cl->addWidget(cbInsideArchives, 6, 0, 1, 2);
    cl->setVerticalSpacing(2);
    cl->setRowStretch(7, 1);
    pages->addTab(criteria, "Duplicate criteria");
    // Exclusions: folders the scan never enters.
    auto* exclusions = new QWidget;
    auto* el = new QGridLayout(exclusions);
    el->addWidget(new QLabel("Drive or folder", exclusions), 0, 0);
    exclusionList = new QListWidget(exclusions);
    exclusionList->setObjectName("ListBox1");
    addFolder = new QPushButton("Add...", exclusions);
    addFolder->setObjectName("addFolder");
    RemoveFolder = new QPushButton("Remove", exclusions);
    RemoveFolder->setObjectName("RemoveFolder");
    el->addWidget(exclusionList, 1, 0, 3, 1);
    el->addWidget(addFolder, 1, 1);
    el->addWidget(RemoveFolder, 2, 1);
    pages->addTab(exclusions, "Exclusions");
    // Attributes.
    auto* attributes = new QWidget;
    auto* al = new QVBoxLayout(attributes);
    cbSystem = check("cbSystem", "Ignore System files", true, attributes);
    cbHidden = check("cbHidden", "Ignore hidden files", true, attributes);
    cbReadOnly = check("cbReadOnly", "Ignore read only files", true, attributes);
    cb0Bytes = check("cb0Bytes", "Ignore 0 bytes files", false, attributes);
    // Shown half-ticked and disabled; btnStartClick does not read it.
    cb0Bytes->setCheckState(Qt::PartiallyChecked);
    cb0Bytes->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{cbSystem, cbHidden, cbReadOnly, cb0Bytes})
        al->addWidget(w);
    al->addStretch();
    pages->addTab(attributes, "Attributes");
    grid->addWidget(pages, 0, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);

    auto* bottom = new QHBoxLayout;
    cbSub = check("cbSub", "Included subdirectories", true, this);
    depthLabel = new QLabel("Recurse depth", this);
    jvDepth = new QSpinBox(this);
    jvDepth->setObjectName("jvDepth");
    // Depth runs from 0 to 10 and starts at 3.
    jvDepth->setRange(0, 10);
    jvDepth->setValue(3);
    btnStart = new QPushButton("Start", this);
    btnStart->setObjectName("btnStart");
    btnCancel = new QPushButton("Close", this);
    btnCancel->setObjectName("btnCancel");
    bottom->addWidget(cbSub);
    bottom->addWidget(depthLabel);
    bottom->addWidget(jvDepth);
    bottom->addStretch();
    bottom->addWidget(btnStart);
    bottom->addWidget(btnCancel);
    grid->addLayout(bottom, 1, 0, 1, 2);
    // Paths need the room more than the spins do.
    lbPaths->setMinimumWidth(230);
    for (QSpinBox* sp : {edMin, edMax})
        sp->setMaximumWidth(120);
    // Every tab's caption stays readable; a long path in the box never pushes them aside.
    pages->setMinimumWidth(pages->tabBar()->sizeHint().width() + 8);
    cbPath->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbPath->setMinimumContentsLength(16);
    // Its usual size, or more where a style's fonts need it: nothing may be cut.
    setFixedSize(QSize(752, 273).expandedTo(minimumSizeHint()));
    // Enter confirms a typed folder; it never starts a scan.
    for (QPushButton* b : {btnDelete, btnStart, btnCancel, addFolder, RemoveFolder})
        b->setAutoDefault(false);

    connect(btnAdd, &QToolButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    // Fires for every tick change, including those made by addSelectedPath. Removing the path
    // before the conditional append keeps references_ free of duplicates. The italic font marks a
    // reference folder.
    connect(lbPaths, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const bool reference = item->checkState() == Qt::Checked;
        references_.removeAll(item->text());
        if (reference) references_.append(item->text());
        QFont f = item->font();
        f.setItalic(reference);
        item->setFont(f);
    });
    // Typing a folder adds it once it is confirmed, not at every letter.
    connect(cbPath->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { addSelectedPath(cbPath->currentText()); });
    // A pick from the drop-down adds the folder at once.
    connect(cbPath, &QComboBox::textActivated, this, [this](const QString& t) { addSelectedPath(t); });
    connect(cbDateFrom, &QCheckBox::toggled, dtPickerFrom, &QWidget::setEnabled);
    connect(cbDateTo, &QCheckBox::toggled, dtPickerTo, &QWidget::setEnabled);
    connect(cbMinSz, &QCheckBox::toggled, edMin, &QWidget::setEnabled);
    connect(cbMaxSz, &QCheckBox::toggled, edMax, &QWidget::setEnabled);
    auto showMinApplies = [this] {
        lblMinApplies->setVisible(!cbMinSz->isChecked() && !cbMaxSz->isChecked() &&
                                  !cbDateFrom->isChecked() && !cbDateTo->isChecked());
    };
    for (QCheckBox* box : {cbMinSz, cbMaxSz, cbDateFrom, cbDateTo})
        connect(box, &QCheckBox::toggled, this, showMinApplies);
    // Called once here so the label matches the initial ticks before any toggle happens.
    showMinApplies();
    // Only "same content" (index 0) enables the comparison method.
    connect(rgFileContent, &ui::RadioGroup::itemIndexChanged, this, [this](int i) {
        lblCompare->setEnabled(i == 0);
        cbCompare->setEnabled(i == 0);
    });
    // Without the name to go by, only equal contents make copies.
    connect(cbAnyName, &QCheckBox::toggled, this, [this](bool on) {
        // Turning any-name off ticks the same name again and unlocks the radio group, but leaves
        // the content choice as it was.
        cbSameName->setChecked(!on);
        if (on) rgFileContent->setItemIndex(0);
        rgFileContent->setEnabled(!on);
    });
    // clicked fires only for the user, so the confirmation appears only then. toggled also follows
    // the setChecked(false) in cbSubClick, which disables the depth again.
    connect(cbSub, &QCheckBox::clicked, this, [this] { cbSubClick(); });
    connect(cbSub, &QCheckBox::toggled, jvDepth, &QWidget::setEnabled);
    // The depth goes into search_ at once; btnStartClick writes it again from the spin.
    connect(jvDepth, &QSpinBox::valueChanged, this, [this](int v) { search_->recurseDepth = v; });
    connect(addFolder, &QPushButton::clicked, this, [this] { addFolderClick(); });
    connect(RemoveFolder, &QPushButton::clicked, this, [this] { RemoveFolderClick(); });
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    // Close rejects, which still triggers saveStored through finished.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TData_f::addSelectedPath(const QString& path) {
    // Empty text and an exact duplicate of a listed path are ignored.
    if (path.isEmpty() || !lbPaths->findItems(path, Qt::MatchExactly).isEmpty()) return;
    auto* item = new QListWidgetItem(path);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setToolTip("Tick to make this a reference folder: its files are compared and shown, never marked");
    lbPaths->addItem(item);
    // The check state is set after the item joins the list, so itemChanged runs for it. A path
    // found in references_ comes back ticked, is re-recorded once and turns italic.
    item->setCheckState(references_.contains(path) ? Qt::Checked : Qt::Unchecked);
}

void TData_f::searchOnly(const QString& folder) {
    // Last, because opening the dialog adds the history's last folder to the list.
    int known = cbPath->findText(folder, Qt::MatchExactly);
    // Any earlier copy is removed first, so the folder appears once, at the end, where showEvent
    // takes the last entry from.
    if (known >= 0) cbPath->removeItem(known);
    cbPath->addItem(folder);
    cbPath->setCurrentIndex(cbPath->count() - 1);
    // The list then holds only this folder, ticked if references_ names it.
    lbPaths->clear();
    addSelectedPath(folder);
}

void TData_f::btnAddClick() {
    auto folder = ui::dialogs().chooseFolder(this, "Selected folder", cbPath->currentText());
    // A cancelled chooser, or an empty answer, changes nothing.
    if (!folder || folder->isEmpty()) return;
    // The history gains the folder only once; it is made current either way.
    if (cbPath->findText(*folder, Qt::MatchExactly) < 0) cbPath->addItem(*folder);
    cbPath->setCurrentText(*folder);
    addSelectedPath(*folder);
}

void TData_f::addFolderClick() {
    auto folder = ui::dialogs().chooseFolder(this, "Selected folder", QString());
    if (!folder || folder->isEmpty() || !exclusionList->findItems(*folder, Qt::MatchExactly).isEmpty())
        return;
    exclusionList->addItem(*folder);
}

void TData_f::RemoveFolderClick() {
    QListWidgetItem* item = exclusionList->currentItem();
    // Removes only an item that is both current and selected; otherwise nothing happens.
    if (item && item->isSelected()) delete item;
}

void TData_f::ClearAllClick() {
    // Only the history and the list are emptied. references_ and the exclusions stay, so a folder
    // added again comes back ticked.
    cbPath->clear();
    lbPaths->clear();
}

void TData_f::btnDeleteClick() {
    QListWidgetItem* item = lbPaths->currentItem();
    if (!item || !item->isSelected()) {
        ui::dialogs().inform(this, "Information", "Select and item in the list fist");
        return;
    }
    delete item;
}

void TData_f::cbSubClick() {
    // This runs after the click, so a ticked box means the user just turned subfolders on.
    // Answering No unticks it again.
    if (cbSub->isChecked()) {
        bool yes = ui::dialogs().ask(this, "Confirm",
                                     "On large drives selecting scanning all directories may significantly "
                                     "increase scan time.",
                                     ui::Yes | ui::No) == ui::Yes;
        search_->includeSubfolders = yes;
        if (!yes) cbSub->setChecked(false);
    } else {
        search_->includeSubfolders = false;
    }
}

void TData_f::btnStartClick() {
    // With an empty list the typed folder, trimmed, is used; with nothing typed the dialog stays
    // open.
    if (lbPaths->count() == 0) {
        QString typed = cbPath->currentText().trimmed();
        if (typed.isEmpty()) {
            ui::dialogs().inform(this, "Information", "Please specify a location to continue");
            return; // the dialog stays open
        }
        addSelectedPath(typed);
    }
    search_->folders.clear();
    search_->references.clear();
    // Ticked items become reference folders, and all others become search folders.
    for (int i = 0; i < lbPaths->count(); ++i) {
        const QListWidgetItem* item = lbPaths->item(i);
        (item->checkState() == Qt::Checked ? search_->references : search_->folders)
            .push_back(item->text().toStdString());
    }
    // Attribute testing is always switched on; the three skips follow their boxes.
    search_->testAttributes = true;
    search_->skipHidden = cbHidden->isChecked();
    search_->skipSystem = cbSystem->isChecked();
    search_->skipReadOnly = cbReadOnly->isChecked();
    search_->recurseDepth = jvDepth->value();
    search_->includeSubfolders = cbSub->isChecked();
    search_->exclusions.clear();
    for (int i = 0; i < exclusionList->count(); ++i)
        search_->exclusions.push_back(exclusionList->item(i)->text().toStdString());
    // The raw box and spin values go in unconverted; applyStartRules receives them together with
    // *search_.
    duplicates::ScanDialogFilters f;
    f.minChecked = cbMinSz->isChecked();
    f.minValue = edMin->value();
    f.maxChecked = cbMaxSz->isChecked();
    f.maxValue = edMax->value();
    f.fromChecked = cbDateFrom->isChecked();
    f.from = dayOf(dtPickerFrom->date());
    f.toChecked = cbDateTo->isChecked();
    f.to = dayOf(dtPickerTo->date());
    f.masksText = cbMasks->currentText().toStdString();
    duplicates::applyStartRules(f, *search_);
    copyCriteria(*search_);
    // Closes with a result, which saves the history through finished.
    accept();
}

void TData_f::copyCriteria(duplicates::DuplicateScanSettings& settings) const {
    settings.sameCreationDate = cbSameCreateDate->isChecked();
    settings.sameModifiedDate = cbSameModDate->isChecked();
    settings.anyName = cbAnyName->isChecked();
    settings.insideArchives = cbInsideArchives->isChecked();
    // Any-name turns content comparison on whatever the radio group shows.
    settings.compareContent = settings.anyName || rgFileContent->itemIndex() == 0;
    // Index 1 gives byte-to-byte; any other index gives MD5.
    settings.compare = cbCompare->currentIndex() == 1 ? duplicates::ContentCompare::ByteToByte
                                                      : duplicates::ContentCompare::MD5;
}

void TData_f::showEvent(QShowEvent* e) {
    // If the box is already unticked, toggled does not fire, so same-name and the radio lock keep
    // their state.
    cbAnyName->setChecked(false); // the same-name rule is where every scan starts
    rgFileContent->setItemIndex(1);
    // The history's last folder joins the list each time; if it is already listed, nothing is
    // added.
    if (cbPath->count() > 0) addSelectedPath(cbPath->itemText(cbPath->count() - 1));
    if (lbPaths->count() > 0) lbPaths->setCurrentRow(lbPaths->count() - 1);
    pages->setCurrentIndex(0);
    // Places the dialog's centre on the host window's centre.
    if (host_) move(host_->window()->geometry().center() - rect().center());
    QDialog::showEvent(e);
}

void TData_f::restoreStored() {
    if (!host_) return;
    shell::ScanDialogSettings s;
    s.load(host_->settingsStorage());
    for (const std::string& folder : s.folders)
        cbPath->addItem(QString::fromStdString(folder));
    // The saved current index is used only if it lies inside the restored history.
    if (s.folderIndex >= 0 && s.folderIndex < cbPath->count()) cbPath->setCurrentIndex(s.folderIndex);
    for (const std::string& e : s.exclusions)
        exclusionList->addItem(QString::fromStdString(e));
    // The saved references go only into references_; their ticks appear when those folders are
    // added to the list.
    for (const std::string& r : s.references)
        references_.append(QString::fromStdString(r));
}

void TData_f::saveStored() {
    if (!host_) return;
    shell::ScanDialogSettings s;
    for (int i = 0; i < cbPath->count(); ++i)
        s.folders.push_back(cbPath->itemText(i).toStdString());
    // An empty history saves -1, which restoreStored's range check then ignores.
    s.folderIndex = cbPath->currentIndex();
    for (int i = 0; i < exclusionList->count(); ++i)
        s.exclusions.push_back(exclusionList->item(i)->text().toStdString());
    // Every remembered reference is saved, including folders no longer in the list.
    for (const QString& r : references_)
        s.references.push_back(r.toStdString());
    s.save(host_->settingsStorage());
}
