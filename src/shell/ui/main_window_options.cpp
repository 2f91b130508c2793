// The Options page.
#include "shell/ui/main_window.h"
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
// Builds a group box whose title is bold. Qt passes a widget's font down to its children unless
// they set their own, so everything inside also starts bold; buildOptionsPage undoes this for the
// contents after the page is assembled.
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

// Makes an empty list with the given object name and a plain font, at least 90 pixels tall; the
// caller adds the items, and this helper sets no check state.
QListWidget* checkList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setMinimumHeight(90);
    plainFont(list);
    return list;
}
} // namespace

// Builds the Options page inside a frameless scroll area, stores each control in a TMain_f member
// and sets its default value. The result is two columns: appearance, colours and rescue on the
// left; preview, junk and hints on the right.
void TMain_f::buildOptionsPage(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    // With a resizable widget the body takes the viewport's width, so scroll bars appear only when
    // the content is larger than the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    // The body is created without a parent; setWidget reparents it into the scroll area.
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
    // This method leaves the theme list empty. The activated signal fires only when the user picks
    // an entry, so filling or selecting entries in code does not call cbxVCLStylesChange.
    cbxVCLStyles = new QComboBox(appearance);
    cbxVCLStyles->setObjectName("cbxVCLStyles");
    connect(cbxVCLStyles, &QComboBox::activated, this, &TMain_f::cbxVCLStylesChange);
    al->addWidget(themeLabel);
    al->addWidget(cbxVCLStyles);
    al->addStretch();

    // Duplicate file checker group colors
    auto* colours = section("Duplicate file checker group colors", body);
    auto* cl = new QGridLayout(colours);
    cbColor1 = new ui::ColorBox(colours);
    cbColor1->setObjectName("cbColor1");
    cbColor2 = new ui::ColorBox(colours);
    cbColor2->setObjectName("cbColor2");
    // Group 1 starts with the colour from ui::scrollBarColor() and group 2 starts white.
    cbColor1->selectColor(ui::scrollBarColor());
    cbColor2->selectColor(Qt::white);
    cl->addWidget(new QLabel("Color group 1", colours), 0, 0);
    cl->addWidget(cbColor1, 0, 1);
    cl->addWidget(new QLabel("Color group 2", colours), 1, 0);
    cl->addWidget(cbColor2, 1, 1);
    rgHighlight = new ui::RadioGroup("Selected duplicates",
                                     {"Highlight in bold font", "Highlight in Strikeout font"}, 2, colours);
    rgHighlight->setObjectName("rgHighlight");
    // Both radio groups get a starting item index here, 0 for highlighting and 1 for header
    // placement.
    rgHighlight->setItemIndex(0);
    cl->addWidget(rgHighlight, 2, 0, 1, 2);
    cbSaveDuplicates = new QCheckBox("Automatically save duplicate lists on exit", colours);
    cbSaveDuplicates->setObjectName("cbSaveDuplicates");
    cbSaveDuplicates->setChecked(true);
    cbLoadLists = new QCheckBox("Load last save duplicates search list into the duplicates finder", colours);
    cbLoadLists->setObjectName("cbLoadLists");
    cbLoadLists->setChecked(true);
    cl->addWidget(cbSaveDuplicates, 3, 0, 1, 2);
    cl->addWidget(cbLoadLists, 4, 0, 1, 2);
    rgPlaceGroup = new ui::RadioGroup("Groups Headers and Footers",
                                      {"Alternate group header and footer",
                                       "Left Justify Headers and Footers", "Center Header and Footers"},
                                      2, colours);
    rgPlaceGroup->setObjectName("rgPlaceGroup");
    rgPlaceGroup->setItemIndex(1);
    cl->addWidget(rgPlaceGroup, 5, 0, 1, 2);
    // Only column 1 stretches, so the colour boxes take any spare width and the labels keep their
    // natural width.
    cl->setColumnStretch(1, 1);

    // Preview files of type
    auto* preview = section("Preview files of type", body);
    auto* pl = new QVBoxLayout(preview);
    jvExtPreview = checkList(preview, "jvExtPreview");
    // Creating each item with the list as its parent adds it to the list, and the list owns it.
    // All 14 extensions start checked.
    for (const char* ext : {".HTML", ".HTM", ".PDF", ".TEXT", ".TXT", ".LOG", ".PNG", ".BMP", ".GIF", ".JPG",
                            ".JPEG", ".XML", ".ICO", ".CFG"})
        (new QListWidgetItem(ext, jvExtPreview))->setCheckState(Qt::Checked);
    pl->addWidget(jvExtPreview);

    // Archive Manager: its one option has no visible control.
    cbResearch = new QCheckBox("All folders", body);
    cbResearch->setObjectName("cbResearch");
    cbResearch->setChecked(true);
    cbResearch->hide();

    // Rescue Center
    auto* rescue = section("Rescue Center", body);
    auto* rl = new QGridLayout(rescue);
    spMaxDisk = new QSpinBox(rescue);
    spMaxDisk->setObjectName("spMaxDisk");
    // The disk limit is in MB, from 50 to 10000, with a default of 500.
    spMaxDisk->setRange(50, 10000);
    spMaxDisk->setValue(500);
    rl->addWidget(new QLabel("Max disk space", rescue), 0, 0);
    rl->addWidget(spMaxDisk, 0, 1);
    rl->addWidget(new QLabel("MB", rescue), 0, 2);
    // cbDays starts unchecked, and this method links it to nothing. The days spin box (0 to 365,
    // default 30) stays editable whatever the check box shows.
    cbDays = new QCheckBox("Keep backups for", rescue);
    cbDays->setObjectName("cbDays");
    spBackUpLife = new QSpinBox(rescue);
    spBackUpLife->setObjectName("spBackUpLife");
    spBackUpLife->setRange(0, 365);
    spBackUpLife->setValue(30);
    rl->addWidget(cbDays, 1, 0);
    rl->addWidget(spBackUpLife, 1, 1);
    rl->addWidget(new QLabel("days", rescue), 1, 2);
    cbDeleteBackup = new QCheckBox("Delete backups after restoration", rescue);
    cbDeleteBackup->setObjectName("cbDeleteBackup");
    cbDeleteBackup->setChecked(true);
    rl->addWidget(cbDeleteBackup, 2, 0, 1, 3);
    // Column 3 has no widgets and takes all the spare width, which keeps the three used columns
    // packed to the left.
    rl->setColumnStretch(3, 1);

    // Junk and Obsolete files
    auto* junk = section("Junk and Obsolete files", body);
    auto* jl = new QVBoxLayout(junk);
    jl->addWidget(new QLabel("Deep scan for file types", junk));
    // The deep-scan list starts empty; this method adds no items to it.
    jvDeepScanCB = checkList(junk, "jvDeepScanCB");
    jl->addWidget(jvDeepScanCB);

    // Hints and Warnings
    auto* hints = section("Hints and Warnings", body);
    auto* hl = new QHBoxLayout(hints);
    restoreHintsButton = new QPushButton("Restore application hints and warnings", hints);
    // The object name "Button1" differs from the member name, so a lookup by object name must use
    // "Button1".
    restoreHintsButton->setObjectName("Button1");
    connect(restoreHintsButton, &QPushButton::clicked, this,
            [this] { AllHintsWarnings = !AllHintsWarnings; });
    bthHelpOptions = new QPushButton("Help", hints);
    bthHelpOptions->setObjectName("bthHelpOptions");
    connect(bthHelpOptions, &QPushButton::clicked, this, [] { ui::showHelp(60); });
    hl->addWidget(restoreHintsButton);
    hl->addStretch();
    hl->addWidget(bthHelpOptions);

    // findChildren searches recursively, so this resets every descendant widget of the six
    // sections to a plain font, labels included. It runs after all the controls exist so that none
    // is missed.
    for (QGroupBox* box : {appearance, colours, preview, rescue, junk, hints})
        for (QWidget* child : box->findChildren<QWidget*>())
            plainFont(child);
    // The two radio groups are also set to a plain font directly, through their own pointers.
    for (auto* group : {rgHighlight, rgPlaceGroup}) {
        QFont f = group->font();
        f.setBold(false);
        group->setFont(f);
    }

    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    // The casts give the initializer list a single element type, QWidget*.
    for (QWidget* w :
         {static_cast<QWidget*>(appearance), static_cast<QWidget*>(colours), static_cast<QWidget*>(rescue)})
        left->addWidget(w);
    // The trailing stretch keeps the left sections packed at the top rather than spread over the
    // height.
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    // Preview and junk each have stretch 1, so they split the spare height equally, while hints
    // keeps its preferred height.
    right->addWidget(preview, 1);
    right->addWidget(junk, 1);
    right->addWidget(hints);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    // The columns share spare width 3:2; for example, 500 extra pixels gives 300 to the left
    // column and 200 to the right.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
}
