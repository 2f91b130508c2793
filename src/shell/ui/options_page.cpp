/*
 * Builds the Options page as a scrolling two-column grid of bold-titled sections and hands its
 * controls' state to tools as plain values through the Options interface. The constructor gives
 * every control its default, so the getters answer sensibly before load() runs. load() then copies
 * stored settings into the controls, and store() copies the same fields back out. The theme box
 * and the deep-scan list are filled separately, by setStyleNames and loadDeepScanTypes. Two
 * signals tell the main window when the theme or the list look changes.
 */
#include "shell/ui/options_page.h"

#include "shell/data_folders.h"
#include "shell/stored_settings.h"
#include "shell/string_list_file.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/resources.h"
#include "shell/ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Creates a titled group box with a bold font. Qt widgets inherit their parent's font, so the
// constructor later turns the font back to plain on every child; without that, all text inside the
// section would also be bold.
QGroupBox* section(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    QFont f = box->font();
    f.setBold(true);
    box->setFont(f);
    return box;
}

// Section titles are bold; what is inside them is not.
void plainFont(QWidget* w) {
    QFont f = w->font();
    f.setBold(false);
    w->setFont(f);
}

// A list widget used as a check list: each item gets a check state when it is added, and
// checkedTexts reads the states back. The 90-pixel minimum keeps a few rows visible when the
// column is squeezed.
QListWidget* checkList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setMinimumHeight(90);
    plainFont(list);
    return list;
}
} // namespace

