// Moving between pages, the split view and the menu of the info bar.
#include "shell/helpers.h"
#include "shell/ui/glyphs.h"
#include "shell/ui/main_window.h"
#include "shell/ui/resources.h"
#include "shell/ui/tool_page.h"
#include "shell/ui/widgets.h"
#include "shell/ui/work_form.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Fixed widths in pixels for svMain: kOpenWidth while the split view is open, kCompactWidth while
// it is closed in the Compact style.
constexpr int kOpenWidth = 200;
constexpr int kCompactWidth = 48;
} // namespace

// Switches to a tool page. The side panel is hidden first and is reshown only for ZipManager, and
// then only when the split view is open. A tag outside 0..PageCount-1 still changes the title, but
// it leaves the current page unchanged. The final pgMainChange call refills the info bar for
// whatever page ends up current.
void TMain_f::actCleanerExecute(int tag) {
    if (busyWindow_) busyWindow_->setMessage("Working on it...");
    pnlHidden->hide();
    lblTitle->setText(titleForTag(tag));
    if (tag == ZipManager) {
        pnlHidden->setCurrentWidget(pgZipPlaces);
        pnlHidden->setVisible(splitOpen_);
    }
    if (tag >= 0 && tag < PageCount) {
        pgMain->setCurrentIndex(tag);
        pageActions[tag]->setChecked(true);
        // A page slot can be null, and then entered is skipped.
        if (ui::ToolPage* page = pages_[tag]) page->entered();
    }
    pgMainChange();
    webAddressLink->setText(splitOpen_ ? ui::webAddress() : QString());
}

// Shows the Options page. It neither calls entered nor refreshes the info bar through
// pgMainChange.
void TMain_f::actSettingsExecute() {
    pnlHidden->hide();
    lblTitle->setText("Settings");
    pgMain->setCurrentIndex(Options);
    pageActions[Options]->setChecked(true);
}

// Clears the info text, image, warning and first status panel, then fills the info text from the
// current page when that index has a ToolPage.
void TMain_f::pgMainChange() {
    tbInfoText->clear();
    pnlImage->hide();
    lblWarning->hide();
    statusPanels[0]->clear();
    int page = pgMain->currentIndex();
    if (ui::ToolPage* p = page >= 0 && page < PageCount ? pages_[page] : nullptr)
        tbInfoText->setText(p->infoText());
}

