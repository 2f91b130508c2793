/*
 * Builds the Startup Manager page: a tab holding the list of startup entries with its context
 * menu, a traffic-light image with three double-clickable lamps, three radio buttons and a Delete
 * button under a sliding lid, plus the save-profile and restore-profile tabs. The entries live in
 * entries_, and each row stores its entry's index under Qt::UserRole, so every handler maps the
 * current row back to entries_ through selectedEntry. Pack, disable, enable and delete only mark
 * the selected entry through change(); applyPending writes the marks and ListStartupItems then
 * reads the list again. Each selection change runs lvProgsChange, which sets the actions, radios
 * and light and starts the timer that Timer1Timer uses to step the lid. Add, edit, undo-edit and
 * restore-removed write at once and then list again, keeping marks not yet applied.
 */
#include "startup/ui/startup_form.h"

#include "platform/desktop.h"
#include "platform/failure.h"
#include "platform/paths.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/job_runner.h"
#include "shell/ui/resources.h"
#include "startup/startup_add.h"
#include "startup/startup_list.h"
#include "startup/startup_places.h"
#include "startup/startup_profiles.h"
#include "startup/startup_removed.h"
#include "startup/ui/entry_dialog.h"
#include "startup/ui/explain_form.h"
#include "startup/ui/startup_images.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Pixels the lid moves sideways per 100 ms tick; closing from x 55 to the Delete frame's x 4 takes
// 13 ticks (55, 51, …, 7, then clamped to 4).
constexpr int kLidStep = 4;
constexpr const char* kCaption = "Startup Manager";

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The design's texts break lines with CR LF; the message boxes want LF.
QString boxText(const std::string& text) {
    return fromStd(text).replace("\r\n", "\n");
}

} // namespace

// Widgets and actions are built before settings, placement and the list are read, because
// ListStartupItems and lvProgsChange use lvProgs, the actions, the radios and the lid.
TfrmMain::TfrmMain(ui::ShellServices& host, QWidget* parent) : ui::ToolPage(host, parent) {
    setObjectName("frmMain");
    setWindowTitle(kCaption);
    resize(635, 449);
    setMinimumSize(440, 340);
    QFont f = font();
    f.setFamily("Segoe UI");
    f.setPixelSize(13);
    setFont(f);

    // Makes an action connected to a member handler; an empty tip leaves the tooltip unset, as for
    // Detail and Apply.
    auto action = [this](const char* text, const char* name, const char* tip, void (TfrmMain::*run)()) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        if (*tip) a->setToolTip(tip);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    acPack = action("Pack for remo&val", "acPack",
                    "Move the selected item in preparation for permanent deletion", &TfrmMain::acPackExecute);
    acDisable =
        action("&Disable", "acDisable", "Disable the selected startup item", &TfrmMain::acDisableExecute);
    acEnable = action("&Enable", "acEnable", "Enable the selected startup item", &TfrmMain::acEnableExecute);
    acExplain = action("De&tail", "acExplain", "", &TfrmMain::acExplainExecute);
    acApply = action("&Apply", "acApply", "", &TfrmMain::acApplyExecute);
    acReset = action("&Reset", "acReset",
                     "Read the list of startup items from the sytem again, resetting any that are marked for "
                     "change",
                     &TfrmMain::acResetExecute);
    acAdd = action("Add pro&gram...", "acAdd",
                   "Start a program of the applications menu, or a command line, with the session",
                   &TfrmMain::acAddExecute);
    acEdit = action("Ed&it...", "acEdit", "Change the selected entry's name, command or description",
                    &TfrmMain::acEditExecute);
    acUndoEdit = action("&Undo edit", "acUndoEdit",
                        "Give the selected entry back the name, command and description it had",
                        &TfrmMain::acUndoEditExecute);
    // The image numbers match the state numbers that showRadio uses: 1 enabled, 2 disabled, 3 and
    // above packed.
    acPack->setIcon(startupui::stateImage(3));
    acDisable->setIcon(startupui::stateImage(2));
    acEnable->setIcon(startupui::stateImage(1));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new QWidget(this);
    strip->setObjectName("pnlStrip");
    strip->setFixedHeight(17);
    // White in the light looks; the list's base colour in a dark style.
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Base);
    layout->addWidget(strip);
    pgStartup = new QTabWidget(this);
    pgStartup->setObjectName("pgStartup");
    layout->addWidget(pgStartup);
    auto* listPage = new QWidget;
    auto* savePage = new QWidget;
    auto* restorePage = new QWidget;
    pgStartup->addTab(listPage, "Startup pro&grams");
    pgStartup->addTab(savePage, "&Save profile");
    pgStartup->addTab(restorePage, "Restore &profile");
    buildListPage(listPage);
    buildSavePage(savePage);
    buildRestorePage(restorePage);
    // change() does not recount NumEna and NumDis, so they are counted again, marks included, each
    // time the Save profile tab (index 1) is entered.
    connect(pgStartup, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != 1) return;
        NumEna = startup::countInState(entries_, startup::StateEnabled);
        NumDis = startup::countInState(entries_, startup::StateDisabled);
        updateSaveButtons();
    });

    ExpForm = new TExpForm(this);
    // The timer is only started by startLid and stopped by Timer1Timer once the lid reaches an
    // end.
    pollTimer = new QTimer(this);
    pollTimer->setInterval(100);
    connect(pollTimer, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    // Shows the no-selection light until the list is read.
    setLight(0);
    pgStartup->setCurrentIndex(0);
    settings_ = startup::StartupSettings::load(startup::StartupSettings::defaultPath());
    LoadFormPlacement();
    // ListStartupItems loads the settings again itself and ends in lvProgsChange, which starts the
    // lid sliding shut from its open starting place.
    ListStartupItems();
    fillProfiles();
}

