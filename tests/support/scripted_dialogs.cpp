/*
 * A dialog service that answers each modal request from a queue of scripted answers and records
 * every request in calls_. install creates one and registers it, so answers must be queued before
 * the code under test opens a dialog. Each dialog method builds a DialogCall and takes the next
 * answer through next. An answer of the wrong kind becomes that dialog's cancel result.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace orvtest {

std::shared_ptr<ScriptedDialogs> ScriptedDialogs::install() {
    auto service = std::make_shared<ScriptedDialogs>();
    ui::setDialogService(service);
    return service;
}

ScriptedDialogs::Answer ScriptedDialogs::next(const DialogCall& call) {
    calls_.push_back(call);
    // Running out of answers fails the test and names the dialog. A cancel is still returned so
    // the code under test can continue.
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected dialog " << call.kind.toStdString() << " \""
                      << call.caption.toStdString() << "\": " << call.text.toStdString();
        return {Answer::Cancelled, ui::NoButton, {}};
    }
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::onePath(const DialogCall& call) {
    Answer a = next(call);
    // Only the first path is used, and an empty list counts as cancelled.
    if (a.kind == Answer::Paths && !a.paths.isEmpty()) return a.paths.first();
    return std::nullopt;
}

ui::Button ScriptedDialogs::ask(QWidget*, const QString& caption, const QString& text, unsigned buttons,
                                ui::Icon) {
    Answer a = next({"ask", caption, text, buttons});
    if (a.kind == Answer::Button) return a.button;
    // A non-Button answer maps to Cancel when the dialog offered it, otherwise to No; for example,
    // Yes|No buttons yield No.
    return (buttons & ui::Cancel) ? ui::Cancel : ui::No;
}

void ScriptedDialogs::inform(QWidget*, const QString& caption, const QString& text, ui::Icon) {
    // Messages need no answer; they are only recorded.
    calls_.push_back({"inform", caption, text, ui::Ok});
}

std::optional<QString> ScriptedDialogs::chooseFolder(QWidget*, const QString& caption, const QString& start) {
    return onePath({"chooseFolder", caption, start, 0});
}

std::optional<QString> ScriptedDialogs::openFile(QWidget*, const QString& caption, const QString& folder,
                                                 const QString&) {
    return onePath({"openFile", caption, folder, 0});
}

std::optional<QStringList> ScriptedDialogs::openFiles(QWidget*, const QString& caption, const QString& folder,
                                                      const QString&) {
    Answer a = next({"openFiles", caption, folder, 0});
    if (a.kind == Answer::Paths && !a.paths.isEmpty()) return a.paths;
    return std::nullopt;
}

std::optional<QString> ScriptedDialogs::saveFile(QWidget*, const QString& caption, const QString& folder,
                                                 const QString&, const QString&, bool) {
    return onePath({"saveFile", caption, folder, 0});
}

std::optional<QString> ScriptedDialogs::askText(QWidget*, const QString& caption, const QString& label,
                                                const QString&) {
    // Text and password prompts reuse a Paths answer, whose first entry stands for the typed text.
    return onePath({"askText", caption, label, 0});
}

std::optional<QString> ScriptedDialogs::askPassword(QWidget*, const QString& caption, const QString& label) {
    return onePath({"askPassword", caption, label, 0});
}

} // namespace orvtest
