// The four criteria pages of the Find files window.
#include "findfile/find_criteria.h"
#include "findui/find_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the Name & Location tab. Its defaults are the mask "*.txt", the user's home folder as the
// location, and subfolders included. Every widget also gets an object name equal to its member's
// name, so Qt's findChild can reach it by that name.
void TFindMain::buildNamePage(QTabWidget* pages) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("File Name (Separate multiple names with semicolon):"), 0, 0, 1, 2);
    FileName = new QLineEdit("*.txt");
    FileName->setObjectName("FileName");
    grid->addWidget(FileName, 1, 0, 1, 2);
    grid->addWidget(new QLabel("Location (Separate multiple directories with semicolon):"), 2, 0, 1, 2);
    // QDir::homePath uses forward slashes everywhere, so it is converted for display, e.g. to
    // backslashes on Windows.
    Location = new QLineEdit(QDir::toNativeSeparators(QDir::homePath()));
    Location->setObjectName("Location");
    grid->addWidget(Location, 3, 0);
    auto* browse = new QToolButton;
    browse->setObjectName("SpeedButton1");
    browse->setText("...");
    // The "..." button next to Location runs SpeedButton1Click.
    connect(browse, &QToolButton::clicked, this, &TFindMain::SpeedButton1Click);
    grid->addWidget(browse, 3, 1);
    Subfolders = new QCheckBox("Include subfolders");
    Subfolders->setObjectName("Subfolders");
    Subfolders->setChecked(true);
    grid->addWidget(Subfolders, 4, 0, 1, 2);
    grid->addWidget(new QLabel("Content:"), 5, 0, 1, 2);
    Phrase = new QLineEdit;
    Phrase->setObjectName("Phrase");
    grid->addWidget(Phrase, 6, 0, 1, 2);
    auto* options = new QHBoxLayout;
    CaseSenstitive = new QCheckBox("Case Sensitive");
    CaseSenstitive->setObjectName("CaseSenstitive");
    WholeWord = new QCheckBox("Whole Word");
    WholeWord->setObjectName("WholeWord");
    Negate = new QCheckBox("Excluded");
    Negate->setObjectName("Negate");
    // The three content options sit in one row, and the stretch after them keeps them packed to
    // the left.
    for (auto* box : {CaseSenstitive, WholeWord, Negate})
        options->addWidget(box);
    options->addStretch();
    grid->addLayout(options, 7, 0, 1, 2);
    // The empty stretching row 8 takes up spare height, so the fields stay at the top of the page.
    grid->setRowStretch(8, 1);
    // A single & in tab text marks a mnemonic, so "&&" is what shows one ampersand.
    pages->addTab(page, "Name && Location");
}

// Builds one inner tab per kind of time, with a Before and an After half on each. Each half has a
// date box with its picker and a time box with its picker. All four widgets are stored at
// [k][side], with k 0, 1, 2 for Created, Modified, Accessed and side 0 for Before, 1 for After.
void TFindMain::buildDatePage(QTabWidget* pages) {
    auto* inner = new QTabWidget;
    const char* tabs[3] = {"Created", "Modified", "Accessed"};
    const char* prefix[3] = {"C", "M", "A"};
    const char* pickerPrefix[3] = {"Created", "Modified", "Accessed"};
    // Today and now are read once, so all twelve pickers start from the same moment even if the
    // loop crosses midnight.
    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    for (int k = 0; k < 3; ++k) {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        for (int side = 0; side < 2; ++side) {
            const QString word = side == 0 ? "Before" : "After";
            const QString letter = side == 0 ? "B" : "A";
            auto* dateBox = new QCheckBox(word + " Date:");
            // Names are the kind's letter, the side's letter and D or T. Modified/Before gives
            // "MBD" with the picker "ModifiedBeforeDate". Accessed/After gives "AAT" and
            // "AccessedAfterTime".
            dateBox->setObjectName(QString(prefix[k]) + letter + "D");
            auto* date = new QDateEdit(today);
            date->setObjectName(QString(pickerPrefix[k]) + word + "Date");
            date->setCalendarPopup(true);
            // Pickers start disabled because their boxes start unchecked; the toggled connection
            // below keeps the two in step.
            date->setEnabled(false);
            auto* timeBox = new QCheckBox(word + " Time:");
            timeBox->setObjectName(QString(prefix[k]) + letter + "T");
            auto* time = new QTimeEdit(now);
            time->setObjectName(QString(pickerPrefix[k]) + word + "Time");
            time->setDisplayFormat("HH:mm:ss");
            time->setEnabled(false);
            // Each picker is usable only while its box is checked (CBDClick ... AATClick).
            connect(dateBox, &QCheckBox::toggled, date, &QWidget::setEnabled);
            connect(timeBox, &QCheckBox::toggled, time, &QWidget::setEnabled);
            // Before uses grid rows 0 and 1 and After uses rows 2 and 3 (side * 2 and side * 2 +
            // 1). Row 4 and column 2 then take the spare room.
            grid->addWidget(dateBox, side * 2, 0);
            grid->addWidget(date, side * 2, 1);
            grid->addWidget(timeBox, side * 2 + 1, 0);
            grid->addWidget(time, side * 2 + 1, 1);
            dateBoxes_[k][side] = dateBox;
            timeBoxes_[k][side] = timeBox;
            datePickers_[k][side] = date;
            timePickers_[k][side] = time;
        }
        grid->setRowStretch(4, 1);
        grid->setColumnStretch(2, 1);
        inner->addTab(page, tabs[k]);
    }
    pages->addTab(inner, "Date && Time");
}

