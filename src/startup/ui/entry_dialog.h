#pragma once
// The Add program and Edit entry dialog of the Startup Manager: name, command
// line and description, and for a new entry a choice of the applications
// menu's programs that fills them in. It opens without blocking; accepted()
// hands the texts to the window, which writes them.
#include "startup/startup_add.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QDialogButtonBox;

class TEntryDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };
    TEntryDialog(Mode mode, QWidget* parent = nullptr);

    // Edit: the entry's current texts (the command as its Exec value).
    void setTexts(const QString& name, const QString& command, const QString& comment);

    // The texts as entered; the command as an Exec value (a typed command line escaped,
    // a menu program's as it is written).
    std::string name() const;
    // nullopt when a typed command line leaves a quote open.
    std::optional<std::string> execValue() const;
    std::string comment() const;
    std::string icon() const;

private:
    QComboBox* cbMenu; // Add only: "(type a command line)" then the menu's programs
    QLineEdit* ebName;
    QLineEdit* ebCommand;
    QLineEdit* ebComment;
    QDialogButtonBox* buttons;

    void pickProgram(int index);
    void updateOk();

    Mode mode_;
    std::vector<startup::MenuProgram> programs_;
    std::string pickedExec_; // the menu program's Exec while the command field still holds it
    std::string pickedIcon_;
};