namespace ui {

OptionsPage::OptionsPage(QWidget* parent) : QWidget(parent) {
    setObjectName("OptionsPage");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The body sits in a resizable scroll area, so the page can shrink below the grid's natural
    // size without clipping while the body still widens to fill the viewport.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    scroll->setWidget(body);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(14, 8, 14, 8);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);

    // Application appearance
    auto* appearance = section("Application appearance", body);
    auto* al = new QVBoxLayout(appearance);
    auto* themeLabel = new QLabel("Theme - Select theme from the droplist", appearance);
    styleBox = new QComboBox(appearance);
    styleBox->setObjectName("cbxVCLStyles");
    // QComboBox::activated fires only when the person picks an item, not on setCurrentIndex. Index
    // changes made in code therefore never emit styleChosen.
    connect(styleBox, &QComboBox::activated, this, &OptionsPage::styleChosen);
    al->addWidget(themeLabel);
    al->addWidget(styleBox);
    al->addStretch();

    // Duplicate file checker group colors
    auto* colours = section("Duplicate file checker group colors", body);
    auto* cl = new QGridLayout(colours);
    groupColor1 = new ColorBox(colours);
    groupColor1->setObjectName("cbColor1");
    groupColor2 = new ColorBox(colours);
    groupColor2->setObjectName("cbColor2");
    // Group 1 starts as the scroll bar colour and group 2 as white. load() sets neither, so these
    // defaults stay until the person picks other colours.
    groupColor1->selectColor(scrollBarColor());
    groupColor2->selectColor(Qt::white);
    cl->addWidget(new QLabel("Color group 1", colours), 0, 0);
    cl->addWidget(groupColor1, 0, 1);
    cl->addWidget(new QLabel("Color group 2", colours), 1, 0);
    cl->addWidget(groupColor2, 1, 1);
    highlightGroup = new RadioGroup("Selected duplicates",
                                    {"Highlight in bold font", "Highlight in Strikeout font"}, 2, colours);
    highlightGroup->setObjectName("rgHighlight");
    // These start indices hold until load() replaces them with the stored highlight and place
    // indices.
    highlightGroup->setItemIndex(0);
    cl->addWidget(highlightGroup, 2, 0, 1, 2);
    saveDuplicatesBox = new QCheckBox("Automatically save duplicate lists on exit", colours);
    saveDuplicatesBox->setObjectName("cbSaveDuplicates");
    saveDuplicatesBox->setChecked(true);
    loadListsBox = new QCheckBox("Load last save duplicates search list into the duplicates finder", colours);
    loadListsBox->setObjectName("cbLoadLists");
    loadListsBox->setChecked(true);
    cl->addWidget(saveDuplicatesBox, 3, 0, 1, 2);
    cl->addWidget(loadListsBox, 4, 0, 1, 2);
    placeGroup = new RadioGroup("Groups Headers and Footers",
                                {"Alternate group header and footer", "Left Justify Headers and Footers",
                                 "Center Header and Footers"},
                                2, colours);
    placeGroup->setObjectName("rgPlaceGroup");
    placeGroup->setItemIndex(1);
    cl->addWidget(placeGroup, 5, 0, 1, 2);
    // Digests of unchanged files spare a scan their reading; clearing makes the next scan read them all.
    clearDigestsButton = new QPushButton("Clear digest cache", colours);
    clearDigestsButton->setObjectName("btnClearDigestCache");
    clearDigestsButton->setToolTip("Forget the content digests kept between duplicate scans: the next scan "
                                   "reads every file it compares");
    // Removes the digest cache file and skips the removal when digestCacheFile gives an empty
    // path. The error_code overload of remove does not throw, and a file that does not exist is
    // not an error, so the person is told the cache was cleared in that case too.
    connect(clearDigestsButton, &QPushButton::clicked, this, [this] {
        std::error_code ec;
        const std::filesystem::path file = shell::digestCacheFile();
        if (!file.empty()) std::filesystem::remove(file, ec);
        dialogs().inform(window(), "Information",
                         ec ? "The digest cache could not be cleared: " + QString::fromStdString(ec.message())
                            : QString("The digest cache was cleared."));
    });
    cl->addWidget(clearDigestsButton, 6, 0, 1, 2, Qt::AlignLeft);
    cl->setColumnStretch(1, 1);

    // Preview files of type
    auto* preview = section("Preview files of type", body);
    auto* pl = new QVBoxLayout(preview);
    previewTypeList = checkList(preview, "jvExtPreview");
    // All fourteen preview extensions start checked, and checkAllPreviewTypes returns them to this
    // state. The entries are upper case with a leading dot, which is how previewTypes reports
    // them.
    for (const char* ext : {".HTML", ".HTM", ".PDF", ".TEXT", ".TXT", ".LOG", ".PNG", ".BMP", ".GIF", ".JPG",
                            ".JPEG", ".XML", ".ICO", ".CFG"})
        (new QListWidgetItem(ext, previewTypeList))->setCheckState(Qt::Checked);
    pl->addWidget(previewTypeList);

    // Archive Manager: its one option has no visible control.
    researchBox = new QCheckBox("All folders", body);
    researchBox->setObjectName("cbResearch");
    researchBox->setChecked(true);
    researchBox->hide();

    // Rescue Center
    auto* rescue = section("Rescue Center", body);
    auto* rl = new QGridLayout(rescue);
    maxDiskBox = new QSpinBox(rescue);
    maxDiskBox->setObjectName("spMaxDisk");
    // The limit is 50 to 10000 MB, default 500. QSpinBox::setValue clamps, so a stored 20 loads as
    // 50.
    maxDiskBox->setRange(50, 10000);
    maxDiskBox->setValue(500);
    rl->addWidget(new QLabel("Max disk space", rescue), 0, 0);
    rl->addWidget(maxDiskBox, 0, 1);
    rl->addWidget(new QLabel("MB", rescue), 0, 2);
    keepDaysBox = new QCheckBox("Keep backups for", rescue);
    keepDaysBox->setObjectName("cbDays");
    backupLifeBox = new QSpinBox(rescue);
    backupLifeBox->setObjectName("spBackUpLife");
    // Backup life is 0 to 365 days, default 30. keepDaysBox starts unchecked, so the day limit is
    // off until the person or the stored settings turn it on.
    backupLifeBox->setRange(0, 365);
    backupLifeBox->setValue(30);
    rl->addWidget(keepDaysBox, 1, 0);
    rl->addWidget(backupLifeBox, 1, 1);
    rl->addWidget(new QLabel("days", rescue), 1, 2);
    deleteBackupBox = new QCheckBox("Delete backups after restoration", rescue);
    deleteBackupBox->setObjectName("cbDeleteBackup");
    deleteBackupBox->setChecked(true);
    rl->addWidget(deleteBackupBox, 2, 0, 1, 3);
    rl->setColumnStretch(3, 1);

    // Junk and Obsolete files
    auto* junk = section("Junk and Obsolete files", body);
    auto* jl = new QVBoxLayout(junk);
    jl->addWidget(new QLabel("Deep scan for file types", junk));
    // Starts empty; loadDeepScanTypes fills it.
    deepScanList = checkList(junk, "jvDeepScanCB");
    jl->addWidget(deepScanList);

    // Hints and Warnings
    auto* hints = section("Hints and Warnings", body);
    auto* hl = new QHBoxLayout(hints);
    restoreHintsButton = new QPushButton("Restore application hints and warnings", hints);
    restoreHintsButton->setObjectName("Button1");
    // Each press flips allHintsWarnings_ instead of setting it, so two presses bring back its
    // earlier value.
    connect(restoreHintsButton, &QPushButton::clicked, this,
            [this] { allHintsWarnings_ = !allHintsWarnings_; });
    helpButton = new QPushButton("Help", hints);
    helpButton->setObjectName("bthHelpOptions");
    // helpPageFor maps context 60 to options.html.
    connect(helpButton, &QPushButton::clicked, this, [this] { showHelp(60, window()); });
    hl->addWidget(restoreHintsButton);
    hl->addStretch();
    hl->addWidget(helpButton);

    // Undoes the bold inherited from section(). findChildren searches recursively, so it also
    // reaches the RadioGroups' inner widgets. It runs after every control exists: a control added
    // to a section after this loop would show bold.
    for (QGroupBox* box : {appearance, colours, preview, rescue, junk, hints})
        for (QWidget* child : box->findChildren<QWidget*>())
            plainFont(child);
    for (auto* group : {highlightGroup, placeGroup}) {
        QFont f = group->font();
        f.setBold(false);
        group->setFont(f);
    }

    // Appearance, colours and rescue stack in the left column above a stretch. In the right
    // column, preview and junk share the spare height equally (stretch 1 each), and hints keeps
    // its natural height.
    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    for (QWidget* w :
         {static_cast<QWidget*>(appearance), static_cast<QWidget*>(colours), static_cast<QWidget*>(rescue)})
        left->addWidget(w);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(preview, 1);
    right->addWidget(junk, 1);
    right->addWidget(hints);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    // The two columns split the width 3:2.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    // placeGroup is not connected, so a change of header placement reaches callers only the next
    // time they read listLook.
    connect(groupColor1, &QComboBox::currentIndexChanged, this, &OptionsPage::lookChanged);
    connect(groupColor2, &QComboBox::currentIndexChanged, this, &OptionsPage::lookChanged);
    connect(highlightGroup, &RadioGroup::itemIndexChanged, this, &OptionsPage::lookChanged);
}

namespace {
// Collects the text of the checked items in list order. An empty list, or one with nothing
// checked, gives an empty QStringList.
QStringList checkedTexts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
    return out;
}
} // namespace

