// The Select, Manage and context menus, and the selection walks.
#include "duplicates/archive_entries.h"
#include "duplicates/ui/clone_model.h"
#include "duplicates/ui/duplicates_page.h"
#include "duplicates/ui/navigator.h"
#include "duplicates/ui/view_helpers.h"
#include "platform/desktop.h"
#include "platform/file_info.h"
#include "platform/locale_format.h"
#include "shell/helpers.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

namespace {

// Shown when the Select or Manage menu is opened while a result filter is applied; the Select
// items' own filter checks pass their own wording to refuseUnderFilter instead.
const char* kFilterRefusal = "Not available with filters active, disable filters to continue";
// Kept in one constant because popClonesPopup rewrites the clone item's caption each time the menu
// opens, adding " (not supported here)" or going back to the plain text.
const char* kCloneCaption = "Replace with copy-on-write clones";

// Gives the caption for a panel's toggle item from its current state. For example, (true,
// "Toolbar") gives "Hide Toolbar" and (false, "Toolbar") gives "Show Toolbar".
QString panelCaption(bool visible, const QString& what) {
    return (visible ? "Hide " : "Show ") + what;
}

} // namespace

// Builds the Select, full-list, grouped-view and Manage menus once. It dereferences lvClones,
// groupedList, btnSelect, btnManage, pgClones and navigator_, so those must already exist. The
// popup handlers find several items by objectName, so those names must match the strings they
// test.
void DuplicatesPage::buildMenus() {
    QWidget* owner = host().window();
    // Select.
    popSelect = new QMenu(owner);
    popSelect->setObjectName("popSelect");
    popSelect->addAction("Clear selections", this, [this] { ClearSelectionsClick(); });
    // When the full list is not shown, this walks the grouped view's rows. Otherwise the full list
    // is walked, but only when no filter is applied.
    popSelect->addAction("Select one duplicate in each group", this, [this] {
        if (!fullListShown()) {
            // Clearing first also blanks the status text, warning, info bar and marked totals. The
            // rule given to groupedWalk ignores the current checks.
            ClearSelectionsClick();
            groupedWalk([](auto rows, const auto&) { return duplicates::SelectOneInEachGroup(rows); });
        } else if (!refuseUnderFilter(
                       "Not available with filters active. Please disable filters to contiue")) {
            selectOneInEachGroup();
        }
    });
    // Same split as the item above, in the other order: the full-list branch returns early and the
    // grouped walk follows.
    popSelect->addAction("Select All duplicates in each group", this, [this] {
        if (fullListShown()) {
            if (!refuseUnderFilter("Not available with filters active. Please diable filters to continue"))
                selectAllInEachGroup();
            return;
        }
        ClearSelectionsClick();
        groupedWalk([](auto rows, const auto&) { return duplicates::SelectAllButOneInEachGroup(rows); });
    });
    // Left empty here; popSelectPopup refills it with the current type entries each time the
    // Select menu opens.
    selectTypeMenu = popSelect->addMenu("Select all duplicates of type ");
    selectTypeMenu->setObjectName("selectTypeMenu");
    QMenu* keepMenu = popSelect->addMenu("Mark all but one in each group");
    keepMenu->setObjectName("keepRulesMenu");
    for (const auto& rule : duplicates::keepRules())
        keepMenu->addAction(rule.caption, this, [this, r = rule.rule] { markAllButKept(r); });
    btnSelect->setMenu(popSelect);
    connect(popSelect, &QMenu::aboutToShow, this, [this] {
        // When popSelectPopup refuses, the close is queued so that it runs after aboutToShow
        // returns and the menu has opened, rather than inside the signal.
        if (!popSelectPopup()) QMetaObject::invokeMethod(popSelect, &QMenu::close, Qt::QueuedConnection);
    });

    // Adds the three panel toggles whose captions the popup handlers rewrite by objectName. With
    // withNavigator false, the navigator item still exists but is hidden.
    auto toggles = [this](QMenu* m, bool withNavigator) {
        m->addAction("Hide Filters panel", this, [this] {
             toggleFiltersPanel();
         })->setObjectName("filtersItem");
        QAction* nav = m->addAction("Hide Duplicates Navigator", this, [this] { toggleNavigator(); });
        nav->setObjectName("navigatorItem");
        nav->setVisible(withNavigator);
        m->addAction("Hide Toolbar", this, [this] { toggleToolbar(); })->setObjectName("toolbarItem");
    };
    // Adds a checkable item bound to fRemoveOrphans. The same flag backs three menus, so each menu
    // re-reads the field on aboutToShow; a toggle made in one menu does not reach the others'
    // items otherwise.
    auto orphans = [this](QMenu* m) {
        QAction* a = m->addAction("Automatically remove group orphans");
        a->setObjectName("orphansItem");
        a->setCheckable(true);
        a->setChecked(fRemoveOrphans);
        connect(a, &QAction::toggled, this, [this](bool on) { fRemoveOrphans = on; });
        connect(m, &QMenu::aboutToShow, a, [this, a] { a->setChecked(fRemoveOrphans); });
    };
    // pathOf gives the native bytes of the file to act on, empty for none.
    auto openItems = [this](QMenu* m, const QString& locationCaption, auto pathOf) {
        // pathOf is called when the item is triggered, not when it is built, so the target follows
        // the current marks or current row. An empty path makes the item do nothing.
        m->addAction("Open (external)", this, [this, pathOf] {
            std::string p = pathOf();
            if (p.empty()) return;
            ui::BusyJob job(host(), "Working on it...");
            platform::desktop().openPath(p);
        });
        m->addAction(locationCaption, this, [this, pathOf] {
            std::string p = pathOf();
            if (p.empty()) return;
            ui::BusyJob job(host(), "Working on it...");
            platform::desktop().revealInFileManager(p);
        });
        m->addAction("Properties", this, [this, pathOf] {
            std::string p = pathOf();
            if (p.empty()) return;
            // When the file's details cannot be read, the dialog shows only the path, without the
            // size and modification time.
            auto d = platform::fileDetails(p);
            QString text = duplicates::view::shownPath(p);
            if (d)
                text += "\n" +
                        QString::fromStdString(ConvertToDisplaySize(static_cast<std::int64_t>(d->size))) +
                        "\n" + QString::fromStdString(platform::formatDateTime(d->lastWrite));
            host().dialogs().inform(host().window(), "Properties", text);
        });
    };

    // Full list.
    popClones = new QMenu(owner);
    popClones->setObjectName("popClones");
    // The target is the first marked row in shown order, not the row under the cursor. The index
    // into marks() is also the index into shownRows().
    openItems(popClones, "Open file location in Windows Explorer...", [this] {
        duplicates::Marks m = marks();
        for (std::size_t i = 0; i < m.size(); ++i)
            if (m[i]) return shownRows()[i].FileName;
        return std::string();
    });
    // Made visible only when the current row is an archive's entry (see popClonesPopup).
    openInZipManager = popClones->addAction("Open in Zip file Manager", this, [this] { openArchiveOfRow(); });
    openInZipManager->setObjectName("openInZipManager");
    popClones->addSeparator();
    toggles(popClones, true);
    popClones->addSeparator();
    popClones->addAction("Invert selection", this, [this] { invertSelection(); });
    popClones->addAction("Deselect all", this, [this] { deselectAll(); });
    popClones->addAction("Jump to previous marked file", this, [this] { jumpToPreviousMarked(); });
    popClones->addAction("Jump to next marked file", this, [this] { jumpToNextMarked(); });
    popClones->addAction("Select one duplicate in each group", this, [this] { selectOneInEachGroup(); });
    popClones->addAction("Select all duplicates in each group", this, [this] { selectAllInEachGroup(); });
    selectOfTypeAction = popClones->addAction("Select all duplicates of type: ", this, [this] {
        if (!filtered()) selectAllOfType(AType, false);
    });
    QMenu* byDate = popClones->addMenu("Select duplicates by modification date");
    byDate->addAction("Earliest duplicate");
    byDate->addAction("Latest duplicate");
    byDate->menuAction()->setVisible(false);
    popClones->addSeparator();
    // Disposal commands: their handlers come with the disposal tool.
    disposalItems.push_back(
        commandItem(popClones, "Move selected files Rescue Center", ListCommand::RescueMarked));
    // Together with the three grouped-view items added below, these make up disposalItems. The
    // link and clone items are not in that list; popClonesPopup enables them itself.
    disposalItems.push_back(
        commandItem(popClones, "Delete selected files to Recycle Bin", ListCommand::RecycleMarked));
    disposalItems.push_back(commandItem(popClones, "Zip and delete files...", ListCommand::ZipMarked));
    commandItem(popClones, "Replace with hard links", ListCommand::LinkMarked)->setObjectName("linkItem");
    commandItem(popClones, kCloneCaption, ListCommand::CloneMarked)->setObjectName("cloneItem");
    orphans(popClones);
    commandItem(popClones, "Open Rescue Center...", ListCommand::OpenRescueCenter);
    popClones->addSeparator();
    popClones->addAction("Find Files...", this, [this] { host().showPage(ui::PageId::FindFiles); });
    // popClonesPopup first refreshes the items from the current row and marks. The position is in
    // the viewport's coordinates, so it is mapped from the viewport.
    connect(lvClones, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        popClonesPopup();
        popClones->popup(lvClones->viewport()->mapToGlobal(p));
    });
    connect(lvClones, &QAbstractItemView::doubleClicked, this, [this] {
        // A double-click triggers the menu's first action, "Open (external)". That opens the first
        // marked file, and only when some file is marked and counted.
        if (!marks().empty() && fItemsCount > 0) popClones->actions().first()->trigger();
    });

    // Grouped view (also the navigator's entry tree).
    popListView = new QMenu(owner);
    popListView->setObjectName("popListView");
    // Only a child row of a group gives a path. A group row, a footer (which has no path) and a
    // reference row (which is not checkable) all give an empty string, so the items do nothing.
    openItems(popListView, "Open file location in Windows Explorer", [this] {
        QModelIndex i = groupedList->currentIndex();
        if (!i.isValid() || !i.parent().isValid()) return std::string();
        QStandardItem* g = groups->itemFromIndex(i.parent());
        QStandardItem* c = g->child(i.row(), 0);
        return c && c->isCheckable() ? c->data(GroupedPathRole).toByteArray().toStdString() : std::string();
    });
    QAction* audio = popListView->addAction("Audio file properties");
    audio->setVisible(false);
    audio->setEnabled(false);
    popListView->addSeparator();
    toggles(popListView, false);
    popListView->addSeparator();
    popListView->addAction("Invert selection", this, [this] { groupedInvert(); });
    popListView->addAction("Deselect all", this, [this] { groupedDeselectAll(); })
        ->setObjectName("lvDeselect");
    popListView->addAction("Collapse all groups", this, [this] { setGroupsExpanded(false); });
    popListView->addAction("Expand all groups", this, [this] { setGroupsExpanded(true); });
    popListView->addSeparator();
    multipleGroupsAction = popListView->addAction("Allow multiple groups in lists");
    multipleGroupsAction->setObjectName("Addgroups1");
    multipleGroupsAction->setCheckable(true);
    popListView->addSeparator();
    // Tagged "lvDisposal" so that popListViewPopup can enable them by the number of checked rows.
    // They are also added to disposalItems.
    for (auto [caption, command] :
         {std::pair{"Move selected files to Rescue vault", ListCommand::RescueChecked},
          {"Delete selected files to Recycle Bin", ListCommand::RecycleChecked},
          {"Zip and delete to Recycle Bin", ListCommand::ZipChecked}}) {
        QAction* a = commandItem(popListView, caption, command);
        a->setObjectName("lvDisposal");
        disposalItems.push_back(a);
    }
    popListView->addAction("Clear all (no files are deleted)", this, [this] { clearGroupedView(); });
    popListView
        ->addAction("Remove selected files from list (no files are deleted)", this,
                    [this] { removeCheckedGroupedRows(); })
        ->setObjectName("RemoveFiles1");
    popListView
        ->addAction("Remove selected groups from list (no files are deleted)", this,
                    [this] { removeCurrentGroup(); })
        ->setObjectName("RemoveGP1");
    orphans(popListView);
    commandItem(popListView, "Open Rescue Center...", ListCommand::OpenRescueCenter);
    // The caption and enabled state are refreshed on aboutToShow, because this menu opens from
    // both the grouped view and the navigator.
    connect(popListView, &QMenu::aboutToShow, this, [this] { popListViewPopup(); });
    groupedList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(groupedList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popListView->popup(groupedList->viewport()->mapToGlobal(p)); });
    // The navigator's entry tree shares this menu. Its items still act on groupedList's current
    // index and checks.
    connect(navigator_, &TNavigator_f::entryMenuRequested, this,
            [this](const QPoint& globalPos) { popListView->popup(globalPos); });

    // Manage.
    popManage = new QMenu(owner);
    popManage->setObjectName("popManage");
    popManage->addAction("&List all duplicate files", this, [this] { jvdupNodesClick(); });
    popManage->addAction("Search for duplicates", this, [this] { btnSearchClick(); });
    popManage->addAction("Clear &All", this, [this] { clearAllClick(); });
    popManage->addSeparator();
    commandItem(popManage, "Move selected duplicates to Rescue Center", ListCommand::ManageRescue);
    commandItem(popManage, "&Delete selected duplicates to Recycle Bin", ListCommand::ManageRecycle);
    commandItem(popManage, "Zip and delete selected duplicates to Recycle Bin",
                ListCommand::ManageZipRecycle);
    commandItem(popManage, "Zip and delete selected duplicates permanently", ListCommand::ManageZipPermanent);
    commandItem(popManage, "Delete selected files permanently", ListCommand::ManagePermanent);
    popManage->addSeparator();
    orphans(popManage);
    btnManage->setMenu(popManage);
    // Clicking the button itself only informs when a filter is applied; opening the menu is
    // handled by aboutToShow below.
    connect(btnManage, &QToolButton::clicked, this, [this] {
        if (filtered())
            host().dialogs().inform(host().window(), "Information", "Not available with filters active.");
    });
    connect(popManage, &QMenu::aboutToShow, this, [this] {
        if (filtered()) {
            host().dialogs().inform(host().window(), "Information", kFilterRefusal);
            QMetaObject::invokeMethod(popManage, &QMenu::close, Qt::QueuedConnection);
            return;
        }
        // Indexes follow the order of addition, and actions() includes separators. Index 0 is
        // "List all duplicate files", and index 3 onward covers the first separator, the five
        // commands, the second separator and the orphans toggle.
        QList<QAction*> items = popManage->actions();
        items[0]->setEnabled(pgClones->currentIndex() == 0);
        // The full list counts marked files through fItemsCount; any other view counts the grouped
        // view's checked rows.
        bool anyMark = fullListShown() ? fItemsCount > 0 : checkedGroupedRows() > 0;
        for (int i = 3; i < items.size(); ++i)
            items[i]->setEnabled(anyMark);
        // This loop runs after the one above, so it overrides it. The two "permanently" items need
        // the full list shown with a selection in lvClones, even when anyMark is true.
        bool fullMarked = fullListShown() && lvClones->selectionModel()->hasSelection();
        for (QAction* a : items)
            if (a->text().endsWith("permanently")) a->setEnabled(fullMarked);
    });
}