TfrmMain::~TfrmMain() {
    // Window placement is saved on destruction.
    SaveFormPlacement();
}

void TfrmMain::buildListPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lvProgs = new QTreeWidget(page);
    lvProgs->setObjectName("lvProgs");
    lvProgs->setRootIsDecorated(false);
    lvProgs->setUniformRowHeights(true);
    lvProgs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvProgs->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvProgs->setSelectionMode(QAbstractItemView::SingleSelection);
    lvProgs->setToolTip("List of all programs launched automatically at startup");
    lvProgs->setHeaderLabels({"Name", "Priority", "User", "When"});
    lvProgs->setIconSize(QSize(startupui::kRowImageWidth, 16));
    lvProgs->header()->setSectionsClickable(false);
    lvProgs->header()->setMinimumSectionSize(40);
    lvProgs->setColumnWidth(0, 250);
    for (int c = 1; c < 4; ++c)
        lvProgs->setColumnWidth(c, 100);
    lvProgs->setContextMenuPolicy(Qt::CustomContextMenu);
    // The selection stays visible when the list loses the focus.
    QPalette pal = lvProgs->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    lvProgs->setPalette(pal);
    layout->addWidget(lvProgs);
    connect(lvProgs, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::lvProgsChange);
    // Double-click opens Detail like the action; acExplainExecute returns at once when no row is
    // selected.
    connect(lvProgs, &QTreeWidget::itemDoubleClicked, this, [this] { acExplainExecute(); });

    pmProgs = new QMenu(this);
    pmProgs->setObjectName("pmProgs");
    pmProgs->addAction(acPack);
    pmProgs->addAction(acDisable);
    pmProgs->addAction(acEnable);
    pmProgs->addSeparator();
    pmProgs->addAction(acExplain);
    pmProgs->addSeparator();
    pmProgs->addAction(acAdd);
    pmProgs->addAction(acEdit);
    pmProgs->addAction(acUndoEdit);
    pmProgs->addSeparator();
    mnuRestoreRemoved = pmProgs->addMenu("Restore re&moved item");
    mnuRestoreRemoved->setObjectName("mnuRestoreRemoved");
    // The submenu is rebuilt each time the context menu opens, so it lists the removed records as
    // they are at that moment.
    connect(pmProgs, &QMenu::aboutToShow, this, &TfrmMain::fillRestoreMenu);
    connect(lvProgs, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu acts on the row under the mouse.
        if (QTreeWidgetItem* item = lvProgs->itemAt(pos)) lvProgs->setCurrentItem(item);
        lvProgs->setFocus();
        pmProgs->popup(lvProgs->viewport()->mapToGlobal(pos));
    });

    auto* pnlStartup = new QWidget(page);
    pnlStartup->setObjectName("pnlStartup");
    pnlStartup->setFixedHeight(60);
    layout->addWidget(pnlStartup);
    auto* row = new QHBoxLayout(pnlStartup);
    row->setContentsMargins(6, 2, 6, 2);

    auto* light = new QWidget(pnlStartup);
    light->setFixedSize(19, 55);
    imgLite = new QLabel(light);
    imgLite->setObjectName("imgLite");
    imgLite->setGeometry(0, 0, 19, 55);
    // The three transparent lamp labels lie over the light image 17 px apart (y 1, 18, 35, each 18
    // high), so their edges overlap by one pixel.
    const char* lamps[] = {"lblRed", "lblYel", "lblGrn"};
    const char* hints[] = {"Double-click the red light to pack the selected item for removal",
                           "Double-click the yellow light to disable the selected item",
                           "Double-click the green light to enable the selected item."};
    QLabel** lampLabels[] = {&lblRed, &lblYel, &lblGrn};
    for (int i = 0; i < 3; ++i) {
        QLabel* lamp = new QLabel(light);
        lamp->setObjectName(lamps[i]);
        lamp->setToolTip(hints[i]);
        lamp->setGeometry(0, 1 + i * 17, 19, 18);
        lamp->setAttribute(Qt::WA_TranslucentBackground);
        // The filter sends the lamps' double-clicks to eventFilter.
        lamp->installEventFilter(this);
        *lampLabels[i] = lamp;
    }
    row->addWidget(light);

    auto* radios = new QVBoxLayout;
    radios->setSpacing(0);
    auto* group = new QButtonGroup(this);
    QRadioButton** radioButtons[] = {&rbRemove, &rbDisable, &rbEnable};
    QAction* radioActions[] = {acPack, acDisable, acEnable};
    const char* radioNames[] = {"rbRemove", "rbDisable", "rbEnable"};
    // Each radio triggers its action when clicked and follows that action's enabled state;
    // showRadio then sets the checks from the entry.
    for (int i = 0; i < 3; ++i) {
        auto* rb = new QRadioButton(radioActions[i]->text(), pnlStartup);
        rb->setObjectName(radioNames[i]);
        rb->setToolTip(radioActions[i]->toolTip());
        group->addButton(rb);
        radios->addWidget(rb);
        connect(rb, &QRadioButton::clicked, radioActions[i], &QAction::trigger);
        connect(radioActions[i], &QAction::changed, rb,
                [rb, action = radioActions[i]] { rb->setEnabled(action->isEnabled()); });
        *radioButtons[i] = rb;
    }
    row->addLayout(radios);

    auto* lidArea = new QWidget(pnlStartup);
    lidArea->setObjectName("pnlLidArea");
    lidArea->setFixedSize(84, 56);
    pnlHid = new QFrame(lidArea);
    pnlHid->setObjectName("pnlHid");
    pnlHid->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The Delete frame sits at (4, 15), 28 by 26, so its right edge is at x 32, the line lidOpen
    // and Timer1Timer measure against.
    pnlHid->setGeometry(4, 15, 28, 26);
    btnDelete = new QPushButton(pnlHid);
    btnDelete->setObjectName("btnDelete");
    btnDelete->setGeometry(2, 2, 24, 22);
    btnDelete->setIcon(startupui::stateImage(5));
    btnDelete->setToolTip("Mark selected item for permanent deletion - use carefully");
    btnDelete->setEnabled(false);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmMain::btnDeleteExecute);
    pnlLid = new QFrame(lidArea);
    pnlLid->setObjectName("pnlLid");
    pnlLid->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlLid->setLineWidth(1);
    pnlLid->setAutoFillBackground(true);
    pnlLid->setToolTip("The Delete button will be revealed when a packed and tested item is selected");
    // The lid starts open to the right, at x 55 (4 + 28 + 23) and y 17; raise keeps it above the
    // Delete frame so that it covers the button when it slides back.
    pnlLid->setGeometry(pnlHid->x() + pnlHid->width() + 23, pnlHid->y() + 2, 28, 26);
    pnlLid->raise();
    row->addWidget(lidArea);

    btnExplain = new QPushButton(acExplain->text(), pnlStartup);
    btnExplain->setObjectName("btnExplain");
    connect(btnExplain, &QPushButton::clicked, acExplain, &QAction::trigger);
    // The Detail button follows the action's enabled state, which lvProgsChange sets.
    connect(acExplain, &QAction::changed, btnExplain,
            [this] { btnExplain->setEnabled(acExplain->isEnabled()); });
    row->addWidget(btnExplain);
    btnAdd = new QPushButton("Add...", pnlStartup);
    btnAdd->setObjectName("btnAdd");
    btnAdd->setToolTip(acAdd->toolTip());
    connect(btnAdd, &QPushButton::clicked, acAdd, &QAction::trigger);
    row->addWidget(btnAdd);
    row->addStretch(1);
    btnApply = new QPushButton("Apply", pnlStartup);
    btnApply->setObjectName("btnApply");
    connect(btnApply, &QPushButton::clicked, acApply, &QAction::trigger);
    btnReset = new QPushButton("Refresh", pnlStartup);
    btnReset->setObjectName("btnReset");
    btnReset->setToolTip(acReset->toolTip());
    connect(btnReset, &QPushButton::clicked, acReset, &QAction::trigger);
    btnHelp = new QPushButton("Help", pnlStartup);
    btnHelp->setObjectName("btnHelp");
    connect(btnHelp, &QPushButton::clicked, this, &TfrmMain::btnHelpClick);
    for (QPushButton* b : {btnApply, btnReset, btnHelp})
        row->addWidget(b);
}

