#pragma once
// A dialog service for window tests: it records every question and message a
// person would have seen and answers from a script. A question with no scripted
// answer fails the test and is answered with Cancel/No, so a forgotten dialog
// never blocks a test run.
#include "shell/ui/dialog_service.h"

#include <deque>
#include <memory>
#include <vector>

namespace orvtest {

struct DialogCall {
    QString kind; // "ask", "inform", "chooseFolder", "openFile", "openFiles", "saveFile", "askText",
                  // "askPassword" (typed characters hidden)
    QString caption;
    QString text; // message, label or start folder
    unsigned buttons = 0;
};

class ScriptedDialogs : public ui::DialogService {
public:
    // Installs a fresh scripted service and returns it (see DialogScript for the guard).
    static std::shared_ptr<ScriptedDialogs> install();

    // Scripted answers, taken in order by the calls that need one.
    void answer(ui::Button button) { answers_.push_back({Answer::Button, button, {}}); }
    void answerPath(const QString& path) { answers_.push_back({Answer::Paths, ui::NoButton, {path}}); }
    void answerPaths(const QStringList& paths) { answers_.push_back({Answer::Paths, ui::NoButton, paths}); }
    void answerCancel() { answers_.push_back({Answer::Cancelled, ui::NoButton, {}}); }

    const std::vector<DialogCall>& calls() const { return calls_; }
    // The last message shown ("" when none).
    QString lastText() const { return calls_.empty() ? QString() : calls_.back().text; }
    bool allAnswersUsed() const { return answers_.empty(); }

    ui::Button ask(QWidget*, const QString& caption, const QString& text, unsigned buttons,
                   ui::Icon) override;
    void inform(QWidget*, const QString& caption, const QString& text, ui::Icon) override;
    std::optional<QString> chooseFolder(QWidget*, const QString& caption, const QString& start) override;
    std::optional<QString> openFile(QWidget*, const QString& caption, const QString& folder,
                                    const QString& filter) override;
    std::optional<QStringList> openFiles(QWidget*, const QString& caption, const QString& folder,
                                         const QString& filter) override;
    std::optional<QString> saveFile(QWidget*, const QString& caption, const QString& folder,
                                    const QString& filter, const QString& defaultSuffix,
                                    bool askOverwrite) override;
    std::optional<QString> askText(QWidget*, const QString& caption, const QString& label,
                                   const QString& initial) override;
    std::optional<QString> askPassword(QWidget*, const QString& caption, const QString& label) override;

private:
    struct Answer {
        enum Kind { Cancelled, Button, Paths } kind;
        ui::Button button;
        QStringList paths;
    };
    // The next scripted answer; a Cancelled one when the script ran out (the test fails).
    Answer next(const DialogCall& call);
    std::optional<QString> onePath(const DialogCall& call);

    std::deque<Answer> answers_;
    std::vector<DialogCall> calls_;
};

// Installs scripted dialogs for one test and restores the real ones afterwards.
struct DialogScript {
    std::shared_ptr<ScriptedDialogs> dialogs = ScriptedDialogs::install();
    ~DialogScript() { ui::setDialogService(nullptr); }
    ScriptedDialogs* operator->() const { return dialogs.get(); }
};

} // namespace orvtest