// The handler is looked up only when the item is triggered, so handlers can be set after the menus
// are built.
QAction* DuplicatesPage::commandItem(QMenu* menu, const QString& caption, ListCommand command) {
    return menu->addAction(caption, this, [this, command] { runCommand(command); });
}

void DuplicatesPage::setCommandHandler(ListCommand command, std::function<void()> handler) {
    commandHandlers_[command] = std::move(handler);
}

// A command with no handler, or with an empty one, does nothing.
void DuplicatesPage::runCommand(ListCommand command) {
    auto handler = commandHandlers_.find(command);
    if (handler != commandHandlers_.end() && handler->second) handler->second();
}

// Returns false, after a message, when a filter is applied; the caller then closes the menu.
// Otherwise it rebuilds the type submenu from typeEntries().
bool DuplicatesPage::popSelectPopup() {
    if (filtered()) {
        host().dialogs().inform(host().window(), "Information", kFilterRefusal);
        return false;
    }
    // Keep rules and type selection act only on the full list, so on the grouped view they stay
    // visible but disabled.
    popSelect->findChild<QMenu*>("keepRulesMenu")->setEnabled(fullListShown());
    selectTypeMenu->clear();
    QStringList types = typeEntries();
    selectTypeMenu->menuAction()->setVisible(!types.isEmpty());
    selectTypeMenu->setEnabled(fullListShown());
    for (int i = 0; i < types.size(); ++i) {
        QAction* a = selectTypeMenu->addAction(types[i]);
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, a] {
            // The handler reads the item's caption back through typeFromCaption rather than using
            // the stored index.
            selectAllOfType(QString::fromStdString(duplicates::typeFromCaption(a->text().toStdString())),
                            true);
        });
    }
    return true;
}

