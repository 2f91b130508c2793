// The main window's creation, show, settings and closing steps.
#include "shell/ui/main_window.h"

#include "shell/ui/options_page.h"

#include "platform/failure.h"
#include "platform/system_info.h"
#include "shell/data_folders.h"
#include "shell/string_list_file.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/file_icons.h"
#include "shell/ui/form_storage.h"
#include "shell/ui/resources.h"
#include "shell/ui/styles.h"
#include "shell/ui/tool_page.h"
#include "shell/ui/widgets.h"
#include "shell/ui/work_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {
// Converts the platform layer's std::string fields; fromStdString reads them as UTF-8.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

// The build order matters: the actions come first because the category buttons and the popup menu
// use pageActions; buildPages puts svMain, pnlTop and pnlInfo into the central layout, so it
// follows the builders that create them; the popup menu comes after the top panel and info bar
// because it adds shortcuts to them and filters their children. The form storage comes after every
// control, since its restore writes into them.
TMain_f::TMain_f(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Main_f");
    setWindowTitle("Verlane for Windows 10 -Brastel Technologies Inc.");
    resize(1193, 735);
    buildActions();
    auto* central = new QWidget(this);
    setCentralWidget(central);
    buildTopPanel();
    buildInfoBar();
    buildSplitView();
    buildPages();
    buildStatusBar();
    buildPopupMenu();
    styleTimer = new QTimer(this);
    styleTimer->setObjectName("Timer1");
    // A repeating one-second timer, but Timer1Timer stops it at its first timeout, so each start
    // yields one delayed style application.
    styleTimer->setSingleShot(false);
    styleTimer->setInterval(1000);
    connect(styleTimer, &QTimer::timeout, this, &TMain_f::Timer1Timer);
    // Registers emptying the temp folder as a closing step; FormCloseQuery runs it while the
    // window closes.
    closingSteps_.set(shell::ClosingStep::EmptyTemp, [] { shell::emptyTempFolder(); });
    formStorage_ = new ui::FormStorage(
        this, [this] { restoreSettings(); }, [this] { saveSettings(); });
    FormCreate();
}

TMain_f::~TMain_f() {
    // The form storage saves when a window is destroyed without closing; it must
    // do so while this window's members still exist.
    delete formStorage_;
    formStorage_ = nullptr;
    // The busy window unlocks this window's controls when it hides: let it do so while they still exist.
    if (busyWindow_ && busyWindow_->parent() == this && busyWindow_->isVisible()) busyWindow_->hide();
}

// Runs at the end of construction, before the first show. The storage file name must be set here
// because the form storage's restore, which runs just before that show, loads from storage_.
// fApplyTheme lets the first FormShow apply a stored non-default style.
void TMain_f::FormCreate() {
    fApplyTheme = true;
    optionsPage_->setStyleNames(ui::styleNames());
    std::filesystem::path system = shell::dataFolder(shell::DataFolder::System);
    // The debug log is only set up when the system data folder is known; an empty path skips it.
    if (!system.empty()) platform::setDebugLogFile(system / "dbg.txt");
    fillComputerInformation();
    // The tabs are hidden, so pages change only through the page actions and category buttons.
    pgMain->tabBar()->hide();
    pgMain->setCurrentIndex(Junkfiles);
    optionsPage_->checkAllPreviewTypes();
    optionsPage_->loadDeepScanTypes();
    storage_.setFileName(shell::settingsFile());
}

void TMain_f::startPages() {
    // The pages are registered by now, so the Zip Manager can open the active archive list.
    for (ui::ToolPage* page : pages_)
        if (page) page->started();
}

// Builds lines like "Operating System: <product>, <service pack>" and "CPU 64 Bit: <processor>,
// <vendor>"; each part after a comma appears only when its field is not empty.
void TMain_f::fillComputerInformation() {
    platform::ComputerInfo info = platform::computerInfo();
    QString os = "Operating System: " + qs(info.productName);
    if (!info.servicePack.empty()) os += ", " + qs(info.servicePack);
    lblOperatingSystem->setText(os);
    QString cpu = QString("CPU %1: %2").arg(info.is64Bit ? "64 Bit" : "32 Bit", qs(info.processorName));
    if (!info.processorVendor.empty()) cpu += ", " + qs(info.processorVendor);
    lblCpu->setText(cpu);
    lblComputerName->setText("Computer name: " + qs(info.computerName));
}

