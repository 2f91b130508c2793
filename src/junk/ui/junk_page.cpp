/*
 * Hosts the Junkfiles tool. The categories window is created hidden with the page, its checks are
 * saved and restored through it, and the cleaner window is built on the first entered() call and
 * reused after that.
 */
#include "junk/ui/junk_page.h"

#include "junk/ui/categories_form.h"
#include "junk/ui/virtual_form.h"

#include <QVBoxLayout>

JunkPage::JunkPage(ui::ShellServices& host, QWidget* parent) : ToolPage(host, parent) {
    setObjectName("JunkPage");
    pnlContainer = new QWidget(this);
    pnlContainer->setObjectName("pnlContainer");
    auto* l = new QVBoxLayout(pnlContainer);
    l->setContentsMargins(0, 0, 0, 0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pnlContainer);
    categories_ = new TfrmDock(host, this);
    categories_->hide();
}

void JunkPage::entered() {
    if (cleaner_) return;
    cleaner_ = new TVirtual_f(host(), categories_, pnlContainer);
    pnlContainer->layout()->addWidget(cleaner_);
    cleaner_->show();
}

void JunkPage::restoreState() {
    categories_->restoreChecks(host().settingsStorage());
}

void JunkPage::saveState() {
    categories_->saveChecks(host().settingsStorage());
}

bool JunkPage::canClose() {
    // Cancels any running cleaner job, then always lets the page close.
    if (cleaner_) cleaner_->cancelJob();
    return true;
}