// Reads lvClones' current row, bounds-checked against shownRows(). It returns the archive part
// only for a row flagged InArchive whose path splits into archive and entry; otherwise it returns
// nullopt.
std::optional<std::string> DuplicatesPage::archiveOfCurrentRow() const {
    const QModelIndex at = lvClones->currentIndex();
    const auto& rows = shownRows();
    if (!at.isValid() || at.row() >= int(rows.size()) || !rows[std::size_t(at.row())].InArchive)
        return std::nullopt;
    auto parts = duplicates::splitArchiveRowPath(rows[std::size_t(at.row())].FileName);
    if (!parts) return std::nullopt;
    return parts->archive;
}

void DuplicatesPage::openArchiveOfRow() {
    auto archive = archiveOfCurrentRow();
    if (!archive) return;
    // The Zip file Manager page may be absent, and then only a message is shown. The page is
    // brought up before it is asked to open the archive.
    ui::ToolPage* zipPage = host().page(ui::PageId::ZipManager);
    if (!zipPage) {
        host().dialogs().inform(host().window(), "Information", "The Zip file Manager is not available.");
        return;
    }
    host().showPage(ui::PageId::ZipManager);
    zipPage->openItem(QString::fromStdString(*archive));
}

// The first marked row's FileType becomes AType, which the "Select all duplicates of type" item
// later uses. For example, with marks [false, true, true], row 1's type is taken.
void DuplicatesPage::popClonesPopup() {
    openInZipManager->setVisible(archiveOfCurrentRow().has_value());
    duplicates::Marks m = marks();
    auto first = std::find(m.begin(), m.end(), true);
    selectOfTypeAction->setVisible(first != m.end());
    if (first != m.end()) {
        AType = QString::fromStdString(shownRows()[first - m.begin()].FileType);
        selectOfTypeAction->setText("Select all duplicates of type: " + AType);
    }
    for (QAction* a : popClones->actions()) {
        if (a->objectName() == "filtersItem")
            a->setText(panelCaption(host().sidePanelVisible(), "Filters Panel"));
        if (a->objectName() == "navigatorItem")
            a->setText(panelCaption(navigatorShown(), "Duplicates Navigator"));
        if (a->objectName() == "toolbarItem") a->setText(panelCaption(pnlClonesTop->isVisible(), "Toolbar"));
        // Hard links need at least one mark and no filter.
        if (a->objectName() == "linkItem") a->setEnabled(!filtered() && first != m.end());
        if (a->objectName() == "cloneItem") {
            // Offered only where the marked files' file systems make clones.
            bool possible = first != m.end() && clonesOffered && clonesOffered();
            a->setEnabled(!filtered() && possible);
            a->setText(possible || first == m.end() ? QString(kCloneCaption)
                                                    : QString(kCloneCaption) + " (not supported here)");
        }
    }
}

