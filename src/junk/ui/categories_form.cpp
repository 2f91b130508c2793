/*
 * Builds the window of junk category check boxes and answers the scan's questions about which are
 * ticked. The constructor lays out one tab per category tab, one group box per group in it and one
 * check box per category definition, and keeps each box by its object name in boxes_. That map is
 * what isChecked, restoreChecks and saveChecks use, so the constructor must run before any of
 * them. Closing is refused, so the widget and its boxes stay alive for later scans.
 */
#include "junk/ui/categories_form.h"

#include "components/settings/ini_storage.h"
#include "junk/categories.h"
#include "shell/stored_settings.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/shell_services.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
std::string key(std::string_view name) {
    return std::string(name) + ".Checked";
}
} // namespace

TfrmDock::TfrmDock(ui::ShellServices& host, QWidget* parent) : QWidget(parent), host_(host) {
    setObjectName("TfrmDock");
    setWindowTitle("Select categories to analyze");
    resize(227, 543);
    tabs = new QTabWidget(this);
    tabs->setObjectName("PageControl1");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(tabs);

    for (std::string_view tab : junk::categoryTabs()) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName("ts" + qs(tab));
        scroll->setWidgetResizable(true);
        auto* area = new QWidget;
        area->setObjectName("pnlWhite");
        area->setAutoFillBackground(true);
        auto* areaLayout = new QVBoxLayout(area);
        for (std::string_view group : junk::groupBoxesOf(tab)) {
            auto* box = new QGroupBox(qs(group), area);
            auto* l = new QVBoxLayout(box);
            for (const junk::CategoryBox& def : junk::categoryBoxes()) {
                if (def.tab != tab || def.groupBox != group) continue;
                auto* cb = new QCheckBox(qs(def.caption), box);
                cb->setObjectName(qs(def.name));
                cb->setChecked(def.checkedByDefault);
                // A box is enabled only when its definition is enabled and carries no note; a box
                // with a note is always disabled and shows the note as its tooltip.
                cb->setEnabled(def.enabled && def.note.empty());
                if (!def.note.empty()) cb->setToolTip(qs(def.note));
                l->addWidget(cb);
                // Object names are the keys, so two definitions with the same name would leave
                // only the later box reachable.
                boxes_[std::string(def.name)] = cb;
            }
            areaLayout->addWidget(box);
        }
        areaLayout->addStretch(1);
        scroll->setWidget(area);
        tabs->addTab(scroll, qs(tab));
    }
    tabs->setCurrentIndex(0); // FormCreate: the system's own tab first
    // Connected only when a box of that name was built, so the warning is tied to that one
    // category.
    if (auto it = boxes_.find("cbShortcuts"); it != boxes_.end())
        connect(it->second, &QCheckBox::clicked, this, &TfrmDock::cbShortcutsClick);
}

bool TfrmDock::isChecked(const std::string& name) const {
    auto it = boxes_.find(name);
    // A disabled box counts as unchecked even if it was checked by default, so its steps never
    // run.
    return it != boxes_.end() && it->second->isEnabled() && it->second->isChecked();
}

// Uses each definition's default when the stored key is missing; definitions not marked stored are
// left as the constructor set them.
void TfrmDock::restoreChecks(const settings::IniStorage& storage) {
    for (const junk::CategoryBox& def : junk::categoryBoxes())
        if (def.stored)
            boxes_[std::string(def.name)]->setChecked(
                storage.readBool(shell::kStorageSection, key(def.name), def.checkedByDefault));
}

void TfrmDock::saveChecks(settings::IniStorage& storage) const {
    for (const junk::CategoryBox& def : junk::categoryBoxes())
        if (def.stored)
            storage.writeBool(shell::kStorageSection, key(def.name),
                              boxes_.at(std::string(def.name))->isChecked());
}

// The notice appears only when the box is ticked, not when it is cleared.
void TfrmDock::cbShortcutsClick(bool checked) {
    if (checked)
        host_.dialogs().inform(
            this, "About broken shortcuts",
            "Selecting this option significantly increases the time to complete analysis. We "
            "recommend leaving this option unchecked for normal usage");
}

// Ignoring the event keeps the widget open, so isChecked keeps reading live boxes.
void TfrmDock::closeEvent(QCloseEvent* e) {
    e->ignore();
}
