// The main window's creation, show, settings and closing steps.
#include "shell/ui/main_window.h"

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
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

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
    styleTimer->setSingleShot(false);
    styleTimer->setInterval(1000);
    connect(styleTimer, &QTimer::timeout, this, &TMain_f::Timer1Timer);
    closingSteps_.set(shell::ClosingStep::EmptyTemp, [] { shell::emptyTempFolder(); });
    connectOptionsToPages();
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

void TMain_f::FormCreate() {
    fApplyTheme = true;
    fLoadZips = true;
    cbxVCLStyles->addItems(ui::styleNames());
    cbxVCLStyles->setCurrentIndex(-1);
    std::filesystem::path system = shell::dataFolder(shell::DataFolder::System);
    if (!system.empty()) platform::setDebugLogFile(system / "dbg.txt");
    fillComputerInformation();
    pgMain->tabBar()->hide();
    pgMain->setCurrentIndex(Junkfiles);
    fillPlaces();
    checkAllPreviewTypes();
    loadDeepScanTypes();
    storage_.setFileName(shell::settingsFile());
    if (jvArchiveLists->count() > 0 && fLoadZips) {
        fLoadZips = false;
        ActiveFile = jvArchiveLists->item(0)->text();
        jvArchiveLists->setCurrentRow(0);
    }
}

void TMain_f::startPages() {
    // The pages are registered by now, so the Zip Manager can open the active archive list.
    for (ui::ToolPage* page : pages_)
        if (page) page->started();
}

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

void TMain_f::fillPlaces() {
    jvArchiveLists->clear();
    std::filesystem::path archives = shell::dataFolder(shell::DataFolder::Archives);
    if (archives.empty()) return;
    QDir dir(qs(archives.string()));
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : files) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon), name, jvArchiveLists);
        item->setData(Qt::UserRole, 12); // image index of a places row
    }
}

void TMain_f::checkAllPreviewTypes() {
    for (int i = 0; i < jvExtPreview->count(); ++i)
        jvExtPreview->item(i)->setCheckState(Qt::Checked);
}

void TMain_f::loadDeepScanTypes() {
    jvDeepScanCB->clear();
    std::filesystem::path system = shell::dataFolder(shell::DataFolder::System);
    if (system.empty()) return;
    std::vector<std::string> entries = shell::loadStringListFile(system / "files.include");
    QStringList list;
    for (const auto& e : entries)
        if (!e.empty()) list << qs(e);
    list.sort(Qt::CaseInsensitive);
    for (const QString& e : list)
        (new QListWidgetItem(e, jvDeepScanCB))->setCheckState(Qt::Checked);
}

void TMain_f::restoreSettings() {
    storage_.load();
    stored.load(storage_);
    cbResearch->setChecked(stored.researchAllFolders);
    {
        // A stored position is not a choice of the user: it must not start the style timer.
        QSignalBlocker block(cbxVCLStyles);
        // With none chosen yet the box names the style in effect, not a blank.
        cbxVCLStyles->setCurrentIndex(
            stored.styleIndex >= 0 && stored.styleIndex < cbxVCLStyles->count() ? stored.styleIndex : 0);
    }
    cbSaveDuplicates->setChecked(stored.saveDuplicates);
    cbLoadLists->setChecked(stored.loadLists);
    rgHighlight->setItemIndex(stored.highlight);
    rgPlaceGroup->setItemIndex(stored.placeGroup);
    cbDays->setChecked(stored.keepBackupDays);
    spBackUpLife->setValue(stored.backupLifeDays);
    spMaxDisk->setValue(stored.maxDiskMb);
    cbDeleteBackup->setChecked(stored.deleteBackup);
    Compact1->setChecked(stored.menuChecks["Compact1"]);
    ui::applyPlacement(this, stored.placement);
    for (ui::ToolPage* page : pages_)
        if (page) {
            page->restoreState();
            page->optionsChanged();
        }
}

void TMain_f::saveSettings() {
    for (ui::ToolPage* page : pages_)
        if (page) page->saveState();
    stored.researchAllFolders = cbResearch->isChecked();
    stored.styleIndex = cbxVCLStyles->currentIndex();
    stored.saveDuplicates = cbSaveDuplicates->isChecked();
    stored.loadLists = cbLoadLists->isChecked();
    stored.highlight = rgHighlight->itemIndex();
    stored.placeGroup = rgPlaceGroup->itemIndex();
    stored.keepBackupDays = cbDays->isChecked();
    stored.backupLifeDays = spBackUpLife->value();
    stored.maxDiskMb = spMaxDisk->value();
    stored.deleteBackup = cbDeleteBackup->isChecked();
    stored.menuChecks["Compact1"] = Compact1->isChecked();
    stored.placement = ui::capturePlacement(this);
    stored.save(storage_);
    std::error_code ec;
    // A settings file that cannot be written must not stop the closing.
    if (!storage_.save(ec)) platform::debugLog("saving the settings", ec.message());
}

void TMain_f::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TMain_f::FormShow() {
    bool junkVisible = junkKeepsItsWindow();
    if (cbxVCLStyles->currentIndex() > 0 && fApplyTheme) {
        if (busyWindow_) busyWindow_->messageLabel->setText("Applying theme...");
        fApplyTheme = false;
        styleTimer->setInterval(1000);
        styleTimer->start();
    } else if (!junkVisible) {
        actCleanerExecute(kTimerTag);
    }
    if (busyWindow_ && busyWindow_->isVisible()) busyWindow_->close();
}

bool TMain_f::junkKeepsItsWindow() const {
    return pages_[Junkfiles] && pages_[Junkfiles]->keepsItsWindow();
}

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

void TMain_f::Timer1Timer() {
    fApplyTheme = false;
    styleTimer->stop();
    ui::BusyJob job(*this, "Applying theme...");
    ui::applyStyle(cbxVCLStyles->currentText());
    ui::fileIcons().clear(); // the fallback icons come from the style
    if (!junkKeepsItsWindow()) actCleanerExecute(kTimerTag);
    for (ui::ToolPage* page : pages_)
        if (page) page->styleChanged();
}

bool TMain_f::FormCloseQuery() {
    for (ui::ToolPage* page : pages_)
        if (page && !page->canClose()) return false;
    std::optional<ui::BusyJob> job(std::in_place, *this, "House keeping...");
    if (!ActiveFile.isEmpty() && !closingSteps_.run(shell::ClosingStep::WriteBackArchiveList)) job.reset();
    closingSteps_.run(shell::ClosingStep::EmptyTemp);
    if (cbSaveDuplicates->isChecked()) closingSteps_.run(shell::ClosingStep::SaveDuplicateLists);
    if (cbDays->isChecked()) closingSteps_.run(shell::ClosingStep::ExpireRescueBackups);
    return true;
}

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

void TMain_f::RestoreDefaultCursor() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    unsetCursor();
}