void DuplicatesPage::popListViewPopup() {
    bool grouped = pgClones->currentIndex() == 0;
    QList<QAction*> items = popListView->actions();
    // Every item except the last ("Open Rescue Center...") is enabled only when the grouped view
    // (index 0) is shown.
    for (int i = 0; i + 1 < items.size(); ++i)
        items[i]->setEnabled(grouped);
    int checked = checkedGroupedRows();
    for (QAction* a : items) {
        const QString n = a->objectName();
        if (n == "filtersItem") a->setText(panelCaption(host().sidePanelVisible(), "Filters Panel"));
        if (n == "navigatorItem") a->setText(panelCaption(navigatorShown(), "Duplicates Navigator"));
        if (n == "toolbarItem") a->setText(panelCaption(pnlClonesTop->isVisible(), "Toolbar"));
        // On the grouped view, deselecting, disposal and removing files need at least one checked
        // row.
        if (grouped && (n == "lvDeselect" || n == "lvDisposal" || n == "RemoveFiles1"))
            a->setEnabled(checked > 0);
    }
    QModelIndex cur = groupedList->currentIndex();
    // Only when the current index is a child row do the remove items name the count and the group.
    // For example, 3 checked rows give the text "Remove the selected\"3 files\" from the list (no
    // files are deleted)".
    if (grouped && cur.isValid() && cur.parent().isValid()) {
        for (QAction* a : items) {
            if (a->objectName() == "RemoveFiles1") {
                a->setText(QString("Remove the selected\"%1%2\" from the list (no files are deleted)")
                               .arg(checked)
                               .arg(checked < 2 ? " file" : " files"));
                a->setEnabled(checked > 0);
            }
            if (a->objectName() == "RemoveGP1") {
                a->setEnabled(true);
                a->setText("Remove group \"" + groups->itemFromIndex(cur.parent())->text() +
                           "\" from the list (no files are deleted)");
            }
        }
    }
}

