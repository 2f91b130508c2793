// The save-profile and restore-profile pages of the Startup Manager, and the
// window placement kept in its settings file.
#include "platform/desktop.h"
#include "platform/failure.h"
#include "shell/ui/dialog_service.h"
#include "startup/startup_profiles.h"
#include "startup/ui/explain_form.h"
#include "startup/ui/startup_form.h"
#include "startup/ui/startup_images.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr const char* kCaption = "Startup Manager";
// Section of the settings file that holds the Width, Height, Left, Top and Panel4Width keys;
// LoadFormPlacement reads exactly these and SaveFormPlacement writes them.
constexpr const char* kPlacementSection = "frmMain Settings";

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

} // namespace

// Builds the save page: a name field capped at kProfileNameLength characters and two buttons that
// stay disabled until updateSaveButtons allows them. It must run before buildRestorePage, because
// that method ends with showProfile, which already uses ebSave and both save buttons.
void TfrmMain::buildSavePage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel("Enter profile &name:", page);
    ebSave = new QLineEdit(page);
    ebSave->setObjectName("ebSave");
    ebSave->setMaxLength(startup::kProfileNameLength);
    ebSave->setToolTip("Name under which to save current profile (16 chars max)");
    label->setBuddy(ebSave);
    layout->addWidget(label);
    layout->addWidget(ebSave);
    btnSaveEna = button(page, "btnSaveEna", "Save &enabled items",
                        "Save list of currently enabled items as a profile");
    btnSaveDis = button(page, "btnSaveDis", "Save &disabled items",
                        "Save list of currently disabled items as a profile");
    const char* texts[] = {
        "Click this button to save a profile of the enabled items. Upon restoring this profile, "
        "these items will be enabled and all others will be disabled.",
        "Click this button to save a profile of the disabled items. Upon restoring this "
        "profile, these items will be disabled and all others will be enabled."};
    QPushButton* buttons[] = {btnSaveEna, btnSaveDis};
    for (int i = 0; i < 2; ++i) {
        auto* row = new QHBoxLayout;
        buttons[i]->setEnabled(false);
        buttons[i]->setMinimumWidth(150);
        row->addWidget(buttons[i], 0, Qt::AlignTop);
        auto* text = new QLabel(texts[i], page);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        layout->addLayout(row);
        // i is captured by value, so the enabled-items button passes tag 1 and the disabled-items
        // button passes tag 2; btnSaveClick hands the tag to saveProfile.
        connect(buttons[i], &QPushButton::clicked, this, [this, i] { btnSaveClick(i + 1); });
    }
    layout->addStretch(1);
    // Every edit, whether typed or set by showProfile, passes through the name filter and then
    // re-evaluates the save buttons.
    connect(ebSave, &QLineEdit::textChanged, this, &TfrmMain::onSaveNameEdited);
}