// Built on each call from the live controls, so callers always get the current choice rather than
// a copy taken earlier.
ListLook OptionsPage::listLook() const {
    return {groupColor1->selectedColor(), groupColor2->selectedColor(), highlightGroup->itemIndex(),
            placeGroup->itemIndex()};
}

bool OptionsPage::saveDuplicates() const {
    return saveDuplicatesBox->isChecked();
}

bool OptionsPage::loadListsAtStart() const {
    return loadListsBox->isChecked();
}

bool OptionsPage::researchAllFolders() const {
    return researchBox->isChecked();
}

bool OptionsPage::keepBackupDays() const {
    return keepDaysBox->isChecked();
}

int OptionsPage::backupLifeDays() const {
    return backupLifeBox->value();
}

int OptionsPage::maxDiskMb() const {
    return maxDiskBox->value();
}

bool OptionsPage::deleteBackup() const {
    return deleteBackupBox->isChecked();
}

QStringList OptionsPage::deepScanTypes() const {
    return checkedTexts(deepScanList);
}

QStringList OptionsPage::previewTypes() const {
    return checkedTexts(previewTypeList);
}

// After the names are replaced, the box has no current item (index -1), so no style appears chosen
// until load() picks one. clear and addItems do not emit activated, so styleChosen is not sent.
void OptionsPage::setStyleNames(const QStringList& names) {
    styleBox->clear();
    styleBox->addItems(names);
    styleBox->setCurrentIndex(-1);
}

