/*
 * Lists what is at one location and shows it as a flat five-column table (name, size, type, date,
 * attributes). BrowseModel holds a vector of BrowseItem and turns each row into display text,
 * icons, fonts and colours. BrowseView builds the path box, Back and Browse over a QTreeView bound
 * to that model. setLocation builds the items for a location, replaces the whole model, moves the
 * path text to the front of the history and enables Back. Clicks, activation, Back, Backspace and
 * Browse are passed on through the std::function members, and each is called only when it has been
 * set.
 */
#include "zipmanager/ui/browse_view.h"

#include "platform/locale_format.h"
#include "platform/storage_facts.h"
#include "platform/time_convert.h"
#include "shell/helpers.h"
#include "shell/ui/file_icons.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace zipmanager::ui {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Archive entries (entryIndex of 0 or more) take their DOS date and time; other items take a count
// of seconds in modified, where 0 means no date and leaves the Date cell blank.
std::optional<platform::FileTime> timeOf(const BrowseItem& item) {
    if (item.entryIndex >= 0) return platform::fromDosDateTime(item.dosTime);
    if (item.modified == 0) return std::nullopt;
    return platform::FileTime(std::chrono::seconds(item.modified));
}

// Letters always come in the order R, H, S, A, so a read-only hidden item gives "RH" and an item
// with no flags gives an empty string.
QString attributeLetters(std::uint32_t a) {
    QString out;
    if (a & platform::attr::ReadOnly) out += 'R';
    if (a & platform::attr::Hidden) out += 'H';
    if (a & platform::attr::System) out += 'S';
    if (a & platform::attr::Archive) out += 'A';
    return out;
}

} // namespace

// A full reset rather than row inserts, so the view drops any selection and current index that
// pointed into the old vector.
void BrowseModel::setItems(std::vector<BrowseItem> items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

// Only the invisible root has rows, which keeps the model a flat table with no children for the
// tree view to expand.
int BrowseModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int BrowseModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count;
}

QVariant BrowseModel::data(const QModelIndex& index, int role) const {
    // Guards against an index left over after a reset has shrunk the list.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const BrowseItem& item = items_[static_cast<std::size_t>(index.row())];
    // No column check here, so a hidden item is struck out across its whole row.
    if (role == Qt::FontRole && (item.attributes & platform::attr::Hidden)) {
        QFont f;
        f.setStrikeOut(true);
        return f;
    }
    // Only the Name cell of a read-only item is dimmed, using the palette's disabled text colour.
    if (role == Qt::ForegroundRole && index.column() == Name && (item.attributes & platform::attr::ReadOnly))
        return QPalette().color(QPalette::Disabled, QPalette::Text);
    if (role == Qt::TextAlignmentRole && index.column() == Size)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Places get the theme's drive icon, falling back to the style's standard drive icon;
    // folder-like items share one folder icon; files are looked up by name.
    if (role == Qt::DecorationRole && index.column() == Name) {
        if (item.kind == BrowseItem::Kind::Place)
            return QIcon::fromTheme("drive-harddisk",
                                    QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon));
        return item.isFolderLike() ? ::ui::fileIcons().folderIcon()
                                   : ::ui::fileIcons().iconFor(qs(item.name));
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Name:
        return qs(item.name);
    // Sizes round up to whole KB: 1024 bytes gives (1024+1023)/1024 = 1, shown as "1 KB", and 1025
    // bytes gives 2, shown as "2 KB".
    case Size:
        // A file of 0 bytes shows 1 KB, as the shell does.
        return item.isFolderLike()
                   ? QString()
                   : QString("%1 KB").arg(std::max<std::uint64_t>(1, (item.size + 1023) / 1024));
    case Type:
        // "/" is the root folder, a path equal to the home path as a string is the home folder,
        // and any other place is a volume.
        if (item.kind == BrowseItem::Kind::Place)
            return item.path == "/"                    ? "Root folder"
                   : qs(item.path) == QDir::homePath() ? "Home folder"
                                                       : "Volume";
        if (item.kind == BrowseItem::Kind::Folder) return "File folder";
        // Anything that is neither a place nor a folder takes its type name from GetFileType on
        // its name.
        return qs(GetFileType(item.name));
    case Date: {
        auto t = timeOf(item);
        return t ? qs(platform::formatDateTime(*t)) : QString();
    }
    case Attributes:
        return attributeLetters(item.attributes);
    }
    return {};
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The order must match the Column enum, since section is used directly as the index.
    static const char* const names[] = {"Name", "Size", "Type", "Date", "Attributes"};
    return section >= 0 && section < Count ? names[section] : QVariant();
}