// Builds the restore page: a column of buttons beside a splitter that holds the profile list and
// the selected profile's items. The three restore actions share btnRestoreClick: tag 0 restores
// only, 1 also applies and logs off, 2 also applies and restarts. A double-click on a profile acts
// as tag 0.
void TfrmMain::buildRestorePage(QWidget* page) {
    auto* layout = new QHBoxLayout(page);
    auto* column = new QVBoxLayout;
    btnRestore = button(page, "btnRestore", "Rest&ore", "Restore selected profile without applying changes");
    btnRestore->setDefault(true);
    // The doubled ampersand shows a literal '&', so the caption reads "& Log off", with L as the
    // mnemonic.
    btnLogoff =
        button(page, "btnLogoff", "&& &Log off", "Restore selected profile, apply changes, and log off");
    btnRestart = button(page, "btnRestart", "&& Res&tart",
                        "Restore selected profile, apply changes, and restart Windows");
    btnDelProf = button(page, "btnDelProf", "&Delete Profile",
                        "Delete the highlighted profile - deletion occurs immediately");
    column->addWidget(btnRestore);
    for (QPushButton* indented : {btnLogoff, btnRestart}) {
        auto* row = new QHBoxLayout;
        row->addSpacing(12);
        row->addWidget(indented);
        column->addLayout(row);
    }
    column->addSpacing(12);
    column->addWidget(btnDelProf);
    column->addStretch(1);
    auto* columnWidget = new QWidget(page);
    columnWidget->setLayout(column);
    columnWidget->setMinimumWidth(121);
    columnWidget->setMaximumWidth(160);
    layout->addWidget(columnWidget);

    splProfiles = new QSplitter(page);
    splProfiles->setObjectName("splProfiles");
    auto* profilePanel = new QWidget(splProfiles);
    profilePanel->setToolTip("Select a saved profile from this list");
    profilePanel->setMinimumWidth(96);
    auto* pl = new QVBoxLayout(profilePanel);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel("Profiles", profilePanel);
    title->setAlignment(Qt::AlignCenter);
    pl->addWidget(title);
    lbProfs = new QListWidget(profilePanel);
    lbProfs->setObjectName("lbProfs");
    lbProfs->setIconSize(QSize(16, 16));
    pl->addWidget(lbProfs);
    auto* contentPanel = new QWidget(splProfiles);
    contentPanel->setToolTip("This list shows the items stored in the selected profile");
    auto* cl = new QVBoxLayout(contentPanel);
    cl->setContentsMargins(0, 0, 0, 0);
    lblItems = new QLabel("Items", contentPanel);
    lblItems->setObjectName("lblItems");
    lblItems->setAlignment(Qt::AlignCenter);
    cl->addWidget(lblItems);
    lbItems = new QListWidget(contentPanel);
    lbItems->setObjectName("lbItems");
    lbItems->setSelectionMode(QAbstractItemView::NoSelection);
    lbItems->setFocusPolicy(Qt::NoFocus);
    cl->addWidget(lbItems);
    // Only the items panel grows when the splitter widens; the profile panel keeps its width,
    // which SaveFormPlacement stores as Panel4Width.
    splProfiles->setStretchFactor(1, 1);
    layout->addWidget(splProfiles, 1);

    connect(lbProfs, &QListWidget::itemSelectionChanged, this, &TfrmMain::lbProfsClick);
    connect(lbProfs, &QListWidget::itemDoubleClicked, this, [this] { btnRestoreClick(0); });
    connect(btnRestore, &QPushButton::clicked, this, [this] { btnRestoreClick(0); });
    connect(btnLogoff, &QPushButton::clicked, this, [this] { btnRestoreClick(1); });
    connect(btnRestart, &QPushButton::clicked, this, [this] { btnRestoreClick(2); });
    connect(btnDelProf, &QPushButton::clicked, this, &TfrmMain::btnDelProfClick);
    showProfile();
}

// Removes the characters that the profile-name filter rejects, then updates the save buttons. The
// caret moves to the filtered length of the text before it: with the caret at 5 and one of those
// five characters dropped, removedBefore is 1 and the caret lands at 4.
void TfrmMain::onSaveNameEdited(const QString& text) {
    QString filtered = fromStd(startup::filterProfileName(text.toStdString()));
    if (filtered != text) {
        // The caret keeps its place among the characters that remain.
        int cursor = ebSave->cursorPosition();
        int removedBefore =
            cursor - int(fromStd(startup::filterProfileName(text.left(cursor).toStdString())).size());
        // Blocks textChanged so that writing the filtered text does not call this slot again.
        QSignalBlocker block(ebSave);
        ebSave->setText(filtered);
        ebSave->setCursorPosition(std::max(0, cursor - removedBefore));
    }
    updateSaveButtons();
}

// A save button is usable only when the name is not empty and NumEna (for enabled items) or NumDis
// (for disabled items) is above zero.
void TfrmMain::updateSaveButtons() {
    bool named = !ebSave->text().isEmpty();
    btnSaveEna->setEnabled(NumEna > 0 && named);
    btnSaveDis->setEnabled(NumDis > 0 && named);
}

// The settings are reloaded from the default path before the profile is added, so the profile goes
// into the file's current contents rather than into the copy loaded earlier.
void TfrmMain::btnSaveClick(int tag) {
    QString name = ebSave->text();
    if (name.isEmpty()) return;
    settings_ = startup::StartupSettings::load(startup::StartupSettings::defaultPath());
    // If the name already exists, the user is asked first; any answer other than Yes returns
    // before anything is saved.
    if (startup::profileExists(settings_, name.toStdString())) {
        QApplication::beep();
        if (host().dialogs().ask(
                this, kCaption,
                QString("The profile %1 already exists. Do you want to overwrite it?").arg(name),
                ui::Yes | ui::No) != ui::Yes)
            return;
    }
    startup::saveProfile(settings_, name.toStdString(), tag, entries_);
    // A failed save is reported, but the list is still refilled from the in-memory settings, which
    // already hold the new profile.
    if (platform::Status saved = settings_.save(); !saved)
        host().dialogs().inform(this, kCaption, fromStd(saved.failure().message), ui::Icon::Error);
    fillProfiles(name);
}

