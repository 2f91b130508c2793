/*
 * A search panel for an archive tree that it does not own. Each search flattens the tree into a
 * list of every node, picks a start and a direction (from the top, below the current node or above
 * it), and selects the first node whose column-0 text a LocateRule accepts. Depending on the
 * chosen option, it then calls makeActive with that node, does nothing more, or calls closeActive.
 * If nothing is found, a button search or Enter asks whether to restart from the top, and the
 * restart does not ask again. Clicking the X label hides the panel.
 */
#include "zipmanager/ui/locate_panel.h"

#include "shell/ui/dialog_service.h"
#include "shell/ui/shell_services.h"
#include "zipmanager/locate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace zipmanager::ui {

LocatePanel::LocatePanel(::ui::ShellServices& host, QTreeWidget* tree, QWidget* parent)
    : QWidget(parent), host_(host), tree_(tree) {
    setObjectName("pnlFind");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    cbWord = new QCheckBox("Whole words only", this);
    cbWord->setObjectName("cbWord");
    lblClose = new QLabel("X", this);
    lblClose->setObjectName("lblClose");
    lblClose->setCursor(Qt::PointingHandCursor);
    lblClose->setToolTip("Hide");
    // A QLabel has no click signal, so the release of a mouse button on it is caught here instead.
    lblClose->installEventFilter(this);
    top->addWidget(cbWord);
    top->addStretch();
    top->addWidget(lblClose);
    layout->addLayout(top);
    searchBox = new QLineEdit(this);
    searchBox->setObjectName("SearchBox1");
    setFocusProxy(searchBox); // focusing the panel puts the cursor in its search box
    searchBox->setPlaceholderText("Locate...");
    layout->addWidget(searchBox);
    auto* buttons = new QGridLayout;
    btnDown = new QPushButton("Search down", this);
    btnDown->setObjectName("btnDown");
    btnUP = new QPushButton("Search up", this);
    btnUP->setObjectName("btnUP");
    btnRestart = new QPushButton("Restart from begining", this);
    btnRestart->setObjectName("btnRestart");
    buttons->addWidget(btnDown, 0, 0);
    buttons->addWidget(btnUP, 0, 1);
    buttons->addWidget(btnRestart, 1, 0, 1, 2);
    layout->addLayout(buttons);
    auto* options = new QGroupBox("Options", this);
    options->setObjectName("rgOptions");
    options->setToolTip("Specify what to do when archive located.");
    auto* optionsLayout = new QVBoxLayout(options);
    rbMakeActive = new QRadioButton("Make active", options);
    rbFindOnly = new QRadioButton("Find only", options);
    rbCloseActive = new QRadioButton("Close active", options);
    rbMakeActive->setObjectName("rbMakeActive");
    rbFindOnly->setObjectName("rbFindOnly");
    rbCloseActive->setObjectName("rbCloseActive");
    rbMakeActive->setChecked(true);
    optionsLayout->addWidget(rbMakeActive);
    optionsLayout->addWidget(rbFindOnly);
    optionsLayout->addWidget(rbCloseActive);
    layout->addWidget(options);

    // Enter searches the whole tree from the top, not from the current node.
    connect(searchBox, &QLineEdit::returnPressed, this, &LocatePanel::SearchBox1InvokeSearch);
    connect(btnDown, &QPushButton::clicked, this, &LocatePanel::btnDownClick);
    connect(btnUP, &QPushButton::clicked, this, &LocatePanel::btnUPClick);
    connect(btnRestart, &QPushButton::clicked, this, &LocatePanel::btnRestartClick);
}

bool LocatePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblClose && event->type() == QEvent::MouseButtonRelease) {
        hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LocatePanel::SearchBox1InvokeSearch() {
    locate(Range::All, true);
}

void LocatePanel::btnDownClick() {
    locate(Range::Down, true);
}

void LocatePanel::btnUPClick() {
    locate(Range::Up, true);
}

// A restart that finds nothing shows a plain message and does not ask again, so a not-found search
// never loops.
void LocatePanel::btnRestartClick() {
    if (searchBox->text().isEmpty()) return;
    if (!locate(Range::All, false))
        host_.dialogs().inform(host_.window(), "Locate", "Nothing found that matches search criteria.");
}

bool LocatePanel::locate(Range range, bool askToRestart) {
    const QString text = searchBox->text();
    if (text.isEmpty()) return false;
    const LocateRule rule(text.toStdString(), cbWord->isChecked());
    QList<QTreeWidgetItem*> nodes;
    // The iterator visits every node, collapsed or not, parents before their children, so list
    // order is top-to-bottom order with everything expanded.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        nodes.push_back(*it);
    // -1 when there is no current node. With 5 nodes and node 2 current, Down scans 3 and 4, Up
    // scans 1 and 0, and All always scans 0 to 4.
    const qsizetype selected = nodes.indexOf(tree_->currentItem());
    qsizetype from = 0, to = nodes.size(), step = 1;
    if (range == Range::Down) from = selected + 1; // no selection: from the first node
    if (range == Range::Up) {
        from = selected - 1; // no selection: nothing above
        to = -1;
        step = -1;
    }
    for (qsizetype i = from; i != to && i >= 0 && i < nodes.size(); i += step) {
        QTreeWidgetItem* node = nodes[i];
        // The rule is also told whether the node has children.
        if (!rule.matches(node->text(0).toStdString(), node->childCount() > 0)) continue;
        tree_->setCurrentItem(node);
        tree_->scrollToItem(node);
        // "Find only" calls neither action, and each action is skipped when it has not been
        // supplied.
        if (rbMakeActive->isChecked() && makeActive) makeActive(node);
        if (rbCloseActive->isChecked() && closeActive) closeActive();
        return true;
    }
    if (!askToRestart) return false;
    const QString question = "Search string \"" + QString::fromStdString(rule.text()) +
                             "\" not found. Would you like to start from the top?";
    // Only Yes restarts, and this call returns false whatever the restart finds; No and Cancel
    // just return false.
    if (host_.dialogs().ask(host_.window(), "Locate", question, ::ui::Yes | ::ui::No | ::ui::Cancel) ==
        ::ui::Yes)
        btnRestartClick();
    return false;
}

} // namespace zipmanager::ui
