#pragma once
// The junk cleaner window: the categories docked at the left (or floating), the toolbar,
// the result tree (or the summary tiles), the running-browsers panel at the
// right and the totals at the bottom. It owns the scan's result and runs the
// scan, the deep scan and the clean on the UI thread through a BusyJob.
#include "junk/browsers.h"
#include "junk/records.h"

#include <QWidget>

#include <array>

class QAction;
class QCheckBox;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QPushButton;
class JunkTreeModel;
class TfrmDock;

namespace ui {
class BusyJob;
class ClickLabel;
class ShellServices;
} // namespace ui
namespace junk {
struct JunkStep;
}

class TVirtual_f : public QWidget {
    Q_OBJECT
public:
    TVirtual_f(ui::ShellServices& host, TfrmDock* categories, QWidget* parent = nullptr);
    ~TVirtual_f() override;

    // --- State
    const junk::JunkResult& scanResult() const { return result; }
    JunkTreeModel* model() const { return model_; }
    TfrmDock* categories() const { return categories_; }

    // --- Handlers
    void btnSearchClick();
    void btnAnalyze2Click();
    void DeepScanEntiredrive1Click();
    void btnCancelClick();
    void btnCancel2Click();
    void btnDeleteClick();
    void btnToggleClick(bool down);
    void btnExploreClick();
    void btnViewClick(bool down);
    void HideToolbar1Click();
    void vtJunkFilesHeaderClick(int column);
    // Brings the panel's list in line with the browsers running now (a closed one
    // leaves it); true when one was added.
    bool FindRunningBrowsers(const std::vector<junk::RunningBrowser>& running);
    void btnCheckAllClick();
    void btnCloseClick();
    void closeCheckedApplications(); // Button1Click
    void ClearResults();
    void ResetSummaryTiles();
    // Stops the running scan or clean, if any, at its next check.
    void cancelJob();

private:
    junk::JunkResult result; // FIDLIST, GrandSz, GrandCnt and the tile counters
    QMainWindow* dockSite;
    QDockWidget* pnlDockLeft;
    QSplitter* splitter;
    QWidget* pnlTop;
    QToolButton* toolbarAnalyze;
    QMenu* AnalyzeMenu;
    QAction* deepScanAction;
    QToolButton* btnDelete;
    QToolButton* toolbarCancel;
    QToolButton* btnToggle;
    QToolButton* btnExplore;
    QToolButton* btnView;
    ui::ClickLabel* lblUnfold;
    ui::ClickLabel* lblFold;
    QToolButton* hideToolbarButton;
    QStackedWidget* listOrTiles;
    QTreeView* vtJunkFiles;
    QWidget* lvSummary;
    std::array<QLabel*, junk::kTileCount> tiles{};
    QProgressBar* scanProgress;
    QWidget* pnlBrowsers;
    QTreeWidget* browserList;
    QPushButton* btnCheckAll;
    QPushButton* btnClose;
    QPushButton* closeAppsButton; // Button1: "Close checked applications"
    QCheckBox* cbDontShow;
    QPushButton* btnSearch;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QLabel* lblTotalSize;
    QLabel* lblTotalFiles;
    QMenu* listMenu;
    QAction* hideCategoriesAction;
    QAction* hideToolbarAction;
    QAction* foldAllAction;
    QAction* unfoldAllAction;
    QAction* checkAllAction;
    QAction* uncheckAllAction;
    QAction* OpenLocation;
    QAction* RepairSelected;
    QAction* ShowHints;

    void buildToolbar();
    void buildCentre(QWidget* centre);
    void buildSummary();
    void buildBrowsersPanel();
    void buildMenu();
    void updateTiles();
    void showTotals();
    void clearTotals();
    void setColumnsVisible(bool visible);
    void setScanning(bool scanning);
    void finishScan(bool deep, bool cancelled);
    // Runs the steps as the window's job; false when it was cancelled.
    bool runSteps(const std::vector<junk::JunkStep>& steps);
    void focusChanged();

    ui::ShellServices& host_;
    TfrmDock* categories_;
    JunkTreeModel* model_;
    std::vector<junk::RunningBrowser> listed_; // entries of browserList
    ui::BusyJob* job_ = nullptr; // the scan or clean running now: its flag is the one Cancel sets
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
