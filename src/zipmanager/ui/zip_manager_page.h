#pragma once
// The Zip file Manager page: the archive lists (tree tvCab and flat list lvCab,
// Places in the side panel), Analyze, and the contents grid of the current
// archive. Owns its zip component (the current archive) and the list shown; the
// list is written back at closing only when it loaded completely and changed.
#include "components/zip/zip_master.h"
#include "shell/ui/tool_page.h"
#include "zipmanager/active_list.h"
#include "zipmanager/browse_location.h"

class QHBoxLayout;
class QIcon;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace zipmanager::ui {

class BrowseView;
class PreviewPane;
class TAddForm;
class LocatePanel;
class TExtract_f;
class TRename_f;
class TSearch_f;
class TZipSearch_f;
class ZipContentsModel;

class ZipManagerPage : public ::ui::ToolPage {
    Q_OBJECT
public:
    static constexpr int PathRole = Qt::UserRole; // full path of an archive node, folder of a section

    explicit ZipManagerPage(::ui::ShellServices& host, QWidget* parent = nullptr);
    ~ZipManagerPage() override;

    std::optional<::ui::SidePanel> sidePanel() const override { return ::ui::SidePanel::ZipPlaces; }
    QString infoText() const override;
    void entered() override;
    void started() override;
    bool canClose() override;

    // Loads a list of the Archives folder into the tree and the flat list.
    bool OpenZipLists(const QString& fileName);
    // Runs a scan of folder as the Analyze dialog's Search does.
    void ScanForArchives(const QString& folder, bool allSubfolders);
    // Makes path the current archive and fills the grid; false with a message when it cannot be read.
    bool openArchive(const QString& path);
    bool openItem(const QString& path) override { return openArchive(path); }
    void btnAnalyzeClick();
    void btnExtractClick();
    void TestZipfile1Click();
    // The entry indexes of the grid's selected rows (the footer left out).
    std::vector<int> selectedEntries() const;
    TExtract_f* extractDialog();
    // Shows the grid row's entry in the preview pane (when "View" is down).
    void previewRow(int row);
    void placesOpen();
    void placesDelete();
    // The write-back of the closing step.
    void SaveActiveArchiveList();
    // Shows the entry in the preview pane (when "View" is down).
    void previewEntry(int entry);
    // "Flat" down shows the grid, up the browse view.
    void setFlatMode(bool flat);
    // Shows a location in the browse view; false with a message when it cannot be read.
    bool browseTo(const zipmanager::BrowseLocation& at);
    void browseActivated(const zipmanager::BrowseItem& item);
    void browseClicked(const zipmanager::BrowseItem& item);
    void browseBack();
    // "Open zip file (External)": the selected archive with the desktop's program for it.
    void Openzipfile1Click();
    // "Update section...": searches the selected section's folder again (not its subfolders).
    void UpdateArchiveSection();
    // "Export file list..." as text: the grid's rows in their order, into a chosen folder.
    void exportTextFile();
    // The text export's lines for the grid as shown.
    QString fileListText() const;

    const ActiveList& activeList() const { return active_; }
    zip::ZipMaster& zipArchive() { return zipArchive_; }
    ZipContentsModel* contentsModel() const { return contents_; }
    TSearch_f* searchDialog();
    // Search inside archives and the contents reports.
    void SeachZipClick();
    TZipSearch_f* zipSearchWindow();
    // The reports list the entries in the grid's order.
    void HTML1Click();
    void CommaseparatedvaluesCSV1Click();
    std::vector<int> gridOrder() const;
    void Find1Click(); // shows or hides the locate panel

    // Changing the current archive (archive_changes.cpp).
    void Addfiles1Click();
    void Deletefilesfromarchive1Click();
    void Renamemultiplefiles1Click();
    TAddForm* addForm();
    TRename_f* renameDialog();
    // Shows the current archive as it now is: the grid, its flat-list row and its record.
    void archiveChanged();
    // The info bar, the status panels and the commands follow the current archive (or its absence).
    void showCurrentArchive();

    // The archive tree's commands (archive_tree_menu.cpp); they act on the selected archive.
    QTreeWidgetItem* selectedListItem() const; // on the list page shown
    QString selectedArchive() const;           // its full path, "" for the root or a section
    void OpenZipLocation1Click();
    void Properties1Click();
    void TestSelected1Click();
    void RemoveFromList1Click();
    void RemoveAndDelete1Click();
    // "Open": an archive from anywhere becomes the current one, and may join the list.
    void btnOpenClick();
    void showTreeMenu(QTreeWidget* list, const QPoint& at);

private:
    QTreeWidget* tvCab;
    QTreeWidget* lvCab;
    QStackedWidget* pgZipFiles;
    QPushButton* btnAnalyze;
    QPushButton* btnFlatList;
    QPushButton* btnExtract;
    QPushButton* btnTest;
    QTableView* contentsGrid;
    QPushButton* btnView;
    QPushButton* btnOpen;
    QTabWidget* pgPreview; // one tab, holding the preview pane
    PreviewPane* pnlPreview;
    QPushButton* btnSearchArchives;
    QPushButton* btnExport;
    QPushButton* btnLocate;
    LocatePanel* pnlFind;
    BrowseView* zBrowse;
    QPushButton* btnFlat;
    QPushButton* btnHelp;

    QListWidget* places() const;
    // The archive lists of the Archives folder, in the side panel's Places page.
    void buildPlaces();
    void fillPlacesRow(const QString& fileName);
    void showWelcomeTree();
    void showActiveList();
    void archiveActivated(QTreeWidgetItem* item);
    void setRootText(const QString& text);
    QTreeWidgetItem* newRoot();
    static QIcon archiveIcon();
    void setupChangeCommands();
    void setupTreeMenu();
    // Takes path (exactly) out of the tree, the flat list and the list's records.
    void removeArchiveRows(const QString& path);
    // Adds path to the tree (under its folder's section), the flat list and the records.
    QTreeWidgetItem* addArchiveRows(const QString& path);
    void setupBrowse(QSplitter* contents, QHBoxLayout* bar);
    // The three "Export file list..." formats, for the button's menu and the grid's.
    void addExportItems(QMenu* exports);
    void previewFile(const zipmanager::BrowseItem& item);
    QString selectedArchivePath() const;

    zip::ZipMaster zipArchive_;
    ActiveList active_;
    ZipContentsModel* contents_;
    TSearch_f* search_ = nullptr;
    TExtract_f* extract_ = nullptr;
    TAddForm* add_ = nullptr;
    TRename_f* rename_ = nullptr;
    bool expandAuto_ = false;
    bool showHints_ = false;
    TZipSearch_f* zipSearch_ = nullptr;
    QListWidget* places_ = nullptr; // jvArchiveLists
};

} // namespace zipmanager::ui
