#pragma once
// The Duplicates page of the main window: the scan (Analyze, Cancel, the busy
// window and the status bar), the full list lvClones with its marks and totals,
// the grouped view groupedList, the Select, Manage and context menus, the filter
// page of the side panel, the navigator docked at the left, and the saved lists.
// It owns the duplicate result list and the navigator list.
#include "duplicates/records.h"
#include "duplicates/scan.h"
#include "duplicates/scan_settings.h"
#include "duplicates/selection.h"
#include "shell/ui/tool_page.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class CloneListModel;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QDockWidget;
class QMainWindow;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QTreeView;
class QWidget;
class TData_f;
class TNavigator_f;
namespace ui {
class BusyJob;
}

class DuplicatesPage : public ui::ToolPage {
    Q_OBJECT
public:
    DuplicatesPage(ui::ShellServices& host, TData_f* data, TNavigator_f* navigator);

    // --- ToolPage
    void entered() override;
    QString infoText() const override;
    std::optional<ui::SidePanel> sidePanel() const override;
    void optionsChanged() override;

    // A grouped view row's path as the system's bytes (QByteArray).
    static constexpr int GroupedPathRole = Qt::UserRole + 4;

    // --- State
    duplicates::DuplicateScanSettings scanSettings;
    std::vector<duplicates::TCloneRecord> FIDListB;
    std::vector<duplicates::TNodeRecord> FIDListN;
    bool fRemoveOrphans = true; // "Automatically remove group orphans"
    // Empty folders left by removals, as the system's bytes; kept sorted, no duplicates.
    std::vector<std::string> FoldersList;

    // --- Commands
    void btnSearchClick(); // Analyze
    // The page with the scan dialog open on this one folder (a folder named on
    // the program's command line); a message when it is no folder.
    void openOnFolder(const QString& folder);
    void ExecuteSearchForDuplicates();
    void scanDialogFinished(int result);
    void btnDupScanCancelClick();
    void jvdupNodesClick();
    void vVNodesNodeClick(int row);
    void ShowNameGroups(const std::string& name); // name as the system's bytes
    void btnSaveClonesClick();
    void btnOpenClick();
    void SaveCloneLists();
    void OpenSavedCloneList(bool quietWhenNone = false); // quiet: no message when no list was saved
    void lblOpenLastClick(bool automatic = false);
    void btnApplyClick();
    void btnClearFilterClick();
    void ClearSelectionsClick();
    void selectOneInEachGroup();
    void selectAllInEachGroup();
    void selectAllOfType(const QString& type, bool fromSubMenu);
    // "Mark all but ...": keeps the copy the rule picks in each group (the full list only).
    void markAllButKept(duplicates::KeepRule rule);
    void invertSelection();
    void deselectAll();
    void jumpToPreviousMarked();
    void jumpToNextMarked();
    void groupedInvert();
    void groupedDeselectAll();
    // Checks the grouped view's rows as rule marks them (each group of the view
    // numbered in order; a reference row is one that cannot be checked).
    void groupedWalk(const std::function<duplicates::Marks(std::span<const duplicates::TCloneRecord>,
                                                           const duplicates::Marks&)>& rule);
    void setGroupsExpanded(bool expanded);
    void toggleNavigator();
    bool navigatorShown() const;
    // Gives the docked navigator its width: 295, the user's, or what it had while floating.
    void fitDockedNavigator();
    void toggleFiltersPanel();
    void toggleToolbar();

    // --- What the page shows
    bool filtered() const;
    const std::vector<duplicates::TCloneRecord>& shownRows() const;
    duplicates::Marks marks() const;
    void setMarks(const duplicates::Marks& marks);
    bool fullListShown() const;
    // The info bar's words after a scan that found nothing: the limits it ran under.
    static QString nothingFoundText(const duplicates::DuplicateScanSettings& settings);
    int checkedGroupedRows() const;
    QStringList typeEntries() const;
    // Rewrites the grouped view's footers from its rows.
    void placeGroupTexts();
    // Shows a result list (also what is left of one after a disposal).
    void showResultLists(std::vector<duplicates::TCloneRecord> clones,
                         std::vector<duplicates::TNodeRecord> nodes, const std::vector<std::string>& types);

