#include "zipmanager/ui/search_dialog.h"

#include "shell/ui/dialog_service.h"
#include "shell/ui/shell_services.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zipmanager::ui {

TSearch_f::TSearch_f(::ui::ShellServices& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName("TSearch_f");
    setWindowTitle("Search for Zip archives");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Location:", this));
    edFolder = new QLineEdit(QDir::homePath(), this);
    edFolder->setObjectName("edFolder");
    row->addWidget(edFolder, 1);
    btnBrowse = new QPushButton("+", this);
    btnBrowse->setObjectName("btnBrowse");
    row->addWidget(btnBrowse);
    layout->addLayout(row);
    auto* scope = new QHBoxLayout;
    rbCurrent = new QRadioButton("Current folder", this);
    rbCurrent->setObjectName("rbCurrent");
    rbAll = new QRadioButton("All subfolders", this);
    rbAll->setObjectName("rbAll");
    rbAll->setChecked(true);
    scope->addWidget(rbCurrent);
    scope->addWidget(rbAll);
    scope->addStretch();
    layout->addLayout(scope);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSearch = new QPushButton("Search", this);
    btnSearch->setObjectName("btnSearch");
    btnStop = new QPushButton("Stop", this);
    btnStop->setObjectName("btnStop");
    btnStop->setEnabled(false);
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnStop);
    layout->addLayout(buttons);
    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setTextFormat(Qt::PlainText);
    layout->addWidget(StatusBar1);
    resize(520, 160);

    connect(btnSearch, &QPushButton::clicked, this, &TSearch_f::btnSearchClick);
    connect(btnStop, &QPushButton::clicked, this, &TSearch_f::btnStopClick);
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        if (auto chosen = host_.dialogs().chooseFolder(this, "Search for Zip archives", folder()))
            setFolder(*chosen);
    });
}

void TSearch_f::setFolder(const QString& folder) {
    edFolder->setText(folder);
}

QString TSearch_f::folder() const {
    return edFolder->text();
}

void TSearch_f::setStatus(const QString& text) {
    StatusBar1->setText(text);
}

QString TSearch_f::status() const {
    return StatusBar1->text();
}

void TSearch_f::setSearching(bool searching) {
    btnSearch->setEnabled(!searching);
    btnStop->setEnabled(searching);
    edFolder->setEnabled(!searching);
    btnBrowse->setEnabled(!searching);
    rbCurrent->setEnabled(!searching);
    rbAll->setEnabled(!searching);
}

void TSearch_f::btnSearchClick() {
    const QString f = folder().trimmed();
    if (!QDir::isAbsolutePath(f) || !QDir(f).exists()) {
        host_.dialogs().inform(this, "Information", "Choose an existing folder to search.");
        return;
    }
    stop_ = false;
    setSearching(true);
    if (onSearch) onSearch(f, rbAll->isChecked());
    setSearching(false);
    accept();
}

void TSearch_f::btnStopClick() {
    if (host_.dialogs().ask(this, "Confirm", "Stop Search?", ::ui::Yes | ::ui::No) != ::ui::Yes) return;
    stop_ = true;
}

} // namespace zipmanager::ui
