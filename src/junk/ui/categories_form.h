#pragma once
// The categories window "Select categories to analyze": two tabs of group
// boxes with one check box per junk category. Boxes with nothing to match on
// this system are disabled and say why in their tooltip. It never closes; it
// is docked into the cleaner window.
#include <QWidget>

#include <map>
#include <string>

class QCheckBox;
class QTabWidget;

namespace settings {
class IniStorage;
}
namespace ui {
class ShellServices;
}

class TfrmDock : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDock(ui::ShellServices& host, QWidget* parent = nullptr);

    // Read by the scan when it reaches a step.
    bool isChecked(const std::string& name) const;
    // The stored checks ("System" section, "cbRecent.Checked"); unstored boxes keep their default.
    void restoreChecks(const settings::IniStorage& storage);
    void saveChecks(settings::IniStorage& storage) const;

    void cbShortcutsClick(bool checked);

protected:
    void closeEvent(QCloseEvent* e) override; // FormCloseQuery: always refuses

private:
    ui::ShellServices& host_;
    QTabWidget* tabs;                         // "PageControl1": System, Applications
    std::map<std::string, QCheckBox*> boxes_; // by object name ("cbRecent")
};