// Rebuilds the profile list from settings_ and selects the entry whose name equals select,
// ignoring case; an empty select leaves nothing selected.
void TfrmMain::fillProfiles(const QString& select) {
    // Signals are blocked while rows are cleared and added, so lbProfsClick does not run once per
    // row; showProfile runs once afterwards instead.
    QSignalBlocker block(lbProfs);
    lbProfs->clear();
    for (const auto& profile : startup::listProfiles(settings_)) {
        auto* item = new QListWidgetItem(startupui::stateImage(profile.kind), fromStd(profile.name), lbProfs);
        item->setSizeHint(QSize(0, 18));
        if (!select.isEmpty() && QString::compare(item->text(), select, Qt::CaseInsensitive) == 0)
            lbProfs->setCurrentItem(item);
    }
    block.unblock();
    showProfile();
}

void TfrmMain::lbProfsClick() {
    showProfile();
}

// A current item that is not also selected counts as no selection, which disables all four profile
// buttons.
void TfrmMain::showProfile() {
    QListWidgetItem* item = lbProfs->currentItem();
    bool selected = item && item->isSelected();
    for (QPushButton* b : {btnRestore, btnLogoff, btnRestart, btnDelProf})
        b->setEnabled(selected);
    lbItems->clear();
    if (!selected) {
        // Blocked so the cleared field does not go through onSaveNameEdited; the save buttons are
        // updated directly just below.
        QSignalBlocker block(ebSave);
        ebSave->clear();
        lblItems->setText("Items");
        updateSaveButtons();
        return;
    }
    std::string name = item->text().toStdString();
    // Not blocked, so the name passes through onSaveNameEdited, which also refreshes the save
    // buttons.
    ebSave->setText(item->text());
    // Any kind other than StateEnabled is shown as a disabled-items profile.
    lblItems->setText(startup::profileKind(settings_, name) == startup::StateEnabled
                          ? "Items to be enabled"
                          : "Items to be disabled");
    for (const std::string& line : startup::profileItems(settings_, name))
        lbItems->addItem(bytesText(line));
}

// After a Yes, deletes the current profile and saves the reloaded settings at once. Afterwards the
// same row stays selected, or the last row if the deleted one was last: with rows 0 to 4, deleting
// row 2 selects the profile now at row 2, and deleting row 4 selects row 3.
void TfrmMain::btnDelProfClick() {
    QListWidgetItem* item = lbProfs->currentItem();
    if (!item) return;
    QString name = item->text();
    if (host().dialogs().ask(this, kCaption, QString("Delete profile \"%1\"?").arg(name), ui::Yes | ui::No) !=
        ui::Yes)
        return;
    // The row is read before fillProfiles clears the list, because clearing deletes item.
    int row = lbProfs->row(item);
    settings_ = startup::StartupSettings::load(startup::StartupSettings::defaultPath());
    startup::deleteProfile(settings_, name.toStdString());
    if (platform::Status saved = settings_.save(); !saved)
        host().dialogs().inform(this, kCaption, fromStd(saved.failure().message), ui::Icon::Error);
    // Refilled without a name to select, so the row set on the next line decides the selection; if
    // the list is empty, showProfile disables the buttons.
    fillProfiles();
    if (lbProfs->count() > 0) lbProfs->setCurrentRow(std::min(row, lbProfs->count() - 1));
    showProfile();
}