// A double-click on a lamp triggers the matching action; the event is still passed on to the base
// class.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == lblRed) acPack->trigger();
        if (watched == lblYel) acDisable->trigger();
        if (watched == lblGrn) acEnable->trigger();
    }
    return ui::ToolPage::eventFilter(watched, event);
}

// A current item can exist without being selected, so both are required; the index check returns
// nullptr for a row whose index lies beyond entries_.
startup::StartupEntry* TfrmMain::selectedEntry() {
    QTreeWidgetItem* item = lvProgs->currentItem();
    if (!item || !item->isSelected()) return nullptr;
    std::size_t index = item->data(0, Qt::UserRole).toULongLong();
    return index < entries_.size() ? &entries_[index] : nullptr;
}

// Marks are lost unless keepPending is true; Apply, Reset and the constructor list without it,
// while restore, add, edit and undo-edit keep them.
void TfrmMain::ListStartupItems(bool keepPending) {
    // The selection is kept by entry, not by row: rows move when places change.
    std::string keptKey;
    // The key is taken before entries_ is replaced, while the rows still point at the old list.
    if (auto* e = selectedEntry()) keptKey = startup::entryKey(*e);
    std::vector<startup::StartupEntry> before;
    // Copies of entries with a pending mark, whose state is given back to the matching entries
    // read again.
    if (keepPending)
        for (const auto& e : entries_)
            if (e.pending()) before.push_back(e);
    settings_ = startup::StartupSettings::load(startup::StartupSettings::defaultPath());
    std::vector<std::string> warnings;
    // From here until fillRows the row indexes point into the old list, so selectedEntry must not
    // be used between these steps.
    entries_ = startup::listStartupItems(settings_, {}, &warnings);
    // A change marked on another row stays marked when the list is read again for one entry.
    for (const auto& old : before)
        for (auto& e : entries_)
            if (e.type == old.type && e.caption == old.caption && e.path == old.path &&
                e.command == old.command && e.loadedState == old.loadedState)
                e.state = old.state;
    // Listing warnings go only to the debug log; they are not shown to the user.
    for (const auto& w : warnings)
        platform::debugLog("Startup Manager listing", w);
    NumEna = startup::countInState(entries_, startup::StateEnabled);
    NumDis = startup::countInState(entries_, startup::StateDisabled);
    fillRows();
    // The kept selection is found by key; an empty key skips the search, and a key that is no
    // longer listed leaves no row selected.
    for (int row = 0; row < lvProgs->topLevelItemCount() && !keptKey.empty(); ++row) {
        QTreeWidgetItem* item = lvProgs->topLevelItem(row);
        if (startup::entryKey(entries_[item->data(0, Qt::UserRole).toULongLong()]) == keptKey) {
            lvProgs->setCurrentItem(item);
            break;
        }
    }
    for (int c : {0, 1, 2, 3})
        lvProgs->resizeColumnToContents(c);
    // Priority: the wider of its entries and its header.
    int header = lvProgs->header()->fontMetrics().horizontalAdvance("Priority") + 24;
    // Example: if "Priority" measures 52 px, the column is at least 76 px wide even when its
    // entries are narrower.
    lvProgs->setColumnWidth(1, std::max(lvProgs->columnWidth(1), header));
    // Focus is taken only when visible, so a hidden page does not take it.
    if (isVisible()) lvProgs->setFocus();
    // Called directly because fillRows ran with signals blocked, and when no row is kept no
    // selection signal arrives to reset the actions, radios and light.
    lvProgsChange();
    updateApply();
}