// --- Walks of the full list

void DuplicatesPage::finishWalk(const duplicates::Marks& m, bool resetTotals) {
    // Totals are zeroed only for walks that build new marks. Invert and deselect keep them.
    if (resetTotals) {
        fItemsCount = 0;
        fItemsSize = 0;
    }
    setMarks(m);
    int n = int(std::count(m.begin(), m.end(), true));
    // Status pane 2 shows how many rows the new marks hold. For example, marks [true, false, true]
    // give "2 duplicates selected".
    host().setStatusText(2, QString::number(n) + " duplicates selected");
}

namespace {
// The busy window and hourglass around a walk.
struct WalkBusy {
    // Members are built in declaration order, so the wait cursor comes before the busy window, and
    // they are destroyed in the reverse order when the walk ends.
    explicit WalkBusy(ui::ShellServices& host) : job(host, "Working on it...") {}
    ui::WaitCursor wait;
    ui::BusyJob job;
};
} // namespace

void DuplicatesPage::selectOneInEachGroup() {
    WalkBusy busy(host());
    finishWalk(duplicates::SelectOneInEachGroup(shownRows()), true);
}

void DuplicatesPage::selectAllInEachGroup() {
    WalkBusy busy(host());
    finishWalk(duplicates::SelectAllButOneInEachGroup(shownRows()), true);
}

