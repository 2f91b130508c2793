/*
 * Shows the list of duplicate names beside a status row and an open-last link, and turns their
 * clicks into signals for the page. NodeListModel reads each row by pointer from a record vector
 * and an icon vector held by the caller, so setNodes must be called again whenever either vector
 * is replaced or resized. SummaryDelegate paints each record's summary to the right of its name.
 * TNavigator_f builds the widgets, forwards clicks and right clicks, tints the link under the
 * mouse and ignores close requests.
 */
#include "duplicates/ui/navigator.h"

#include "duplicates/ui/view_helpers.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/widgets.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Draws an entry's summary after its name, small and blue (red under the mouse),
// lighter on a dark base so it stays readable.
class SummaryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        QString name = o.text;
        // The base class paints the icon and name from the untouched option; the copy filled by
        // initStyleOption is used only to measure the name.
        QStyledItemDelegate::paint(p, option, index);
        QString summary = index.data(NodeListModel::SummaryRole).toString();
        if (summary.isEmpty()) return;
        // The summary starts 8 px past the icon, then after the name's width and 6 px more. For
        // example, with the rect's left edge at 0, a 16 px icon and an 80 px name, the summary is
        // drawn from x = 110.
        int textLeft = o.rect.left() + o.decorationSize.width() + 8;
        int nameWidth = o.fontMetrics.horizontalAdvance(name);
        QFont f = o.font;
        f.setPointSize(8);
        f.setBold(false);
        // The painter state is saved and restored, so the smaller font and the pen do not carry
        // over to later items.
        p->save();
        p->setFont(f);
        p->setPen(duplicates::view::summaryColor(o.palette.color(QPalette::Base),
                                                 o.state & QStyle::State_MouseOver));
        p->drawText(QRect(textLeft + nameWidth + 6, o.rect.top(), o.rect.width(), o.rect.height()),
                    Qt::AlignVCenter | Qt::AlignLeft, summary);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Widens the hint by the summary's width in 8-point text plus 12 px, and fixes every row
        // at 21 px to suit the view's uniform row heights.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        QFont f = option.font;
        f.setPointSize(8);
        s.rwidth() +=
            QFontMetrics(f).horizontalAdvance(index.data(NodeListModel::SummaryRole).toString()) + 12;
        s.setHeight(21);
        return s;
    }
};

} // namespace

void NodeListModel::setNodes(const std::vector<duplicates::TNodeRecord>* nodes,
                             const std::vector<QIcon>* icons) {
    beginResetModel();
    nodes_ = nodes;
    icons_ = icons;
    endResetModel();
}

int NodeListModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat list: a valid parent has no rows, and with no record list there are no
    // rows at all.
    return parent.isValid() || !nodes_ ? 0 : int(nodes_->size());
}

QVariant NodeListModel::data(const QModelIndex& index, int role) const {
    // Rows past the record vector's end return nothing, which covers a vector that shrank before
    // setNodes was called again.
    if (!index.isValid() || !nodes_ || index.row() >= int(nodes_->size())) return {};
    const duplicates::TNodeRecord& n = (*nodes_)[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return duplicates::view::shownPath(n.NodeName);
    case SummaryRole:
        return QString::fromStdString(n.NodeSummary);
    case Qt::ToolTipRole:
        return duplicates::view::shownPath(n.NodePath);
    case Qt::DecorationRole:
        // An icon is returned only when NodeImage indexes into the icon vector; otherwise the row
        // has no icon.
        if (icons_ && n.NodeImage >= 0 && n.NodeImage < int(icons_->size())) return (*icons_)[n.NodeImage];
        break;
    }
    return {};
}

