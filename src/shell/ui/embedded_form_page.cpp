/*
 * Embeds a window made on demand in a page. The constructor builds an empty, margin-free panel,
 * and entered() fills it from the factory whenever it holds no child widget.
 */
#include "shell/ui/embedded_form_page.h"

#include <QVBoxLayout>

namespace ui {

EmbeddedFormPage::EmbeddedFormPage(ShellServices& host, const QString& panelName, Factory factory,
                                   QWidget* parent)
    : ToolPage(host, parent), panel_(new QWidget(this)), factory_(std::move(factory)) {
    setObjectName(panelName + "Page");
    panel_->setObjectName(panelName);
    auto* l = new QVBoxLayout(panel_);
    l->setContentsMargins(0, 0, 0, 0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);
}

QWidget* EmbeddedFormPage::form() const {
    auto children = panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
}

void EmbeddedFormPage::entered() {
    if (form() || !factory_) return;
    QWidget* f = factory_();
    if (!f) return;
    f->hide();
    // Clearing the window flags turns it into a plain child widget; show() follows because
    // setParent leaves it hidden.
    f->setWindowFlags(Qt::Widget);
    f->setParent(panel_);
    panel_->layout()->addWidget(f);
    f->show();
}

} // namespace ui