BrowseView::BrowseView(QWidget* parent) : QWidget(parent) {
    setObjectName("pgBrowse");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    btnBack = new QPushButton("Back", this);
    btnBack->setObjectName("btnBack");
    cbPath = new QComboBox(this);
    cbPath->setObjectName("cbPath");
    cbPath->setEditable(true);
    cbPath->setEnabled(false); // it only shows where the view stands
    btnBrowse = new QPushButton("Browse", this);
    btnBrowse->setObjectName("btnBrowse");
    bar->addWidget(btnBack);
    bar->addWidget(cbPath, 1);
    bar->addWidget(btnBrowse);
    layout->addLayout(bar);
    // The model is parented to the view, so Qt deletes it along with the view.
    model_ = new BrowseModel(this);
    zListView = new QTreeView(this);
    zListView->setObjectName("zListView");
    zListView->setModel(model_);
    zListView->setRootIsDecorated(false);
    zListView->setUniformRowHeights(true); // the list stays virtual for large folders
    zListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    zListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    zListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    zListView->setAllColumnsShowFocus(true);
    // Size is not resized and keeps the header's default width.
    zListView->header()->resizeSection(BrowseModel::Name, 250);
    zListView->header()->resizeSection(BrowseModel::Type, 250);
    zListView->header()->resizeSection(BrowseModel::Date, 150);
    zListView->header()->resizeSection(BrowseModel::Attributes, 100);
    layout->addWidget(zListView, 1);

    // Maps a view index to the model's item, or null for an invalid or out-of-range row.
    auto itemAt = [this](const QModelIndex& i) -> const BrowseItem* {
        return i.isValid() && i.row() < static_cast<int>(items().size())
                   ? &items()[static_cast<std::size_t>(i.row())]
                   : nullptr;
    };
    connect(zListView, &QTreeView::activated, this, [this, itemAt](const QModelIndex& i) {
        // The item is copied before the callback runs, because a callback that calls setLocation
        // replaces the vector the pointer refers to.
        if (const BrowseItem* item = itemAt(i); item && onActivated) onActivated(BrowseItem(*item));
    });
    connect(zListView, &QTreeView::clicked, this, [this, itemAt](const QModelIndex& i) {
        if (const BrowseItem* item = itemAt(i); item && onClicked) onClicked(BrowseItem(*item));
    });
    connect(btnBack, &QPushButton::clicked, this, [this] {
        if (onBack) onBack();
    });
    zListView->installEventFilter(this); // Backspace goes back, as in a file manager
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        if (onBrowse) onBrowse();
    });
}

// The new items are built before any state changes, so an unreadable folder returns false and
// leaves at_, the model and the path box as they were; entries is read only for an archive
// location.
bool BrowseView::setLocation(const BrowseLocation& at, const std::vector<zip::ZipEntry>& entries,
                             QString& error) {
    std::vector<BrowseItem> items;
    switch (at.kind) {
    case BrowseLocation::Kind::Computer:
        items = listComputer(QDir::homePath().toStdString(), platform::mountedVolumes());
        break;
    case BrowseLocation::Kind::Folder: {
        auto listed = listFolder(at.path);
        if (!listed) {
            error = qs(listed.failure().message);
            return false;
        }
        items = std::move(*listed);
        break;
    }
    case BrowseLocation::Kind::Archive:
        items = listArchiveFolder(entries, at.inner);
        break;
    }
    at_ = at;
    model_->setItems(std::move(items));
    const QString text = qs(at.displayText());
    // Keeps each path once, with the newest first: text found at 0 stays put, text found lower
    // down is moved to the top, and text not found (-1) is inserted at the top. For example, [A,
    // B] showing B becomes [B, A].
    const int known = cbPath->findText(text);
    if (known > 0) cbPath->removeItem(known);
    if (known != 0) cbPath->insertItem(0, text);
    cbPath->setCurrentIndex(0);
    // At the top of an archive and at the computer there is nothing to go back to.
    btnBack->setEnabled(at.kind == BrowseLocation::Kind::Folder ||
                        (at.kind == BrowseLocation::Kind::Archive && !at.inner.empty()));
    // An empty list has no row 0 to make current.
    if (model_->rowCount() > 0) {
        // Focus without selecting, so a selection always is what the user picked.
        zListView->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
        zListView->scrollToTop();
    }
    return true;
}

// Backspace is taken even when onBack is unset, so the list never handles it itself.
bool BrowseView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == zListView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        if (onBack) onBack();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Rows come in the order selectedRows gives them, and each item is copied out of the model.
std::vector<BrowseItem> BrowseView::selectedItems() const {
    std::vector<BrowseItem> out;
    for (const QModelIndex& i : zListView->selectionModel()->selectedRows())
        out.push_back(items()[static_cast<std::size_t>(i.row())]);
    return out;
}

// A linear scan with an exact, case-sensitive match; the first row with that name wins.
int BrowseView::rowOf(const QString& name) const {
    for (std::size_t i = 0; i < items().size(); ++i)
        if (qs(items()[i].name) == name) return static_cast<int>(i);
    return -1;
}

} // namespace zipmanager::ui