TNavigator_f::TNavigator_f(QWidget* parent) : QWidget(parent) {
    setObjectName("Navigator_f");
    setWindowTitle("Navigator");
    resize(391, 534);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlTrees = new QWidget(this);
    pnlTrees->setObjectName("pnlTrees");
    outer->addWidget(pnlTrees);
    auto* v = new QVBoxLayout(pnlTrees);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    jvDupNodes = new QTreeWidget(pnlTrees);
    jvDupNodes->setObjectName("jvDupNodes");
    jvDupNodes->setHeaderHidden(true);
    jvDupNodes->setRootIsDecorated(false);
    jvDupNodes->setIndentation(27);
    // The status tree is fixed at about one row's height with no scroll bar, so only the status
    // node shows.
    jvDupNodes->setFixedHeight(33);
    jvDupNodes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    jvDupNodes->setStyleSheet(
        "QTreeWidget { background: white; color: black; } QTreeWidget::item:selected { color: blue; }");
    statusNode = new QTreeWidgetItem(jvDupNodes, QStringList{"Click to start or use the Start button."});
    statusNode->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogContentsView));
    v->addWidget(jvDupNodes);

    lblOpenLast = new ui::ClickLabel("Open last duplicate files search", pnlTrees);
    lblOpenLast->setObjectName("lblOpenLast");
    lblOpenLast->setAlignment(Qt::AlignCenter);
    lblOpenLast->setCursor(Qt::PointingHandCursor);
    // Hover events reach the event filter installed next, which gives the link its hover color.
    lblOpenLast->setAttribute(Qt::WA_Hover);
    lblOpenLast->installEventFilter(this);
    v->addWidget(lblOpenLast);

    nodes = new NodeListModel(this);
    vVNodes = new QTreeView(pnlTrees);
    vVNodes->setObjectName("vVNodes");
    vVNodes->setHeaderHidden(true);
    vVNodes->setRootIsDecorated(false);
    vVNodes->setUniformRowHeights(true);
    vVNodes->setMouseTracking(true);
    vVNodes->setCursor(Qt::PointingHandCursor);
    vVNodes->setItemDelegate(new SummaryDelegate(vVNodes));
    vVNodes->setModel(nodes);
    v->addWidget(vVNodes, 1);

    vVNodes->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates and is mapped to screen coordinates before the
    // signal is sent.
    connect(vVNodes, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { emit entryMenuRequested(vVNodes->viewport()->mapToGlobal(p)); });
    connect(jvDupNodes, &QTreeWidget::itemClicked, this, [this] { emit statusNodeClicked(); });
    connect(vVNodes, &QTreeView::clicked, this, [this](const QModelIndex& i) { emit entryClicked(i.row()); });
    connect(lblOpenLast, &ui::ClickLabel::clicked, this, [this] {
        // A disabled link emits nothing, even if the click still arrives.
        if (lblOpenLast->isEnabled()) emit openLastClicked();
    });
}

void TNavigator_f::setStatusText(const QString& text) {
    statusNode->setText(0, text);
}

QString TNavigator_f::statusText() const {
    return statusNode->text(0);
}

void TNavigator_f::setStatusEnabled(bool enabled) {
    // Disabling the status tree also blocks its click signal until it is enabled again.
    jvDupNodes->setEnabled(enabled);
}

void TNavigator_f::setNodes(const std::vector<duplicates::TNodeRecord>* nodeList,
                            const std::vector<QIcon>* icons) {
    nodes->setNodes(nodeList, icons);
}

void TNavigator_f::hideOpenLast() {
    lblOpenLast->hide();
}

void TNavigator_f::lockWhileBusy(shell::BusyLocks& locks) {
    ui::lockWhileBusy(locks, "jvDupNodes", jvDupNodes);
    ui::lockWhileBusy(locks, "lblOpenLast", lblOpenLast);
}

void TNavigator_f::closeEvent(QCloseEvent* e) {
    // Hidden through "Hide Duplicates Navigator" only.
    e->ignore();
}

bool TNavigator_f::eventFilter(QObject* watched, QEvent* event) {
    // On Enter the link takes the summary color chosen for the window background; on Leave it goes
    // back to the palette's text color. Every event is then handed on to the base filter.
    if (watched == lblOpenLast && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QPalette p = lblOpenLast->palette();
        p.setColor(QPalette::WindowText,
                   event->type() == QEvent::Enter
                       ? duplicates::view::summaryColor(palette().color(QPalette::Window), false)
                       : palette().color(QPalette::WindowText));
        lblOpenLast->setPalette(p);
    }
    return QWidget::eventFilter(watched, event);
}