// Three states: open gives kOpenWidth with text beside the icons; closed Compact gives an
// icon-only strip kCompactWidth wide; closed in any other style hides svMain. Null category
// buttons are skipped.
void TMain_f::applySplitWidth() {
    if (splitOpen_) {
        svMain->show();
        svMain->setFixedWidth(kOpenWidth);
    } else if (closeStyle_ == CloseStyle::Compact) {
        svMain->show();
        svMain->setFixedWidth(kCompactWidth);
    } else {
        svMain->hide();
    }
    for (QToolButton* b : categoryButtons)
        if (b) b->setToolButtonStyle(splitOpen_ ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

// The style applies at once, but it only changes what is seen while the split view is closed.
void TMain_f::setCloseStyle(CloseStyle style) {
    closeStyle_ = style;
    applySplitWidth();
}

void TMain_f::openSplitView() {
    // The guard makes a repeat call do nothing, so splitViewOpened runs once per change from
    // closed to open, and the same holds for closeSplitView.
    if (splitOpen_) return;
    splitOpen_ = true;
    applySplitWidth();
    splitViewOpened();
}

void TMain_f::closeSplitView() {
    if (!splitOpen_) return;
    splitOpen_ = false;
    applySplitWidth();
    splitViewClosed();
}

void TMain_f::splitViewClosed() {
    pnlHidden->hide();
    webAddressLink->clear();
    for (QAction* a : popupPageItems)
        a->setEnabled(true);
}

// For ZipManager it shows pgZipPlaces in the side panel; for any other page it shows that page's
// side panel, if the page has one. The page menu items stay disabled while the view is open, and
// splitViewClosed enables them again.
void TMain_f::splitViewOpened() {
    int page = pgMain->currentIndex();
    if (page == ZipManager) {
        pnlHidden->setCurrentWidget(pgZipPlaces);
    }
    if (page == ZipManager) {
        pnlHidden->show();
    } else if (ui::ToolPage* p = page >= 0 && page < PageCount ? pages_[page] : nullptr) {
        if (auto panel = p->sidePanel()) showSidePanel(*panel, true);
    }
    webAddressLink->setText(ui::webAddress());
    for (QAction* a : popupPageItems)
        a->setEnabled(false);
}

void TMain_f::syncSidePanelToSplitView() {
    if (!splitOpen_) pnlHidden->hide();
    webAddressLink->setText(splitOpen_ ? ui::webAddress() : QString());
}

bool TMain_f::topPanelHidden() const {
    return pnlTop->isHidden();
}

void TMain_f::Image1Click() {
    // pgMain is disabled while the split view toggles and enabled again at the end. The menu
    // checks then follow the close style: Compact checks compactAction, and any other style checks
    // collapseOnlyAction.
    pgMain->setEnabled(false);
    if (splitOpen_)
        closeSplitView();
    else
        openSplitView();
    compactAction->setChecked(closeStyle_ == CloseStyle::Compact);
    collapseOnlyAction->setChecked(closeStyle_ != CloseStyle::Compact);
    collapseExpandAction->setChecked(false);
    pgMain->setEnabled(true);
}

void TMain_f::PopupCompactClick() {
    // The style is set before closing. If the view is already closed, closeSplitView returns
    // early, but setCloseStyle has already applied the new width.
    setCloseStyle(CloseStyle::Compact);
    closeSplitView();
    compactAction->setChecked(true);
    collapseOnlyAction->setChecked(false);
    collapseExpandAction->setChecked(false);
    syncSidePanelToSplitView();
}

void TMain_f::PopupCollapseClick() {
    setCloseStyle(CloseStyle::Collapse);
    closeSplitView();
    collapseOnlyAction->setChecked(true);
    compactAction->setChecked(false);
    collapseExpandAction->setChecked(false);
    syncSidePanelToSplitView();
}

void TMain_f::PopupCollapseExpandClick() {
    // The action's data holds the toggle state. A missing value reads as 0, so the first click
    // collapses everything, hides pnlTop and stores 1, and the next click reopens the view and
    // shows pnlTop again.
    if (collapseExpandAction->data().toInt() == 0) {
        setCloseStyle(CloseStyle::Collapse);
        closeSplitView();
        pnlTop->hide();
        collapseExpandAction->setText("&Restore all views");
        collapseExpandAction->setData(1);
        collapseExpandAction->setChecked(true);
    } else {
        openSplitView();
        pnlTop->show();
        collapseExpandAction->setText("Col&lapse and expand view");
        collapseExpandAction->setData(0);
        collapseExpandAction->setChecked(false);
    }
    compactAction->setChecked(false);
    collapseOnlyAction->setChecked(false);
    syncSidePanelToSplitView();
}

void TMain_f::changeEvent(QEvent* event) {
    // The drawn image follows the text colour of the style in force.
    if (event->type() == QEvent::PaletteChange)
        splitViewImage->setPixmap(ui::menuGlyph(32, palette().color(QPalette::WindowText)));
    QMainWindow::changeEvent(event);
}

bool TMain_f::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        auto* w = qobject_cast<QWidget*>(watched);
        // A context-menu request on pnlTop, pnlInfo or any widget inside them opens the shared
        // menu at the cursor. Returning true consumes the event, so the widget's own menu does not
        // appear.
        if (w && (w == pnlTop || w == pnlInfo || pnlTop->isAncestorOf(w) || pnlInfo->isAncestorOf(w))) {
            contextMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
