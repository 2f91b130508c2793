#pragma once
// What a tool page may ask of the main window, and all it may ask: the info
// bar, the status panels, the side panel, the busy window (through BusyJob),
// the settings storage, the dialog service, the closing steps and page
// switching. The main window (TMain_f) implements it; tests may too. A page
// never reaches the main window's widgets in any other way.
#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace settings {
class IniStorage;
}
namespace shell {
class BusyLocks;
class ClosingSteps;
struct MainWindowSettings;
} // namespace shell

namespace ui {

class BusyJob;
class DialogService;
class ToolPage;

// The pages of the main window. The number is the Tag of the action that opens
// the page and its index among the hidden tabs: keep the order.
enum class PageId { About = 0, Shredder, ZipManager, Options, Duplicates, Junkfiles, StartUP, FindFiles };
inline constexpr int kPageCount = 8;

// The pages of the side panel below the category buttons.
enum class SidePanel {
    Filters,   // pgFilters: a page fills it with its filter controls
    ZipPlaces, // pgZipPlaces: the archive lists
};

// How lists colour their rows, as chosen on the Options page.
struct ListLook {
    QColor color1;      // cbColor1: first group colour
    QColor color2;      // cbColor2: second group colour
    int highlight = 0;  // rgHighlight's item index
    int placeGroup = 0; // rgPlaceGroup's item index
};

// The choices of the Options page, read as values whenever a tool needs them.
class Options {
public:
    virtual ~Options() = default;
    virtual ListLook listLook() const = 0;
    virtual bool saveDuplicates() const = 0;     // cbSaveDuplicates
    virtual bool loadListsAtStart() const = 0;   // cbLoadLists
    virtual bool researchAllFolders() const = 0; // cbResearch
    virtual bool keepBackupDays() const = 0;     // cbDays: old backups expire at closing
    virtual int backupLifeDays() const = 0;      // spBackUpLife
    virtual int maxDiskMb() const = 0;           // spMaxDisk: the Rescue folder's limit
    virtual bool deleteBackup() const = 0;       // cbDeleteBackup: after a complete restore
    // The checked entries of the deep-scan type list (jvDeepScanCB), in list order.
    virtual QStringList deepScanTypes() const = 0;
    // The checked entries of the preview type list (jvExtPreview), such as ".PDF".
    virtual QStringList previewTypes() const = 0;
};

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // --- Pages
    // Puts a page into its tab and lets the shell call it (entered, infoText,
    // canClose, state). Called by src/app before the settings are restored; the
    // shell does not own the page's lifetime beyond Qt parenting to its tab.
    virtual void registerPage(PageId id, ToolPage* page) = 0;
    virtual ToolPage* page(PageId id) const = 0;
    // As clicking the page's category button.
    virtual void showPage(PageId id) = 0;
    virtual PageId currentPage() const = 0;
    // The main window, as the parent of dialogs and message boxes.
    virtual QWidget* window() = 0;

    // --- Info bar
    virtual void setInfoText(const QString& text) = 0; // tbInfoText
    virtual QString infoText() const = 0;
    virtual void setInfoBarVisible(bool visible) = 0; // tbInfo
    // The warning picture and its text beside the info text (pnlImage, lblWarning).
    virtual void setWarningVisible(bool visible) = 0;
    virtual bool warningVisible() const = 0;

    // --- Status bar: panels 0 to 2
    virtual void setStatusText(int panel, const QString& text) = 0;
    virtual QString statusText(int panel) const = 0;

    // --- Side panel (pnlHidden)
    // The page of the side panel a tool fills with its own controls.
    virtual QWidget* sidePanelPage(SidePanel which) = 0;
    // Shows that page of the side panel, or hides the side panel.
    virtual void showSidePanel(SidePanel which, bool visible) = 0;
    virtual bool sidePanelVisible() const = 0;
    virtual bool splitViewOpen() const = 0;

    // --- Options chosen on the Options page
    virtual const Options& options() const = 0;
    // Shorthands for options().
    ListLook listLook() const { return options().listLook(); }
    bool loadListsAtStart() const { return options().loadListsAtStart(); }
    QStringList deepScanTypes() const { return options().deepScanTypes(); }

    // --- Busy window (use BusyJob, not these)
    // Nested jobs share one busy window: it shows with the first and closes with the last.
    virtual void beginBusy(BusyJob& job, const QString& text) = 0;
    virtual void setBusyText(const QString& text) = 0;
    virtual void endBusy(BusyJob& job) = 0;
    virtual bool busy() const = 0;
    // Controls the busy window locks; pages add theirs once (ui::lockWhileBusy).
    virtual shell::BusyLocks& busyLocks() = 0;

    // --- Settings, dialogs, closing
    virtual settings::IniStorage& settingsStorage() = 0;
    virtual shell::MainWindowSettings& storedSettings() = 0;
    virtual DialogService& dialogs() = 0;
    virtual shell::ClosingSteps& closingSteps() = 0;
    // The archive list the Zip Manager shows (written back when the window closes).
    virtual QString activeArchiveList() const = 0;
    virtual void setActiveArchiveList(const QString& name) = 0;
};

} // namespace ui
