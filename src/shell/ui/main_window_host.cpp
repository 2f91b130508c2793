// The main window as the host of the tool pages.
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/main_window.h"
#include "shell/ui/options_page.h"
#include "shell/ui/tool_page.h"
#include "shell/ui/widgets.h"
#include "shell/ui/work_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// The id's value indexes both tabSheets and pages_, so it must be below PageCount. The sheet's
// vertical layout is created, with no margins or spacing, only the first time a page is put on it.
// Registering the same id again replaces the pages_ entry, while the earlier widget stays in the
// layout.
void TMain_f::registerPage(ui::PageId id, ui::ToolPage* page) {
    int index = int(id);
    QWidget* sheet = tabSheets[index];
    auto* layout = qobject_cast<QVBoxLayout*>(sheet->layout());
    if (!layout) {
        layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    page->setParent(sheet);
    layout->addWidget(page);
    page->show();
    pages_[index] = page;
}

void TMain_f::optionsChanged() {
    for (ui::ToolPage* page : pages_)
        if (page) page->optionsChanged();
}

ui::ToolPage* TMain_f::page(ui::PageId id) const {
    return pages_[int(id)];
}

// Tags outside 0 to PageCount - 1 give null instead of indexing past the array.
QAction* TMain_f::pageAction(int tag) const {
    return tag >= 0 && tag < PageCount ? pageActions[tag] : nullptr;
}

// Triggers the page's action, so the page opens through the same handler as a click on its
// category button.
void TMain_f::showPage(ui::PageId id) {
    pageActions[int(id)]->trigger();
}

ui::PageId TMain_f::currentPage() const {
    return ui::PageId(pgMain->currentIndex());
}

void TMain_f::setInfoText(const QString& text) {
    tbInfoText->setText(text);
}

QString TMain_f::infoText() const {
    return tbInfoText->text();
}

void TMain_f::setInfoBarVisible(bool visible) {
    tbInfo->setVisible(visible);
}

void TMain_f::setWarningVisible(bool visible) {
    pnlImage->setVisible(visible);
    lblWarning->setVisible(visible);
}

// isHidden rather than isVisible, so the answer does not depend on whether the main window itself
// is on screen.
bool TMain_f::warningVisible() const {
    return !lblWarning->isHidden();
}

void TMain_f::setStatusText(int panel, const QString& text) {
    if (panel >= 0 && panel < int(statusPanels.size())) statusPanels[panel]->setText(text);
}

QString TMain_f::statusText(int panel) const {
    return panel >= 0 && panel < int(statusPanels.size()) ? statusPanels[panel]->text() : QString();
}

QWidget* TMain_f::sidePanelPage(ui::SidePanel which) {
    return which == ui::SidePanel::Filters ? pgFilters : pgZipPlaces;
}

// For Filters the stack shows widget 0, the scroll area that holds pgFilters, not pgFilters
// itself.
void TMain_f::showSidePanel(ui::SidePanel which, bool visible) {
    // The filters page sits in its scroll area.
    QWidget* page = sidePanelPage(which);
    pnlHidden->setCurrentWidget(which == ui::SidePanel::Filters ? pnlHidden->widget(0) : page);
    pnlHidden->setVisible(visible);
}

bool TMain_f::sidePanelVisible() const {
    return pnlHidden->isVisible();
}

const ui::Options& TMain_f::options() const {
    return *optionsPage_;
}

// jobs_ is pushed before the null check, so jobs are counted even without a busy window. The first
// job shows the window; a nested job only changes its text, unless the window has been hidden in
// between.
void TMain_f::beginBusy(ui::BusyJob& job, const QString& text) {
    jobs_.push_back(&job);
    if (!busyWindow_) return;
    if (jobs_.size() == 1 || !busyWindow_->isVisible())
        busyWindow_->showWith(text);
    else
        setBusyText(text);
}

void TMain_f::setBusyText(const QString& text) {
    if (!busyWindow_) return;
    busyWindow_->setMessage(text);
    busyWindow_->repaint();
}

// Removes the job wherever it sits in the list; the busy window closes only when the last job
// ends.
void TMain_f::endBusy(ui::BusyJob& job) {
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
    if (jobs_.empty() && busyWindow_ && busyWindow_->isVisible()) busyWindow_->close();
}

// On show the activity indicator starts and every status panel is cleared; on hide only the
// indicator stops.
void TMain_f::busyWindowShown(bool shown) {
    if (!shown) {
        iACtive->stop();
        return;
    }
    iACtive->start();
    for (QLabel* panel : statusPanels)
        panel->clear();
}

bool TMain_f::busy() const {
    return busyWindow_ && busyWindow_->isVisible();
}

ui::DialogService& TMain_f::dialogs() {
    return ui::dialogs();
}