// Runs once, before the first show. Each step feeds the next: the file is read, parsed into
// stored, and copied into the options page. Each page's restoreState then runs before its
// optionsChanged, so the page sees the options loaded just above.
void TMain_f::restoreSettings() {
    storage_.load();
    stored.load(storage_);
    optionsPage_->load(stored);
    compactAction->setChecked(stored.menuChecks["Compact1"]);
    ui::applyPlacement(this, stored.placement);
    for (ui::ToolPage* page : pages_)
        if (page) {
            page->restoreState();
            page->optionsChanged();
        }
}

// Runs in the reverse order of restoreSettings: the pages save their state first, then this
// window's controls are copied into stored, which is written into storage_, and only then is the
// file saved.
void TMain_f::saveSettings() {
    for (ui::ToolPage* page : pages_)
        if (page) page->saveState();
    optionsPage_->store(stored);
    stored.menuChecks["Compact1"] = compactAction->isChecked();
    stored.placement = ui::capturePlacement(this);
    stored.save(storage_);
    // A settings file that cannot be written must not stop the closing.
    if (platform::Status saved = storage_.save(); !saved)
        platform::debugLog("saving the settings", saved.failure());
}

// Spontaneous show events come from the window system, for example on restoring a minimized
// window; FormShow runs only for shows the program asks for.
void TMain_f::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TMain_f::FormShow() {
    bool junkVisible = junkKeepsItsWindow();
    // A stored style other than index 0 that has not been applied yet is applied one timer
    // interval later. Otherwise the Junkfiles page opens (kTimerTag is its index), unless that
    // page keeps its own window.
    if (optionsPage_->styleIndex() > 0 && fApplyTheme) {
        if (busyWindow_) busyWindow_->setMessage("Applying theme...");
        fApplyTheme = false;
        styleTimer->setInterval(1000);
        styleTimer->start();
    } else if (!junkVisible) {
        actCleanerExecute(kTimerTag);
    }
    // Closes the busy window if it is still showing when the main window appears.
    if (busyWindow_ && busyWindow_->isVisible()) busyWindow_->close();
}

bool TMain_f::junkKeepsItsWindow() const {
    return pages_[Junkfiles] && pages_[Junkfiles]->keepsItsWindow();
}

// The first choice starts the timer; a second choice while it is running stops it, so nothing is
// applied until the style is chosen again.
void TMain_f::cbxVCLStylesChange() {
    styleTimer->setInterval(500);
    if (styleTimer->isActive()) {
        // A second choice within the interval cancels the pending one.
        styleTimer->stop();
        return;
    }
    styleTimer->start();
    styleTimer->setInterval(1000);
}

// The timer is stopped first so the style is applied once per start. The BusyJob keeps the busy
// window up until this function returns. The file icon cache is cleared because its fallback icons
// depend on the style, and the pages hear of the change last.
void TMain_f::Timer1Timer() {
    fApplyTheme = false;
    styleTimer->stop();
    ui::BusyJob job(*this, "Applying theme...");
    ui::applyStyle(optionsPage_->styleName());
    ui::fileIcons().clear(); // the fallback icons come from the style
    if (!junkKeepsItsWindow()) actCleanerExecute(kTimerTag);
    for (ui::ToolPage* page : pages_)
        if (page) page->styleChanged();
}

// If any page refuses to close, the window stays open before any house-keeping runs. A failed
// write-back of the active archive list only ends the busy job early; the remaining steps still
// run and the close goes ahead.
bool TMain_f::FormCloseQuery() {
    for (ui::ToolPage* page : pages_)
        if (page && !page->canClose()) return false;
    std::optional<ui::BusyJob> job(std::in_place, *this, "House keeping...");
    if (!ActiveFile.isEmpty() && !closingSteps_.run(shell::ClosingStep::WriteBackArchiveList)) job.reset();
    closingSteps_.run(shell::ClosingStep::EmptyTemp);
    if (optionsPage_->saveDuplicates()) closingSteps_.run(shell::ClosingStep::SaveDuplicateLists);
    if (optionsPage_->keepBackupDays()) closingSteps_.run(shell::ClosingStep::ExpireRescueBackups);
    return true;
}

// closing_ stops a close event that arrives while FormCloseQuery is still running from starting a
// second query; that nested event is accepted. Running jobs are cancelled before anything else.
void TMain_f::closeEvent(QCloseEvent* e) {
    // Closing the window during a long job ends the job instead of waiting for it.
    for (ui::BusyJob* job : jobs_)
        job->cancel();
    bool canClose = true;
    if (!closing_) {
        closing_ = true;
        canClose = FormCloseQuery();
    }
    closing_ = false;
    if (canClose)
        e->accept();
    else
        e->ignore();
}

// Override cursors stack, and each one needs its own restoreOverrideCursor, so the loop pops them
// until none is left.
void TMain_f::RestoreDefaultCursor() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    unsetCursor();
}