// Builds the Size & Attributes tab: fifteen tristate attribute boxes beside two size limits, each
// a number plus a unit.
void TFindMain::buildSizePage(QTabWidget* pages) {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* attributes = new QGroupBox(" Attributes ");
    auto* attrGrid = new QGridLayout(attributes);
    const char* captions[15] = {"Readonly",
                                "Hidden",
                                "System",
                                "Directory",
                                "Archive",
                                "Device",
                                "Normal",
                                "Temporary",
                                "Sparse File",
                                "Reparse Point",
                                "Compressed",
                                "Offline",
                                "Not Content Indexed",
                                "Encrypted",
                                "Virtual"};
    for (int i = 0; i < 15; ++i) {
        auto* box = new QCheckBox(captions[i]);
        // Box i is named after entry i of findfile::kAttributeProperties, so the captions above
        // must stay in that table's order.
        box->setObjectName(findfile::kAttributeProperties[i].name);
        box->setTristate(true);
        const bool off = i >= 1 && i <= 3; // Hidden, System, Directory must be clear
        // Boxes 1 to 3 start unchecked; every other box starts partially checked.
        box->setCheckState(off ? Qt::Unchecked : Qt::PartiallyChecked);
        attributeBoxes_[i] = box;
        // The boxes fill column 0 down to row 7 and then column 1. For example, i = 10
        // ("Compressed") lands at row 2, column 1.
        attrGrid->addWidget(box, i % 8, i / 8);
    }
    row->addWidget(attributes);

    auto* size = new QGroupBox(" Size ");
    auto* sizeGrid = new QGridLayout(size);
    // spin and unit are references to the members, so assigning the new widgets here fills
    // SizeMin/SizeMinUnit or SizeMax/SizeMaxUnit. The unit box is named by appending "Unit", e.g.
    // "SizeMinUnit".
    auto makeSize = [&](const char* caption, const char* name, QSpinBox*& spin, QComboBox*& unit, int r) {
        sizeGrid->addWidget(new QLabel(caption), r, 0);
        spin = new QSpinBox;
        spin->setObjectName(name);
        // Both limits start at 0 and can go up to 32767 in the chosen unit.
        spin->setRange(0, 32767);
        spin->setValue(0);
        unit = new QComboBox;
        unit->setObjectName(QString(name) + "Unit");
        unit->addItems({"Bytes", "KB", "MB", "GB"});
        // Index 1 makes KB the starting unit.
        unit->setCurrentIndex(1);
        sizeGrid->addWidget(spin, r, 1);
        sizeGrid->addWidget(unit, r, 2);
    };
    makeSize("At Least:", "SizeMin", SizeMin, SizeMinUnit, 0);
    makeSize("At Most:", "SizeMax", SizeMax, SizeMaxUnit, 1);
    sizeGrid->setRowStretch(2, 1);
    row->addWidget(size);
    pages->addTab(page, "Size && Attributes");
}

// Builds the Filters tab, a free-text box that takes one mask per line.
void TFindMain::buildFiltersPage(QTabWidget* pages) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new QLabel("Enter each file mask on a separate line:"));
    Filters = new QPlainTextEdit;
    Filters->setObjectName("Filters");
    // Wrapping is off, so a long mask stays on one visual line and each line shown is one mask.
    Filters->setLineWrapMode(QPlainTextEdit::NoWrap);
    column->addWidget(Filters);
    column->addWidget(
        new QLabel("Insert a greater than sign (>) in front of a file mask to mark it as inclusion filter."));
    column->addWidget(new QLabel("As default, all file masks will be considered as exclusion filter. "));
    pages->addTab(page, "Filters");
}