void TfrmMain::fillRows() {
    // Blocks the selection signal while the rows are cleared and rebuilt, so lvProgsChange never
    // sees rows whose indexes point nowhere.
    QSignalBlocker block(lvProgs);
    lvProgs->clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const startup::StartupEntry& e = entries_[i];
        const startup::TypeInfo& info = startup::typeInfo(e.type);
        auto* item =
            new QTreeWidgetItem({bytesText(startup::shownCaption(e)), info.priority, info.user, info.when});
        // Row i holds index i; every lookup from a row into entries_ goes through this value.
        item->setData(0, Qt::UserRole, qulonglong(i));
        // The tooltip is the comment, the command, then the not-started text and the duplicate and
        // read-only notes, each line only when it applies.
        QString tip;
        if (!e.comment.empty()) tip += bytesText(e.comment) + "\n";
        tip += bytesText(e.command);
        if (!e.notStarted.empty()) tip += "\n" + bytesText(e.notStarted);
        if (e.duplicate)
            tip += "\n(the same name is listed above; Apply merges it only when the command is the same)";
        if (e.readOnly) tip += "\n(cannot be changed here)";
        item->setToolTip(0, plainToolTip(tip));
        lvProgs->addTopLevelItem(item);
        refreshRow(int(i));
    }
}