void DuplicatesPage::selectAllOfType(const QString& type, bool fromSubMenu) {
    // Only the Select menu's type submenu (fromSubMenu) checks the filter, resets the totals and
    // scrolls. The context menu's item keeps the totals.
    if (fromSubMenu && filtered()) return;
    WalkBusy busy(host());
    duplicates::Marks m = duplicates::SelectAllOfType(shownRows(), type.toStdString());
    finishWalk(m, fromSubMenu);
    if (fromSubMenu) {
        auto last = std::find(m.rbegin(), m.rend(), true);
        // Converts the reverse iterator to a row index. For example, with 5 marks and the last
        // true at row 3, last is one step from rbegin, so 5 - 1 - 1 gives 3.
        if (last != m.rend()) lvClones->scrollTo(clones->index(int(m.rend() - last - 1), 0));
    }
}

void DuplicatesPage::markAllButKept(duplicates::KeepRule rule) {
    // Keep rules act only on the unfiltered full list.
    if (!fullListShown() || filtered()) return;
    duplicates::KeepFacts facts;
    if (rule == duplicates::KeepRule::InFolder) {
        auto folder =
            host().dialogs().chooseFolder(host().window(), "Keep the copy in this folder", QString());
        // Cancelling the folder dialog, or choosing nothing, leaves the marks unchanged.
        if (!folder || folder->isEmpty()) return;
        facts.folder = duplicates::view::nativePath(*folder);
    }
    // The time the scan saw (what the list shows); a loaded list has none, so the file is asked.
    facts.lastWrite = [this](const duplicates::TCloneRecord& r) -> std::optional<platform::FileTime> {
        // A path missing from scannedItems (always the case for a loaded list) falls back to the
        // file itself. A file that cannot be read gives nullopt to the rule.
        if (auto it = scannedItems.find(r.FileName); it != scannedItems.end()) return it->second.lastWrite;
        auto details = platform::fileDetails(r.FileName);
        if (!details) return std::nullopt;
        return details->lastWrite;
    };
    WalkBusy busy(host());
    finishWalk(duplicates::MarkAllButKept(shownRows(), rule, facts), true);
}

void DuplicatesPage::invertSelection() {
    // Inverts the current marks of the shown rows and keeps the running totals.
    finishWalk(duplicates::InvertSelection(shownRows(), marks()), false);
}

void DuplicatesPage::deselectAll() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    finishWalk(duplicates::Marks(shownRows().size(), false), false);
    QApplication::restoreOverrideCursor();
}

