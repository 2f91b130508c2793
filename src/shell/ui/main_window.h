#pragma once
// The suite's main window: the computer-information panel, the info bar, the
// split view with the category buttons and the side panel, the eight tool
// pages behind hidden tabs, and the status bar. It owns the busy locks, the
// settings storage and the closing house-keeping. Tool pages plug in through
// ShellServices (registerPage), which it implements.
#include "components/settings/ini_storage.h"
#include "shell/busy_locks.h"
#include "shell/closing_steps.h"
#include "shell/stored_settings.h"
#include "shell/ui/shell_services.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class TWork_f;

namespace ui {
class ActivityIndicator;
class ClickLabel;
class ColorBox;
class FormStorage;
class OptionsPage;
class RadioGroup;
} // namespace ui

class TMain_f : public QMainWindow, public ui::ShellServices {
    Q_OBJECT
public:
    // Page index = the Tag of the action that opens it.
    enum Page {
        About = 0,
        Shredder,
        ZipManager,
        Options,
        Duplicates,
        Junkfiles,
        StartUP,
        FindFiles,
        PageCount
    };
    enum class CloseStyle { Compact, Collapse };
    static constexpr int kTimerTag = 5; // styleTimer's Tag: it opens the Junkfiles page

    explicit TMain_f(QWidget* parent = nullptr);
    ~TMain_f() override;

    // --- Split view
    CloseStyle closeStyle() const { return closeStyle_; }
    void setCloseStyle(CloseStyle style);
    void openSplitView();
    void closeSplitView();
    bool topPanelHidden() const;

    // Every page is registered: lets each open what it opens at start (src/app calls it).
    void startPages();

    // --- ShellServices (main_window_host.cpp)
    void registerPage(ui::PageId id, ui::ToolPage* page) override;
    ui::ToolPage* page(ui::PageId id) const override;
    void showPage(ui::PageId id) override;
    ui::PageId currentPage() const override;
    QWidget* window() override { return this; }
    void setInfoText(const QString& text) override;
    QString infoText() const override;
    void setInfoBarVisible(bool visible) override;
    void setWarningVisible(bool visible) override;
    bool warningVisible() const override;
    void setStatusText(int panel, const QString& text) override;
    QString statusText(int panel) const override;
    QWidget* sidePanelPage(ui::SidePanel which) override;
    void showSidePanel(ui::SidePanel which, bool visible) override;
    bool sidePanelVisible() const override;
    bool splitViewOpen() const override { return splitOpen_; }
    const ui::Options& options() const override;
    void beginBusy(ui::BusyJob& job, const QString& text) override;
    void setBusyText(const QString& text) override;
    void endBusy(ui::BusyJob& job) override;
    bool busy() const override;
    shell::BusyLocks& busyLocks() override { return busyLocks_; }
    settings::IniStorage& settingsStorage() override { return storage_; }
    shell::MainWindowSettings& storedSettings() override { return stored; }
    ui::DialogService& dialogs() override;
    shell::ClosingSteps& closingSteps() override { return closingSteps_; }
    QString activeArchiveList() const override { return ActiveFile; }
    void setActiveArchiveList(const QString& name) override { ActiveFile = name; }

    // The busy window the host shows for BusyJob (created by src/app).
    void setBusyWindow(TWork_f* window) { busyWindow_ = window; }
    // The busy window shows (the activity indicator turns, the status panels clear) or hides.
    void busyWindowShown(bool shown);
    TWork_f* busyWindow() const { return busyWindow_; }
    // The text of the main window's page title for a sender's Tag.
    static QString titleForTag(int tag);
    // The action that opens the page of that Tag (its category button's action).
    QAction* pageAction(int tag) const;

protected:
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;
    void closeEvent(QCloseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- Handlers
    void actCleanerExecute(int tag);
    void actSettingsExecute();
    void pgMainChange();
    void Image1Click();
    void PopupCompactClick();
    void PopupCollapseClick();
    void PopupCollapseExpandClick();
    void cbxVCLStylesChange();
    void Timer1Timer();
    // The closing house-keeping: the pages' canClose, then the closing steps.
    bool FormCloseQuery();
    void RestoreDefaultCursor();

    // --- Controls (tests find them by object name)
    QWidget* pnlTop;
    ui::ActivityIndicator* iACtive;
    QLabel* lblTitle;
    ui::ClickLabel* splitViewImage;
    QFrame* tbInfo;
    QLabel* tbInfoText;
    QLabel* lblWarning;
    QFrame* svMain;
    QWidget* btnCategories;
    std::array<QToolButton*, PageCount> categoryButtons{}; // by page index
    QStackedWidget* pnlHidden;                             // JvPageList1
    QWidget* pgFilters;
    QWidget* pgZipPlaces;
    ui::ClickLabel* webAddressLink;
    QTabWidget* pgMain;
    ui::ClickLabel* lblWebLink; // About page
    std::array<QLabel*, 3> statusPanels{};

    // --- Actions and menu
    std::array<QAction*, PageCount> pageActions{}; // actCleaner ... actFindFiles, by Tag
    QAction* compactAction;
    QAction* collapseOnlyAction;
    QAction* collapseExpandAction;
    std::array<QAction*, 6> popupPageItems{}; // enabled only while the split view is closed
    QTimer* styleTimer;

    QLabel* lblOperatingSystem;
    QLabel* lblCpu;
    QLabel* lblComputerName;
    QWidget* pnlInfo;
    QLabel* pnlImage;
    std::array<QWidget*, PageCount> tabSheets{}; // by page index
    QMenu* contextMenu;
    QAction* searchForFilesAction;
    QAction* aboutAction;
    ui::OptionsPage* optionsPage_;

    // --- State
    bool fApplyTheme = false;
    QString ActiveFile; // the active archive list
    // The stored properties. Controls of this window are copied in at saving;
    // properties of controls other tools own pass through unchanged (storedSettings()).
    shell::MainWindowSettings stored;

    // Building, by area (main_window_layout.cpp).
    void buildTopPanel();
    void buildInfoBar();
    void buildSplitView();
    void buildPages();
    void buildAboutPage(QWidget* page);
    void buildStatusBar();
    void buildActions();
    void buildPopupMenu();
    // Creation steps (main_window.cpp).
    void FormCreate();
    void FormShow();
    void fillComputerInformation();
    void restoreSettings();
    void saveSettings();
    void splitViewClosed();
    void splitViewOpened();
    void applySplitWidth();
    void syncSidePanelToSplitView();
    bool junkKeepsItsWindow() const;
    void optionsChanged();

    bool splitOpen_ = true;
    CloseStyle closeStyle_ = CloseStyle::Compact;
    std::array<ui::ToolPage*, PageCount> pages_{};
    std::vector<ui::BusyJob*> jobs_; // running jobs, outermost first
    TWork_f* busyWindow_ = nullptr;
    shell::BusyLocks busyLocks_;
    shell::ClosingSteps closingSteps_;
    settings::IniStorage storage_;
    ui::FormStorage* formStorage_ = nullptr;
    bool closing_ = false;
};