// Rows outside the list are skipped; the icon combines the shown state, the duplicate flag and the
// entry's own icon.
void TfrmMain::refreshRow(int row) {
    QTreeWidgetItem* item = lvProgs->topLevelItem(row);
    if (!item) return;
    const startup::StartupEntry& e = entries_[item->data(0, Qt::UserRole).toULongLong()];
    item->setIcon(0, startupui::rowImage(startup::shownState(e), e.duplicate, e.icon));
}

void TfrmMain::updateApply() {
    // Apply is enabled only while at least one entry has a pending mark.
    bool pending = std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e.pending(); });
    acApply->setEnabled(pending);
}

void TfrmMain::setLight(int state) {
    imgLite->setPixmap(startupui::trafficLight(startupui::lightFor(state)));
}

void TfrmMain::showRadio(int state) {
    QButtonGroup* group = rbEnable->group();
    // An exclusive group cannot have all of its buttons unchecked, so exclusivity is off while
    // checking; state 0 leaves all three clear, and state 4 checks only rbRemove.
    group->setExclusive(false);
    rbEnable->setChecked(state == 1);
    rbDisable->setChecked(state == 2);
    rbRemove->setChecked(state >= 3);
    group->setExclusive(true);
}

void TfrmMain::lvProgsChange() {
    startup::StartupEntry* e = selectedEntry();
    bool changeable = e && startup::isChangeable(*e);
    for (QAction* a : {acPack, acDisable, acEnable})
        a->setEnabled(changeable);
    // The other two actions stay as changeable set them.
    if (e && startup::isUnit(e->type)) acPack->setEnabled(false); // a unit is masked, never packed
    acExplain->setEnabled(e != nullptr);
    acEdit->setEnabled(e && startup::isEditable(*e));
    acUndoEdit->setEnabled(e && startup::isEdited(*e));
    // Delete is offered only for a changeable entry in the tested state; the && stops e from being
    // used when it is null.
    btnDelete->setEnabled(changeable && e->state == startup::StateTested);
    // No selection gives 0; a changeable or read-only entry shows its state; any other entry shows
    // as enabled (1).
    int state = !e ? 0 : changeable || e->readOnly ? startup::shownState(*e) : 1;
    showRadio(state);
    setLight(state);
    // Each selection change turns the lid toward open or closed and restarts the timer.
    startLid(btnDelete->isEnabled());
}