// Gives -1 when the box is empty or no item has been chosen yet.
int OptionsPage::styleIndex() const {
    return styleBox->currentIndex();
}

QString OptionsPage::styleName() const {
    return styleBox->currentText();
}

void OptionsPage::checkAllPreviewTypes() {
    for (int i = 0; i < previewTypeList->count(); ++i)
        previewTypeList->item(i)->setCheckState(Qt::Checked);
}

// Clears the list first, so calling this again does not duplicate entries. With no System folder
// the list stays empty. Blank lines are dropped and the rest are sorted case-insensitively: "tmp",
// "BAK", "log" are added as BAK, log, tmp, all checked.
void OptionsPage::loadDeepScanTypes() {
    deepScanList->clear();
    std::filesystem::path system = shell::dataFolder(shell::DataFolder::System);
    if (system.empty()) return;
    QStringList list;
    for (const auto& e : shell::loadStringListFile(system / "files.include"))
        if (!e.empty()) list << QString::fromStdString(e);
    list.sort(Qt::CaseInsensitive);
    for (const QString& e : list)
        (new QListWidgetItem(e, deepScanList))->setCheckState(Qt::Checked);
}

// Must run after setStyleNames, because the stored index is checked against the box's item count.
void OptionsPage::load(const shell::MainWindowSettings& stored) {
    researchBox->setChecked(stored.researchAllFolders);
    {
        // The blocker suppresses the box's signals until the end of this scope. An out-of-range
        // stored index, such as -1, or 7 with five names, falls back to 0; with an empty box the
        // index stays -1.
        QSignalBlocker block(styleBox);
        // With none chosen yet the box names the style in effect, not a blank.
        styleBox->setCurrentIndex(
            stored.styleIndex >= 0 && stored.styleIndex < styleBox->count() ? stored.styleIndex : 0);
    }
    saveDuplicatesBox->setChecked(stored.saveDuplicates);
    loadListsBox->setChecked(stored.loadLists);
    // The stored highlight and place indices pass through unchanged. The group colours and the two
    // check lists are not part of these stored settings.
    highlightGroup->setItemIndex(stored.highlight);
    placeGroup->setItemIndex(stored.placeGroup);
    keepDaysBox->setChecked(stored.keepBackupDays);
    backupLifeBox->setValue(stored.backupLifeDays);
    maxDiskBox->setValue(stored.maxDiskMb);
    deleteBackupBox->setChecked(stored.deleteBackup);
}

// Writes back the same ten fields that load reads. A load followed by a store keeps them, except
// for values the spin boxes clamped and an invalid style index, which load replaced with 0.
void OptionsPage::store(shell::MainWindowSettings& stored) const {
    stored.researchAllFolders = researchBox->isChecked();
    stored.styleIndex = styleBox->currentIndex();
    stored.saveDuplicates = saveDuplicatesBox->isChecked();
    stored.loadLists = loadListsBox->isChecked();
    stored.highlight = highlightGroup->itemIndex();
    stored.placeGroup = placeGroup->itemIndex();
    stored.keepBackupDays = keepDaysBox->isChecked();
    stored.backupLifeDays = backupLifeBox->value();
    stored.maxDiskMb = maxDiskBox->value();
    stored.deleteBackup = deleteBackupBox->isChecked();
}

} // namespace ui