    // --- What another tool (disposal) works with
    // The commands whose work another tool does: the page shows them and calls the handler it is given.
    enum class ListCommand {
        RescueMarked, // the full list's marked files
        RecycleMarked,
        ZipMarked,
        RescueChecked, // the grouped view's checked rows
        RecycleChecked,
        ZipChecked,
        ManageRescue, // the Manage menu, whichever view is shown
        ManageRecycle,
        ManageZipRecycle,
        ManageZipPermanent,
        ManagePermanent,
        OpenRescueCenter,
        EmptyFolders,
        LinkMarked,  // the full list's marked files replaced by hard links
        CloneMarked, // ... by copy-on-write clones
    };
    void setCommandHandler(ListCommand command, std::function<void()> handler);
    // The grouped view's checked rows, as the system's bytes.
    std::vector<std::string> checkedGroupedPaths() const;
    // After files went: their rows leave the grouped view (and groups left with one row,
    // when orphans go), which is shown again with its totals.
    void dropGroupedRows(const std::vector<std::string>& gone);

private:
    friend class PageScanObserver;
    // Tests find these by their objectName (the design's names).
    // --- Page parts
    // The navigator's dock site: the page's lists are its centre, the navigator docks at its
    // left or floats above the main window.
    QMainWindow* dockSite;
    QDockWidget* pnlDockLeft;
    QWidget* pnlDuplicates;
    QWidget* pnlClonesTop;
    QStackedWidget* pgClones; // 0 grouped view, 1 full list, 2 hidden list (disposal)
    QTreeView* groupedList;
    QStandardItemModel* groups;
    QTableView* lvClones;
    CloneListModel* clones;
    QToolButton* btnAnalyzeTop; // the toolbar's "Analyze"
    QToolButton* btnSelect;
    QToolButton* btnManage;
    QToolButton* btnEmptyFolders;
    QToolButton* btnRescue;
    QToolButton* btnSaveClones;
    QToolButton* btnOpen;
    QToolButton* btnAnalyze; // bottom toolbar
    QToolButton* btnDupScanCancel;
    QToolButton* btnHelp;
    QProgressBar* scanProgress;
    // --- Menus
    QMenu* popClones;
    QMenu* popSelect;
    QMenu* popManage;
    QMenu* popListView;
    QMenu* selectTypeMenu;
    QAction* multipleGroupsAction;
    QAction* selectOfTypeAction;         // "Select all duplicates of type: " + type
    QAction* openInZipManager;           // shown for a row that is an archive's entry
    std::vector<QAction*> disposalItems; // the six items a filter disables
    // --- Filter page
    QCheckBox* cbDateFilter;
    QDateTimeEdit* dtDateFrom;
    QDateTimeEdit* dtDateTo;
    QCheckBox* cbSizeFilter;
    QLineEdit* edMinSz;
    QLineEdit* edMaxSz;
    QCheckBox* cbTypeFilter;
    QComboBox* cbFilter;
    QPushButton* btnApply;
    QPushButton* btnClearFilter;
    QToolButton* closeFiltersButton;

    void buildPage();
    void buildMenus();
    void buildFilterPage();
    void connectHost();
    void markedChanged();
    void updateTotalsText();
    void updateWarning(bool show);
    void updateGroupWarnings();
    void clearResult();
    void setTypeEntries(const std::vector<std::string>& types);
    void applyLook();
    void finishWalk(const duplicates::Marks& marks, bool resetTotals);
    QAction* commandItem(QMenu* menu, const QString& caption, ListCommand command);
    void runCommand(ListCommand command);
    // The grouped view's list-only commands: no file is touched.
    void clearGroupedView();
    void removeCheckedGroupedRows();
    void removeCurrentGroup();
    void clearAllClick();
    void popClonesPopup();
    // The archive of the full list's current row when that row is an entry of one.
    std::optional<std::string> archiveOfCurrentRow() const;
    // Shows that archive on the Zip file Manager's page.
    void openArchiveOfRow();
    void popListViewPopup();
    bool popSelectPopup();
    bool refuseUnderFilter(const QString& text = {});
    std::int32_t iconFor(const std::string& path, bool nodes);
    QStandardItem* groupItemFor(std::int32_t groupIndex, const QString& name);

    TData_f* data_;
    TNavigator_f* navigator_;
    std::vector<QIcon> imClones, imNodes;
    std::map<QString, std::int32_t> cloneIconCache_, nodeIconCache_;
    QIcon warningIcon_;
    bool settingMarks_ = false;
    std::vector<duplicates::TCloneRecord> FFilterList;
    bool isOdd = false;
    QString AType;
    qint64 fItemsCount = 0; // marked files and their bytes, shown in the info bar
    qint64 fItemsSize = 0;
    bool ActiveFilters = false;      // a result filter is applied (filtered())
    ui::BusyJob* scanJob_ = nullptr; // the running scan, whose cancel flag Cancel sets
    bool reopenScanDialog_ = false;
    std::map<ListCommand, std::function<void()>> commandHandlers_;

public:
    // What the last scan recorded of the listed files, by exact path (empty for a
    // list loaded from a file): disposal acts on exactly these files.
    duplicates::ScannedItems scannedItems;
    // The "List of Empty Folders" window, opened by Analyze's question (set by its tool).
    std::function<void()> showEmptyFolders;
    // Whether the marked files lie where copy-on-write clones can be made (set by the disposal tool).
    std::function<bool()> clonesOffered;
};
