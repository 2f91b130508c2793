/*
 * Builds the Add and Edit dialog and turns its fields into the values the window writes. In Add
 * mode the combo box lists the menu's programs after a placeholder row; picking one fills all
 * three fields and remembers its Exec and icon, and picking the placeholder forgets them. OK stays
 * enabled only while name and command hold more than blanks. execValue hands back the command
 * unchanged in Edit mode or while it equals the picked Exec, and otherwise escapes the typed line.
 */
#include "startup/ui/entry_dialog.h"

#include "startup/desktop_file.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEntryDialog::TEntryDialog(Mode mode, QWidget* parent) : QDialog(parent), mode_(mode) {
    setObjectName("EntryDialog");
    setWindowTitle(mode == Mode::Add ? "Add a startup program" : "Edit startup entry");
    // The dialog deletes itself once closed, so its values have to be read before that, from a
    // slot on accepted().
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cbMenu = new QComboBox(this);
    cbMenu->setObjectName("cbMenu");
    cbMenu->addItem("(type a command line below)");
    if (mode == Mode::Add) {
        programs_ = startup::menuPrograms();
        for (const auto& p : programs_)
            cbMenu->addItem(QString::fromStdString(p.name));
        form->addRow("&Program:", cbMenu);
    } else {
        // In Edit mode programs_ stays empty and the combo keeps only the placeholder, so
        // pickProgram never records a pick.
        cbMenu->hide();
    }
    ebName = new QLineEdit(this);
    ebName->setObjectName("ebName");
    ebCommand = new QLineEdit(this);
    ebCommand->setObjectName("ebCommand");
    ebCommand->setMinimumWidth(360);
    ebComment = new QLineEdit(this);
    ebComment->setObjectName("ebComment");
    form->addRow("&Name:", ebName);
    form->addRow("&Command:", ebCommand);
    form->addRow("&Description:", ebComment);
    layout->addLayout(form);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the items are added, so selecting the first item while filling the list does
    // not call pickProgram.
    connect(cbMenu, &QComboBox::currentIndexChanged, this, &TEntryDialog::pickProgram);
    connect(ebName, &QLineEdit::textChanged, this, &TEntryDialog::updateOk);
    connect(ebCommand, &QLineEdit::textChanged, this, &TEntryDialog::updateOk);
    // Run once so that OK starts disabled while the fields of a new entry are empty.
    updateOk();
}

void TEntryDialog::setTexts(const QString& name, const QString& command, const QString& comment) {
    ebName->setText(name);
    ebCommand->setText(command);
    ebComment->setText(comment);
}

void TEntryDialog::pickProgram(int index) {
    // Combo index 0 is the placeholder, so program i sits at index i + 1; e.g. index 3 picks
    // programs_[2]. Any index out of range clears the pick.
    if (index <= 0 || index > int(programs_.size())) {
        pickedExec_.clear();
        pickedIcon_.clear();
        return;
    }
    const startup::MenuProgram& p = programs_[std::size_t(index - 1)];
    pickedExec_ = p.exec;
    pickedIcon_ = p.icon;
    ebName->setText(QString::fromStdString(p.name));
    // Putting p.exec in the command field is what lets execValue recognise the text as an Exec
    // value and pass it through unescaped.
    ebCommand->setText(QString::fromStdString(p.exec));
    ebComment->setText(QString::fromStdString(p.comment));
}

void TEntryDialog::updateOk() {
    bool filled = !ebName->text().trimmed().isEmpty() && !ebCommand->text().trimmed().isEmpty();
    buttons->button(QDialogButtonBox::Ok)->setEnabled(filled);
}

std::string TEntryDialog::name() const {
    return ebName->text().trimmed().toStdString();
}

std::optional<std::string> TEntryDialog::execValue() const {
    std::string typed = ebCommand->text().trimmed().toStdString();
    // An edit shows the Exec value and a picked program's Exec is one already; a typed line is escaped.
    if (mode_ == Mode::Edit || (!pickedExec_.empty() && typed == pickedExec_)) return typed;
    // Whatever escapeDesktopExec gives, nullopt included, is returned as it is.
    return startup::escapeDesktopExec(typed);
}

std::string TEntryDialog::comment() const {
    return ebComment->text().trimmed().toStdString();
}

std::string TEntryDialog::icon() const {
    // With no program picked there is no icon, whatever pickedIcon_ last held.
    return pickedExec_.empty() ? std::string() : pickedIcon_;
}
