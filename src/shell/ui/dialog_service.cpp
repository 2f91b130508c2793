/*
 * Puts the suite's modal questions, messages and file choosers behind one replaceable
 * DialogService. dialogs() returns a shared service, created as QtDialogService on first use, and
 * setDialogService swaps it. QtDialogService builds the Qt boxes and file dialogs, translates the
 * Button flags to Qt's standard buttons and back, and raises message and input boxes above any
 * visible stay-on-top window.
 */
#include "shell/ui/dialog_service.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {
// Built on the first call; setDialogService replaces what it holds.
std::shared_ptr<DialogService>& current() {
    static std::shared_ptr<DialogService> service = std::make_shared<QtDialogService>();
    return service;
}

QMessageBox::Icon toQt(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The table's order is the order buttons are added to a box, and it drives the mapping in both
// directions.
constexpr std::pair<Button, QMessageBox::StandardButton> kButtons[] = {
    {Ok, QMessageBox::Ok},         {Cancel, QMessageBox::Cancel},     {Yes, QMessageBox::Yes},
    {No, QMessageBox::No},         {Abort, QMessageBox::Abort},       {Retry, QMessageBox::Retry},
    {Ignore, QMessageBox::Ignore}, {YesToAll, QMessageBox::YesToAll}, {NoToAll, QMessageBox::NoToAll},
};
} // namespace

DialogService& dialogs() {
    return *current();
}

void setDialogService(std::shared_ptr<DialogService> service) {
    // An empty pointer puts a new Qt service in place, so dialogs() always has one to return.
    current() = service ? std::move(service) : std::make_shared<QtDialogService>();
}

namespace {
// A question asked while a window is kept on top (the busy window during a job) is kept on top
// too: the desktop puts such windows above all others, so it covered the question. Shown
// after it, the question comes above it.
void keepAboveWindowsOnTop(QWidget& box) {
    // Only visible top-level windows other than the box itself count, and one match is enough.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &box && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) {
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            return;
        }
}

std::optional<QString> askLine(QWidget* parent, const QString& caption, const QString& label,
                               QLineEdit::EchoMode echo, const QString& initial) {
    QInputDialog box(parent);
    box.setWindowTitle(caption);
    box.setLabelText(label);
    box.setTextEchoMode(echo);
    box.setTextValue(initial);
    keepAboveWindowsOnTop(box);
    // A rejected dialog gives nullopt; an accepted empty line gives an empty string, not nullopt.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.textValue();
}
} // namespace

Button QtDialogService::ask(QWidget* parent, const QString& caption, const QString& text, unsigned buttons,
                            Icon icon) {
    QMessageBox box(toQt(icon), caption, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText); // messages carry file names, which may look like markup
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal); // sets the window's kind anew
    keepAboveWindowsOnTop(box);
    // Each flag set in buttons adds one standard button, so ask(..., Yes | No) gets exactly two.
    for (auto [ours, theirs] : kButtons)
        if (buttons & ours) {
            QPushButton* button = box.addButton(theirs);
            // Qt's own captions ("Yes to &All") differ from the words the questions use.
            if (ours == YesToAll) button->setText("Yes to all");
            if (ours == NoToAll) button->setText("No to all");
        }
    int pressed = box.exec();
    // exec returns the pressed standard button. Any result outside the table falls back to Cancel
    // when it was offered, else to No.
    for (auto [ours, theirs] : kButtons)
        if (pressed == theirs) return ours;
    return (buttons & Cancel) ? Cancel : No;
}

void QtDialogService::inform(QWidget* parent, const QString& caption, const QString& text, Icon icon) {
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    keepAboveWindowsOnTop(box);
    box.exec();
}

std::optional<QString> QtDialogService::chooseFolder(QWidget* parent, const QString& caption,
                                                     const QString& start) {
    QString folder = QFileDialog::getExistingDirectory(parent, caption, start);
    // Qt reports a cancel as an empty result, so it becomes nullopt; openFile and openFiles follow
    // the same rule.
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

std::optional<QString> QtDialogService::openFile(QWidget* parent, const QString& caption,
                                                 const QString& folder, const QString& filter) {
    QString file = QFileDialog::getOpenFileName(parent, caption, folder, filter);
    return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
}

std::optional<QStringList> QtDialogService::openFiles(QWidget* parent, const QString& caption,
                                                      const QString& folder, const QString& filter) {
    QStringList files = QFileDialog::getOpenFileNames(parent, caption, folder, filter);
    return files.isEmpty() ? std::nullopt : std::optional<QStringList>(files);
}

std::optional<QString> QtDialogService::saveFile(QWidget* parent, const QString& caption,
                                                 const QString& folder, const QString& filter,
                                                 const QString& defaultSuffix, bool askOverwrite) {
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A leading dot is cut, so ".txt" and "txt" give the same suffix.
    dialog.setDefaultSuffix(defaultSuffix.startsWith('.') ? defaultSuffix.mid(1) : defaultSuffix);
    if (!askOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog, or one with nothing selected, gives nullopt; otherwise the first
    // selected file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogService::askText(QWidget* parent, const QString& caption, const QString& label,
                                                const QString& initial) {
    return askLine(parent, caption, label, QLineEdit::Normal, initial);
}

std::optional<QString> QtDialogService::askPassword(QWidget* parent, const QString& caption,
                                                    const QString& label) {
    // Uses the same line dialog as askText, with Password echo and an empty start, in place of the
    // base class's plain askText.
    return askLine(parent, caption, label, QLineEdit::Password, {});
}

} // namespace ui