// The command marks the entry and returns false when nothing changed; then nothing is redrawn.
// Only the current row's icon is refreshed, and the counts are left to the Save tab.
void TfrmMain::change(bool (*command)(startup::StartupEntry&)) {
    startup::StartupEntry* e = selectedEntry();
    if (!e || !command(*e)) return;
    refreshRow(lvProgs->indexOfTopLevelItem(lvProgs->currentItem()));
    lvProgsChange();
    updateApply();
    lvProgs->setFocus();
}

void TfrmMain::acPackExecute() {
    change(&startup::packEntry);
}
void TfrmMain::acDisableExecute() {
    change(&startup::disableEntry);
}
void TfrmMain::acEnableExecute() {
    change(&startup::enableEntry);
}
void TfrmMain::btnDeleteExecute() {
    change(&startup::markForRemoval);
}

void TfrmMain::acExplainExecute() {
    startup::StartupEntry* e = selectedEntry();
    if (!e) return;
    // The Detail form is placed at the row's top-left corner in screen coordinates and is given
    // the row's height.
    QRect rect = lvProgs->visualItemRect(lvProgs->currentItem());
    ExpForm->SetItem(*e, lvProgs->viewport()->mapToGlobal(rect.topLeft()), rect.height());
    ExpForm->show();
    ExpForm->setFocus();
}

void TfrmMain::acResetExecute() {
    // Reading the list again without keepPending drops every mark.
    ListStartupItems();
    acApply->setEnabled(false);
}

void TfrmMain::btnHelpClick() {
    ui::showHelp(50);
}

void TfrmMain::acApplyExecute() {
    // The list is read again only when applyPending went ahead; a No at the removal question
    // leaves the marks in place.
    if (applyPending(true)) ListStartupItems();
}

bool TfrmMain::applyPending(bool warnings, startup::ApplyReport* out) {
    // Entries marked for permanent removal need a confirmation; any answer but Yes returns false
    // before anything is written.
    int r = startup::countMarkedForRemoval(entries_);
    if (r > 0) {
        QApplication::beep();
        if (host().dialogs().ask(this, "Startup Manager Warning",
                                 boxText(startup::permanentRemovalWarning(r)), ui::Yes | ui::No,
                                 ui::Icon::Warning) != ui::Yes)
            return false;
    }
    // Settings are read again from disk so the apply works from the current file.
    settings_ = startup::StartupSettings::load(startup::StartupSettings::defaultPath());
    startup::ApplyReport report;
    {
        // Each change is written to disk before the next; the window keeps painting meanwhile.
        ui::BusyJob job(host(), "Applying changes...");
        // The callback runs once per entry and lets events run between writes; the job's cancel
        // flag goes to applyChanges, and the braces end the job before any result dialog opens.
        report = ui::runJob(job, ui::JobMode::Inline, [&] {
            return startup::applyChanges(
                entries_, settings_, [&job](const startup::StartupEntry&) { job.letEventsRun(); },
                &job.cancelFlag());
        });
    }
    reportResults(report, !warnings);
    // The notice about newly packed items appears only when warnings is true; reportResults is
    // given !warnings but shows failures either way.
    if (warnings && report.newlyPacked > 0) {
        QApplication::beep();
        host().dialogs().inform(this, kCaption, boxText(startup::packedInformation(report.newlyPacked)));
    }
    // The report is moved out only when the caller asked for it.
    if (out) *out = std::move(report);
    return true;
}

