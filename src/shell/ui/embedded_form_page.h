#pragma once
// A page that holds a window of its own made elsewhere (Find files, the
// Startup Manager, the junk categories): the window is created by the factory
// and embedded borderless in the page's panel the first time the page is
// entered, and again whenever the panel has become empty.
#include "shell/ui/tool_page.h"

#include <functional>

namespace ui {

class EmbeddedFormPage : public ToolPage {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;
    // panelName: the objectName of the panel the window sits in (pnlFindFiles ...).
    EmbeddedFormPage(ShellServices& host, const QString& panelName, Factory factory,
                     QWidget* parent = nullptr);

    void entered() override;
    QWidget* panel() const { return panel_; }
    // The embedded window, or nullptr before the first visit.
    QWidget* form() const;

private:
    QWidget* panel_;
    Factory factory_;
};

} // namespace ui