// Restores the current profile into entries_, then refreshes every row of lvProgs and the apply
// state. Tag 0 stops there and switches pgStartup to page 0. Tags 1 and 2 go on to apply the
// pending changes and then ask the session to log off or restart.
void TfrmMain::btnRestoreClick(int tag) {
    QListWidgetItem* item = lbProfs->currentItem();
    if (!item) return;
    QString name = item->text();
    auto outcome = startup::restoreProfile(settings_, name.toStdString(), entries_);
    // Any outcome other than Restored is reported, with restoreFailureText completing the
    // sentence, and the rows are not refreshed.
    if (outcome != startup::RestoreOutcome::Restored) {
        QApplication::beep();
        host().dialogs().inform(
            this, kCaption, QString("The profile \"%1\" %2.").arg(name, startup::restoreFailureText(outcome)),
            ui::Icon::Error);
        return;
    }
    for (int row = 0; row < lvProgs->topLevelItemCount(); ++row)
        refreshRow(row);
    updateApply();
    if (tag == 0) {
        pgStartup->setCurrentIndex(0);
        lvProgsChange();
        return;
    }
    startup::ApplyReport report;
    // If applyPending returns false, the session is left alone and no further message is shown
    // here.
    if (!applyPending(false, &report)) return;
    ListStartupItems();
    const char* what = tag == 1 ? "log off" : "restart";
    // After a failure the user decides whether the session still ends.
    if (report.failures() > 0 &&
        host().dialogs().ask(this, kCaption,
                             QString("%1 change(s) could not be made. Do you still want to %2?")
                                 .arg(report.failures())
                                 .arg(what),
                             ui::Yes | ui::No) != ui::Yes)
        return;
    // If the session manager refuses the request, only a warning is shown.
    bool asked = tag == 1 ? platform::sessionControl().logOff() : platform::sessionControl().restart();
    if (!asked)
        host().dialogs().inform(this, kCaption,
                                QString("The session manager did not accept the request to %1.").arg(what),
                                ui::Icon::Warning);
}

// Missing or non-numeric values read as 0 through atoi, so each falls back to its lower bound:
// Panel4Width becomes 96, and the window is at least 440 by 340 pixels.
void TfrmMain::LoadFormPlacement() {
    int panel =
        std::max(96, std::atoi(settings_.value(kPlacementSection, "Panel4Width").value_or("96").c_str()));
    // The items panel gets what remains after the profile panel and 130 pixels, but at least 100:
    // a 600-pixel window with a 150-pixel panel gives 320.
    splProfiles->setSizes({panel, std::max(width() - panel - 130, 100)});
    // Shown on its own (not embedded), the window takes its stored size, kept inside the work area.
    int w = std::max(minimumWidth(),
                     std::atoi(settings_.value(kPlacementSection, "Width").value_or("0").c_str()));
    int h = std::max(minimumHeight(),
                     std::atoi(settings_.value(kPlacementSection, "Height").value_or("0").c_str()));
    resize(std::max(w, 440), std::max(h, 340));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        int left = std::atoi(settings_.value(kPlacementSection, "Left")
                                 .value_or(std::to_string(area.left() + (area.width() - width()) / 2))
                                 .c_str());
        int top = std::atoi(settings_.value(kPlacementSection, "Top")
                                .value_or(std::to_string(area.top() + (area.height() - height()) / 2))
                                .c_str());
        // Clamping keeps the whole window inside the area when it fits: with a 1920-wide area
        // starting at 0 and an 800-wide window, a stored Left of 1500 becomes 1119. A window wider
        // than the area is pinned to its left edge.
        left = std::clamp(left, area.left(), std::max(area.left(), area.right() - width()));
        top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() - height()));
        move(left, top);
    }
}

// Writes the placement into a freshly loaded copy of the settings file rather than into settings_,
// so only the placement keys change on disk. A failed write goes to the debug log only.
void TfrmMain::SaveFormPlacement() {
    startup::StartupSettings s = startup::StartupSettings::load(startup::StartupSettings::defaultPath());
    s.setValue(kPlacementSection, "Width", std::to_string(width()));
    s.setValue(kPlacementSection, "Height", std::to_string(height()));
    s.setValue(kPlacementSection, "Left", std::to_string(x()));
    s.setValue(kPlacementSection, "Top", std::to_string(y()));
    QList<int> sizes = splProfiles->sizes();
    s.setValue(kPlacementSection, "Panel4Width",
               std::to_string(sizes.isEmpty() ? 96 : std::max(96, sizes[0])));
    if (platform::Status saved = s.save(); !saved)
        platform::debugLog("Startup Manager placement", saved.failure());
}