// Failures are always shown, with warnings or without.
void TfrmMain::reportResults(const startup::ApplyReport& report, bool) {
    // Nothing is shown when every change succeeded.
    if (report.failures() == 0) return;
    QString text = "These changes could not be made:\n";
    for (const auto& r : report.results)
        if (!r.ok) text += "\n" + fromStd(r.caption) + ": " + fromStd(r.message);
    // Every result, successful or not, goes to the debug log.
    for (const auto& r : report.results)
        platform::debugLog("Startup Manager apply", r.caption + ": " + r.message);
    host().dialogs().inform(this, kCaption, text, ui::Icon::Warning);
}

void TfrmMain::fillRestoreMenu() {
    mnuRestoreRemoved->clear();
    auto records = startup::removedRecords();
    // Records are listed in reverse, so the last one stored comes first.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        QString section = fromStd(it->section);
        // A single & would become a mnemonic, so it is doubled to show literally.
        QString caption = bytesText(it->caption).replace("&", "&&");
        QAction* a = mnuRestoreRemoved->addAction(caption + "  (" + fromStd(it->date) + ")");
        a->setToolTip(plainToolTip(bytesText(it->command)));
        // Each action captures its own section string by value, so it restores its own record even
        // after the menu is rebuilt.
        connect(a, &QAction::triggered, this, [this, section] { restoreRemovedItem(section); });
    }
    mnuRestoreRemoved->setEnabled(!records.empty());
}

void TfrmMain::restoreRemovedItem(const QString& section) {
    // A failure is reported, but the list is read again either way, keeping the marks.
    if (platform::Status restored = startup::restoreRemovedRecord(section.toStdString()); !restored)
        host().dialogs().inform(this, kCaption, bytesText(restored.failure().message), ui::Icon::Error);
    ListStartupItems(true);
}

TEntryDialog* TfrmMain::entryDialog() const {
    // The QPointer turns null once the dialog is destroyed, and the finished handlers also clear
    // it, so one Add or Edit dialog is open at a time.
    return entryDialog_.data();
}

void TfrmMain::listAndSelect(const std::string& path) {
    ListStartupItems(true);
    // Selects the first row read from path; with no match, the selection ListStartupItems kept
    // stays.
    for (int row = 0; row < lvProgs->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = lvProgs->topLevelItem(row);
        if (entries_[item->data(0, Qt::UserRole).toULongLong()].path == path) {
            lvProgs->setCurrentItem(item);
            break;
        }
    }
}

void TfrmMain::acAddExecute() {
    if (entryDialog()) return;
    auto* dialog = new TEntryDialog(TEntryDialog::Mode::Add, this);
    entryDialog_ = dialog;
    connect(dialog, &QDialog::finished, this, [this] { entryDialog_ = nullptr; });
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        auto exec = dialog->execValue();
        startup::NewEntry entry{dialog->name(), exec.value_or(""), dialog->comment(), dialog->icon()};
        // An empty exec value means an unclosed quote; a failure is made in its place and addEntry
        // is not called. On success, added holds the path of the file written.
        auto added = exec ? startup::addEntry(entry)
                          : platform::Failure({}, "The command line has a quote that is not closed.");
        if (!added) {
            host().dialogs().inform(this, kCaption, bytesText(added.failure().message), ui::Icon::Error);
            return;
        }
        // The list is read again with marks kept and the new entry selected.
        listAndSelect(*added);
    });
    // open() shows the dialog and returns at once; its result arrives through the accepted signal.
    dialog->open();
}

