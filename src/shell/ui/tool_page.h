#pragma once
// The base of every tool page of the main window. A page gets the host when it
// is created, builds its own widgets inside itself and owns its own state (its
// cancel flag through BusyJob, its totals, its lists). src/app creates it and
// registers it with ShellServices::registerPage before the settings are
// restored; from then on the shell calls the virtuals below.
#include "shell/ui/shell_services.h"

#include <QWidget>

#include <optional>

namespace ui {

class ToolPage : public QWidget {
    Q_OBJECT
public:
    explicit ToolPage(ShellServices& host, QWidget* parent = nullptr);

    ShellServices& host() const { return host_; }

    // The user opened the page (its action ran), after the shell switched to it.
    virtual void entered() {}
    // The info bar's text while the page is shown; empty for none.
    virtual QString infoText() const { return {}; }
    // The side panel page shown with this page while the split view is open; none by default.
    virtual std::optional<SidePanel> sidePanel() const { return std::nullopt; }
    // The main window is about to close: false keeps it open. Pages should end
    // their jobs (cancel) and say yes: nothing should keep the program from closing.
    virtual bool canClose() { return true; }
    // The stored settings were read (before the window first shows) / are about to be written.
    virtual void restoreState() {}
    virtual void saveState() {}
    // The colours or highlight of the Options page changed (ShellServices::listLook()),
    // and once after the stored settings were restored.
    virtual void optionsChanged() {}
    // Every page is registered: open what the page opens at start (the Zip
    // Manager its active archive list, ShellServices::activeArchiveList()).
    virtual void started() {}
    // A style (theme) was chosen and applied.
    virtual void styleChanged() {}
    // True while the page shows a window of its own that the switch to this page
    // at start and after a style change must leave alone (the junk categories).
    virtual bool keepsItsWindow() const { return false; }
    // Another page asks this one to show a file of its kind (the Zip Manager an
    // archive); false when the page shows no such thing or cannot read it.
    virtual bool openItem(const QString& path) {
        (void)path;
        return false;
    }

private:
    ShellServices& host_;
};

} // namespace ui