void DuplicatesPage::jumpToPreviousMarked() {
    // The jump functions return nothing when no row is marked, so nothing scrolls.
    if (auto row = duplicates::JumpToPreviousMarked(marks())) lvClones->scrollTo(clones->index(int(*row), 0));
}

void DuplicatesPage::jumpToNextMarked() {
    if (auto row = duplicates::JumpToNextMarked(marks())) lvClones->scrollTo(clones->index(int(*row), 0));
}

// Clears whichever view is shown, then always blanks the warning, info bar and marked totals. The
// override cursor is set and restored around all of it.
void DuplicatesPage::ClearSelectionsClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    host().setStatusText(2, {});
    if (pgClones->currentIndex() == 0)
        groupedDeselectAll();
    else if (fullListShown()) {
        // settingMarks_ is raised only while the view's selection is cleared, before the model's
        // marks are emptied.
        settingMarks_ = true;
        lvClones->clearSelection();
        settingMarks_ = false;
        clones->setMarks({});
    }
    host().setWarningVisible(false);
    host().setInfoText({});
    fItemsCount = 0;
    fItemsSize = 0;
    QApplication::restoreOverrideCursor();
}

// --- Grouped view commands

void DuplicatesPage::groupedInvert() {
    // Inverts the grouped view's checks; reference rows are passed to the rule but stay unchanged.
    groupedWalk([](auto rows, const auto& marks) { return duplicates::InvertSelection(rows, marks); });
}

// Gathers every group's child rows except footers, which carry no path. Each row becomes a record
// holding only its group's index (the top-level row number) and whether it is a reference (not
// checkable). The rule's marks are read by position, so it must return one mark per gathered row.
// Only checkable items take the result.
void DuplicatesPage::groupedWalk(
    const std::function<duplicates::Marks(std::span<const duplicates::TCloneRecord>,
                                          const duplicates::Marks&)>& rule) {
    std::vector<duplicates::TCloneRecord> rows;
    std::vector<QStandardItem*> items;
    duplicates::Marks current;
    for (int r = 0; r < groups->rowCount(); ++r) {
        QStandardItem* g = groups->item(r, 0);
        for (int c = 0; c < g->rowCount(); ++c) {
            QStandardItem* it = g->child(c, 0);
            if (!it->data(GroupedPathRole).isValid()) continue; // the footer
            duplicates::TCloneRecord row;
            row.GroupIndex = r;
            row.Reference = !it->isCheckable();
            rows.push_back(std::move(row));
            items.push_back(it);
            current.push_back(it->checkState() == Qt::Checked);
        }
    }
    duplicates::Marks marks = rule(rows, current);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i]->isCheckable()) items[i]->setCheckState(marks[i] ? Qt::Checked : Qt::Unchecked);
}

void DuplicatesPage::groupedDeselectAll() {
    for (int r = 0; r < groups->rowCount(); ++r) {
        QStandardItem* g = groups->item(r, 0);
        for (int c = 0; c < g->rowCount(); ++c)
            if (QStandardItem* it = g->child(c, 0); it->isCheckable()) it->setCheckState(Qt::Unchecked);
    }
}

void DuplicatesPage::setGroupsExpanded(bool expanded) {
    // Painting is paused so that expanding or collapsing every group repaints once.
    groupedList->setUpdatesEnabled(false);
    if (expanded)
        groupedList->expandAll();
    else
        groupedList->collapseAll();
    groupedList->setUpdatesEnabled(true);
}

// --- Panels

void DuplicatesPage::toggleNavigator() {
    const bool show = !navigatorShown();
    // A navigator hidden while floating comes back docked.
    if (show && pnlDockLeft->isFloating()) pnlDockLeft->setFloating(false); // shown again docked
    pnlDockLeft->setVisible(show);
}

bool DuplicatesPage::navigatorShown() const {
    // isHidden reports only an explicit hide, so the answer stays right while the page itself is
    // off screen.
    return !pnlDockLeft->isHidden();
}

void DuplicatesPage::toggleFiltersPanel() {
    // The side panel's visibility is held by the host, not by the page.
    host().showSidePanel(ui::SidePanel::Filters, !host().sidePanelVisible());
}

void DuplicatesPage::toggleToolbar() {
    // Flips the top toolbar; the context menus read this state again when they next open.
    pnlClonesTop->setVisible(!pnlClonesTop->isVisible());
}