void TfrmMain::acEditExecute() {
    startup::StartupEntry* e = selectedEntry();
    if (!e || !startup::isEditable(*e) || entryDialog()) return;
    auto* dialog = new TEntryDialog(TEntryDialog::Mode::Edit, this);
    entryDialog_ = dialog;
    connect(dialog, &QDialog::finished, this, [this] { entryDialog_ = nullptr; });
    dialog->setTexts(bytesText(startup::shownCaption(*e)), bytesText(e->command), bytesText(e->comment));
    // The handler gets a copy because e points into entries_, which ListStartupItems replaces
    // before or after the dialog is accepted.
    startup::StartupEntry edited = *e;
    connect(dialog, &QDialog::accepted, this, [this, dialog, edited] {
        platform::Status changed =
            startup::editEntry(edited, dialog->name(), dialog->execValue().value_or(""), dialog->comment());
        if (!changed) {
            host().dialogs().inform(this, kCaption, bytesText(changed.failure().message), ui::Icon::Error);
            return;
        }
        // A system entry's edit is a new user file; a user entry keeps its file.
        listAndSelect(edited.systemCopy && edited.path == edited.systemPath
                          ? platform::utf8Of(startup::userFolder(startup::StateEnabled) /
                                             platform::pathFromUtf8(edited.name))
                          : edited.path);
    });
    dialog->open();
}

void TfrmMain::acUndoEditExecute() {
    startup::StartupEntry* e = selectedEntry();
    if (!e) return;
    // revertEdit works on a copy; the list read afterwards shows the result.
    startup::StartupEntry edited = *e;
    if (platform::Status reverted = startup::revertEdit(edited); !reverted) {
        host().dialogs().inform(this, kCaption, bytesText(reverted.failure().message), ui::Icon::Error);
        return;
    }
    ListStartupItems(true);
}

bool TfrmMain::lidOpen() const {
    // True once the lid's left edge passes the Delete frame's right edge, e.g. x 36 > 32.
    return pnlLid->x() > pnlHid->x() + pnlHid->width();
}
bool TfrmMain::lidMoving() const {
    return pollTimer->isActive();
}

// Calling this while the lid is moving only changes its direction; the next tick goes the new way.
void TfrmMain::startLid(bool opening) {
    Opening = opening;
    pollTimer->start();
}

void TfrmMain::playSound(const char* name) {
    // Sounds play only while the page is visible, and only when the resource file is found.
    if (!isVisible()) return;
    QString path = ui::resourceFile(QString("sounds/") + name);
    if (!path.isEmpty()) platform::desktop().playSound(path.toStdString());
}

// Each tick takes one step. Opening from shut (x 4, y 15, bevel 0): bevel to 1, bevel to 2 with a
// sound, lift 1 px to y 14, then slide 4 px per tick until x passes 32 (8 slides to 36), then stop
// with a sound, 11 ticks in all. Closing reverses this: slide left to x 4, drop back to the
// frame's y, bevel 2 to 1, then 1 to 0 with a sound, then stop.
void TfrmMain::Timer1Timer() {
    QRect hid = pnlHid->geometry();
    QPoint lid = pnlLid->pos();
    bool inner = pnlLid->lineWidth() >= 1;
    bool outer = pnlLid->lineWidth() >= 2;
    if (Opening) {
        if (!inner) {
            pnlLid->setLineWidth(1);
        } else if (!outer) {
            pnlLid->setLineWidth(2);
            playSound("lid-move.wav");
        } else if (lid.y() == hid.y()) {
            pnlLid->move(lid.x(), lid.y() - 1);
        } else {
            pnlLid->move(lid.x() + kLidStep, lid.y());
            if (pnlLid->x() > hid.x() + hid.width()) {
                pollTimer->stop();
                playSound("lid-stop.wav");
            }
        }
        return;
    }
    if (lid.x() > hid.x()) {
        bool wasClear = lid.x() >= hid.x() + hid.width();
        // Clamped at the frame's x; the move sound plays once, on the tick the lid crosses back
        // over the frame's right edge, e.g. 32 to 28.
        pnlLid->move(std::max(hid.x(), lid.x() - kLidStep), lid.y());
        if (wasClear && pnlLid->x() < hid.x() + hid.width()) playSound("lid-move.wav");
    } else if (lid.y() != hid.y()) {
        // This also sets a lid that started lower at y 17 back to the frame's y.
        pnlLid->move(lid.x(), hid.y());
    } else if (outer) {
        pnlLid->setLineWidth(1);
    } else {
        // Stops without a sound when the lid was already fully shut.
        if (inner) {
            pnlLid->setLineWidth(0);
            playSound("lid-stop.wav");
        }
        pollTimer->stop();
    }
}
