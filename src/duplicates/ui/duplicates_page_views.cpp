// The navigator's clicks, the grouped view and the result filters.
#include "duplicates/ui/clone_model.h"
#include "duplicates/ui/duplicates_page.h"
#include "duplicates/ui/navigator.h"
#include "duplicates/ui/result_filter.h"
#include "duplicates/ui/view_helpers.h"
#include "platform/file_info.h"
#include "platform/locale_format.h"
#include "platform/paths.h"
#include "shell/helpers.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/job_runner.h"
#include "shell/ui/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <chrono>
#include <set>
#include <unordered_set>

namespace {

constexpr int kFooterRole = Qt::UserRole + 1; // true on a group's footer row
constexpr int kSizeRole = Qt::UserRole + 2;   // a row's file size
constexpr int kGroupRole = Qt::UserRole + 3;  // a group row's GroupIndex
// The native path bytes are stored under the page's public role, so checkedGroupedPaths and
// dropGroupedRows can read them back as GroupedPathRole.
constexpr int kNativePathRole = DuplicatesPage::GroupedPathRole;

// Converts the editor's date-time to the file-time clock through milliseconds since the epoch, so
// anything finer than a millisecond is dropped.
[[maybe_unused]] platform::FileTime toFileTime(const QDateTime& t) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

// True only when the child at that row exists and carries the footer flag. File rows never set the
// flag, and a missing child also counts as not a footer.
bool isFooter(const QStandardItem* group, int row) {
    QStandardItem* c = group->child(row, 0);
    return c && c->data(kFooterRole).toBool();
}

} // namespace

// Gate for actions that need the unfiltered list. It returns false when no filter is on, so the
// caller goes ahead. Otherwise it tells the user why, with the given text or a default message
// when that text is empty, opens the Filters panel and returns true so the caller stops.
bool DuplicatesPage::refuseUnderFilter(const QString& text) {
    if (!ActiveFilters) return false;
    host().dialogs().inform(
        host().window(), "Information",
        text.isEmpty() ? QString("Not available with filters active, disable filters to continue") : text);
    host().showSidePanel(ui::SidePanel::Filters, true);
    return true;
}

// --- Navigator

void DuplicatesPage::jvdupNodesClick() {
    // Shows the full list. The grouped view is emptied and the marked counters are reset first, so
    // no totals carry over. The status node stays disabled while this runs and is enabled again on
    // both paths below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnSaveClones->setEnabled(true);
    btnOpen->setEnabled(true);
    groups->removeRows(0, groups->rowCount());
    fItemsCount = 0;
    fItemsSize = 0;
    host().setInfoText({});
    host().setWarningVisible(false);
    navigator_->setStatusEnabled(false);
    // With no results loaded, a click starts a new search instead. The wait cursor is restored
    // before the search so it is not left on during it.
    if (FIDListB.empty()) {
        QApplication::restoreOverrideCursor();
        btnSearchClick();
        navigator_->setStatusEnabled(true);
        return;
    }
    // Any active filter is dropped so the list comes back unfiltered before page 1 is shown.
    btnClearFilterClick();
    pgClones->setCurrentIndex(1);
    pnlDuplicates->show();
    navigator_->setStatusEnabled(true);
    QApplication::restoreOverrideCursor();
}

void DuplicatesPage::vVNodesNodeClick(int row) {
    // Any row outside FIDListN's range is ignored.
    if (row < 0 || row >= int(FIDListN.size())) return;
    btnClearFilterClick();
    host().setWarningVisible(false);
    host().setWarningVisible(false);
    // settingMarks_ is held true only around clearSelection, then markedChanged runs once by hand.
    if (lvClones->selectionModel()->hasSelection()) {
        settingMarks_ = true;
        lvClones->clearSelection();
        settingMarks_ = false;
        markedChanged(); // every count shown follows the marks
    }
    fItemsCount = 0;
    fItemsSize = 0;
    // Page 0 is the grouped view; saving and opening are disabled while it shows.
    pgClones->setCurrentIndex(0);
    btnSaveClones->setEnabled(false);
    btnOpen->setEnabled(false);
    // The info text is cleared only when no grouped row is current.
    if (!groupedList->currentIndex().isValid()) host().setInfoText({});
    // When several groups are allowed, the earlier groups stay and this name's files are added to
    // them; otherwise the view starts empty.
    if (groups->rowCount() > 0 && !multipleGroupsAction->isChecked())
        groups->removeRows(0, groups->rowCount());
    ShowNameGroups(FIDListN[row].NodeName);
    pnlDuplicates->show();
}

// --- Grouped view

QStandardItem* DuplicatesPage::groupItemFor(std::int32_t groupIndex, const QString& name) {
    // Groups are looked up by GroupIndex, so every call with the same index joins one group row,
    // whatever name it passes; a new row is made only when none matches.
    for (int r = 0; r < groups->rowCount(); ++r) {
        QStandardItem* g = groups->item(r, 0);
        if (g->data(kGroupRole).toInt() == groupIndex) return g;
    }
    // A new group row is bold, neither selectable nor editable, spans all columns and starts
    // expanded. Its text is the name given by the first caller.
    auto* g = new QStandardItem(name);
    g->setData(groupIndex, kGroupRole);
    g->setEditable(false);
    g->setSelectable(false);
    QFont f = g->font();
    f.setBold(true);
    g->setFont(f);
    groups->appendRow(g);
    groupedList->setFirstColumnSpanned(g->row(), {}, true);
    groupedList->expand(g->index());
    return g;
}

void DuplicatesPage::ShowNameGroups(const std::string& name) {
    // Paths and names are compared and kept as the system's bytes: a name that is
    // no valid text, or that ends in a blank, must still find its files.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Collects the native paths already listed in any group, so a file already shown is skipped
    // and clicking the same name twice adds nothing.
    std::unordered_set<std::string> shown;
    for (int r = 0; r < groups->rowCount(); ++r) {
        QStandardItem* g = groups->item(r, 0);
        for (int c = 0; c < g->rowCount(); ++c)
            if (!isFooter(g, c))
                shown.insert(g->child(c, 0)->data(kNativePathRole).toByteArray().toStdString());
    }
    const QString shownName = duplicates::view::shownPath(name);
    for (std::size_t i = 0; i < FIDListB.size(); ++i) {
        const duplicates::TCloneRecord& rec = FIDListB[i];
        const std::string& path = rec.FileName;
        // Only records whose name part equals the clicked name byte for byte are taken. A record
        // whose file is gone or is not a regular file is left out without a message.
        if (shown.count(path) || platform::fileNamePart(path) != name) continue;
        auto details = platform::fileDetails(path);
        if (!details || details->kind != platform::FileKind::Regular) continue;
        shown.insert(path);
        QStandardItem* g = groupItemFor(rec.GroupIndex, shownName);
        // The extension is taken from the clicked name, so every row added by this call shows the
        // same one.
        std::string extension = platform::extensionPart(name);
        auto size = static_cast<qint64>(details->size);
        // The columns are path, extension, display size, last write time and group index, followed
        // by the record's index i in FIDListB, which ties the row back to its record.
        QList<QStandardItem*> row{
            new QStandardItem(duplicates::view::shownPath(path)),
            new QStandardItem(duplicates::view::shownPath(extension)),
            new QStandardItem(QString::fromStdString(ConvertToDisplaySize(size))),
            new QStandardItem(QString::fromStdString(platform::formatDateTime(details->lastWrite))),
            new QStandardItem(QString::number(rec.GroupIndex)),
            new QStandardItem(QString::number(i))};
        for (QStandardItem* it : row)
            it->setEditable(false);
        // A reference row has no check box: it is never marked.
        row[0]->setCheckable(!rec.Reference);
        // The byte size and native path are kept on column 0 for totals, marking and removal; the
        // display texts are never read back.
        row[0]->setData(size, kSizeRole);
        row[0]->setData(QByteArray::fromStdString(path), kNativePathRole);
        row[0]->setToolTip(row[0]->text());
        if (rec.Reference) {
            for (QStandardItem* it : row) {
                QFont f = it->font();
                f.setItalic(true);
                it->setFont(f);
                it->setToolTip(it->text() + "\n" + duplicates::view::kReferenceTip);
            }
            // Beside the italics and tooltip, the group column also carries a text mark on
            // reference rows.
            row[4]->setText(row[4]->text() + duplicates::view::kReferenceMark);
        }
        // The icon is set only when the index falls inside imClones; any other row gets no icon.
        if (rec.ImageIndex >= 0 && rec.ImageIndex < int(imClones.size()))
            row[0]->setIcon(imClones[rec.ImageIndex]);
        // Rows go before the group's footer, which is rebuilt below.
        int at = g->rowCount();
        // Removing the footer first keeps the new row after the other files, and placeGroupTexts
        // then appends a fresh footer.
        if (at > 0 && isFooter(g, at - 1)) g->removeRow(at - 1);
        g->appendRow(row);
    }
    placeGroupTexts();
    groupedList->expandAll();
    QApplication::restoreOverrideCursor();
}

// Rebuilds every group's footer from its current children, so it must run after any rows are added
// or removed.
void DuplicatesPage::placeGroupTexts() {
    int place = host().listLook().placeGroup;
    for (int r = 0; r < groups->rowCount(); ++r) {
        QStandardItem* g = groups->item(r, 0);
        // The old footer is removed first, so neither the sum nor the count includes it.
        if (g->rowCount() > 0 && isFooter(g, g->rowCount() - 1)) g->removeRow(g->rowCount() - 1);
        qint64 total = 0;
        // The count includes reference rows. For example, rows of 1000 and 2500 bytes give a total
        // of 3500, shown through ConvertToDisplaySize as "... found in 2 duplicate files."
        int count = g->rowCount();
        for (int c = 0; c < count; ++c)
            total += g->child(c, 0)->data(kSizeRole).toLongLong();
        // A look setting of 2 centers every group. A setting of 0 alternates left and center using
        // the isOdd member, which keeps its value across calls. Any other value aligns left.
        Qt::Alignment align = Qt::AlignLeft;
        if (place == 2)
            align = Qt::AlignHCenter;
        else if (place == 0) {
            align = isOdd ? Qt::AlignLeft : Qt::AlignHCenter;
            isOdd = !isOdd;
        }
        g->setTextAlignment(align | Qt::AlignVCenter);
        auto* footer = new QStandardItem(QString::fromStdString(ConvertToDisplaySize(total)) + " found in " +
                                         QString::number(count) + " duplicate files.");
        footer->setData(true, kFooterRole);
        footer->setEditable(false);
        footer->setSelectable(false);
        footer->setTextAlignment(align | Qt::AlignVCenter);
        footer->setForeground(QColor(0x40, 0x40, 0x80));
        QFont f = footer->font();
        f.setItalic(true);
        footer->setFont(f);
        g->appendRow(footer);
        // The footer spans all columns inside its group, just as the group row does at the top
        // level.
        groupedList->setFirstColumnSpanned(footer->row(), g->index(), true);
    }
}

void DuplicatesPage::updateGroupWarnings() {
    // Recounts the marks from the check boxes and restyles the rows. The static flag stops
    // re-entry: the font and icon changes below emit itemChanged, whose handler would call this
    // again.
    static bool busy = false;
    if (busy) return;
    busy = true;
    int highlight = host().listLook().highlight;
    bool anyFull = false;
    int checked = 0;
    qint64 bytes = 0;
    for (int r = 0; r < groups->rowCount(); ++r) {
        QStandardItem* g = groups->item(r, 0);
        int rows = 0, marked = 0;
        for (int c = 0; c < g->rowCount(); ++c) {
            if (isFooter(g, c)) continue;
            ++rows;
            bool on = g->child(c, 0)->checkState() == Qt::Checked;
            if (on) {
                ++marked;
                bytes += g->child(c, 0)->data(kSizeRole).toLongLong();
            }
            for (int col = 0; col < 6; ++col) {
                QStandardItem* it = g->child(c, col);
                QFont f = it->font();
                // Marked rows are struck out when highlight is 1 and shown bold otherwise;
                // unmarked rows get neither.
                f.setBold(on && highlight != 1);
                f.setStrikeOut(on && highlight == 1);
                it->setFont(f);
            }
        }
        // A group is full when it has file rows and every one of them is marked. For example, 3
        // rows with 3 marked is full, but 3 rows with 2 marked is not. Each row of a full group
        // shows the warning icon in the group column, and any full group raises the page warning.
        bool full = rows > 0 && marked == rows;
        anyFull = anyFull || full;
        checked += marked;
        for (int c = 0; c < g->rowCount(); ++c)
            if (!isFooter(g, c)) g->child(c, 4)->setIcon(full ? warningIcon_ : QIcon());
    }
    // The page counters are replaced by this recount, not added to.
    fItemsCount = checked;
    fItemsSize = bytes;
    updateTotalsText();
    updateWarning(anyFull);
    busy = false;
}

int DuplicatesPage::checkedGroupedRows() const {
    int n = 0;
    for (int r = 0; r < groups->rowCount(); ++r) {
        QStandardItem* g = groups->item(r, 0);
        for (int c = 0; c < g->rowCount(); ++c)
            if (!isFooter(g, c) && g->child(c, 0)->checkState() == Qt::Checked) ++n;
    }
    return n;
}

// Only checkable rows can pass, so footers and reference rows are never returned. The paths are
// the native bytes stored on column 0.
std::vector<std::string> DuplicatesPage::checkedGroupedPaths() const {
    std::vector<std::string> paths;
    for (int r = 0; r < groups->rowCount(); ++r) {
        QStandardItem* g = groups->item(r, 0);
        for (int c = 0; c < g->rowCount(); ++c) {
            QStandardItem* row = g->child(c, 0);
            if (row && row->isCheckable() && row->checkState() == Qt::Checked)
                paths.push_back(row->data(GroupedPathRole).toByteArray().toStdString());
        }
    }
    return paths;
}

// Removes the rows whose native path is in removed. Groups and rows are walked from the end, so
// each removal leaves the indices still to be visited unchanged.
void DuplicatesPage::dropGroupedRows(const std::vector<std::string>& removed) {
    std::set<std::string> gone(removed.begin(), removed.end());
    for (int g = groups->rowCount() - 1; g >= 0; --g) {
        QStandardItem* group = groups->item(g, 0);
        int files = 0;
        for (int r = group->rowCount() - 1; r >= 0; --r) {
            QStandardItem* row = group->child(r, 0);
            // Footers and reference rows are not checkable, so they are kept and not counted as
            // files.
            if (!row || !row->isCheckable()) continue;
            if (gone.count(row->data(GroupedPathRole).toByteArray().toStdString()))
                group->removeRow(r);
            else
                ++files;
        }
        // With fRemoveOrphans set, a group left with at most one removable file is dropped whole,
        // reference rows included.
        if (fRemoveOrphans && files <= 1) groups->removeRow(g);
    }
    // Footers are rebuilt for the rows that are left, then the grouped page is shown again.
    placeGroupTexts();
    pgClones->setCurrentIndex(0);
    updateGroupWarnings(); // totals of the rows still ticked
}

void DuplicatesPage::clearGroupedView() {
    // Removes every group with its rows; the marked counters are left untouched here.
    groups->removeRows(0, groups->rowCount());
}

void DuplicatesPage::removeCheckedGroupedRows() {
    // Drops each marked row but keeps reference rows, footers and groups that become empty. The
    // footers are rebuilt, but the counters are not recounted.
    for (int g = groups->rowCount() - 1; g >= 0; --g) {
        QStandardItem* group = groups->item(g, 0);
        for (int r = group->rowCount() - 1; r >= 0; --r) {
            QStandardItem* row = group->child(r, 0);
            if (row && row->isCheckable() && row->checkState() == Qt::Checked) group->removeRow(r);
        }
    }
    placeGroupTexts();
}

void DuplicatesPage::removeCurrentGroup() {
    QModelIndex at = groupedList->currentIndex();
    if (!at.isValid()) return;
    // The current index may be a file or footer row, whose parent is the group, or the group row
    // itself; in both cases that top-level row is removed.
    QModelIndex group = at.parent().isValid() ? at.parent() : at.siblingAtColumn(0);
    groups->removeRow(group.row());
}

void DuplicatesPage::clearAllClick() {
    // Only an explicit Yes clears the list, by passing three empty lists to showResultLists.
    if (host().dialogs().ask(host().window(), "Confirm",
                             "This will clear the duplicate files list. Continue?",
                             ui::Yes | ui::No) != ui::Yes)
        return;
    showResultLists({}, {}, {});
}

// --- Filters

void DuplicatesPage::buildFilterPage() {
    // Builds the Filters side panel and wires it. The date, size and type inputs stay disabled
    // until their check box is ticked.
    QWidget* page = host().sidePanelPage(ui::SidePanel::Filters);
    auto* box = new QGroupBox("Filters", page);
    box->setObjectName("gbFilters");
    // Nothing is filtered while a scan or load replaces the list.
    ui::lockWhileBusy(host().busyLocks(), "gbFilters", box);
    auto* g = new QGridLayout(box);
    cbDateFilter = new QCheckBox("Filter by date", box);
    cbDateFilter->setObjectName("cbDateFilter");
    dtDateFrom = new QDateTimeEdit(QDateTime::currentDateTime(), box);
    dtDateFrom->setObjectName("dtDateFrom");
    dtDateTo = new QDateTimeEdit(QDateTime::currentDateTime(), box);
    dtDateTo->setObjectName("dtDateTo");
    for (QDateTimeEdit* d : {dtDateFrom, dtDateTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yy");
        d->setEnabled(false);
    }
    cbSizeFilter = new QCheckBox("Filter by size", box);
    cbSizeFilter->setObjectName("cbSizeFilter");
    edMinSz = new QLineEdit("0", box);
    edMinSz->setObjectName("edMinSz");
    edMaxSz = new QLineEdit("0", box);
    edMaxSz->setObjectName("edMaxSz");
    for (QLineEdit* e : {edMinSz, edMaxSz}) {
        // Only digits are accepted, but an empty text still passes, so btnApplyClick writes 0 into
        // an empty box before reading it.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        e->setEnabled(false);
    }
    cbTypeFilter = new QCheckBox("Filter by type", box);
    cbTypeFilter->setObjectName("cbTypeFilter");
    cbFilter = new QComboBox(box);
    cbFilter->setObjectName("cbFilter");
    cbFilter->setEnabled(false);
    btnApply = new QPushButton("Apply", box);
    btnApply->setObjectName("btnApply");
    btnClearFilter = new QPushButton("Clear", box);
    btnClearFilter->setObjectName("btnClearFilter");
    closeFiltersButton = new QToolButton(box);
    closeFiltersButton->setObjectName("SpeedButton1");
    closeFiltersButton->setText("x");
    closeFiltersButton->setAutoRaise(true);
    // The side panel is narrow: one control per line, labels beside their boxes.
    g->setColumnStretch(1, 1);
    int r = 0;
    g->addWidget(closeFiltersButton, r++, 1, Qt::AlignRight);
    g->addWidget(cbDateFilter, r++, 0, 1, 2);
    g->addWidget(new QLabel("From", box), r, 0);
    g->addWidget(dtDateFrom, r++, 1);
    g->addWidget(new QLabel("To", box), r, 0);
    g->addWidget(dtDateTo, r++, 1);
    g->addWidget(cbSizeFilter, r++, 0, 1, 2);
    g->addWidget(new QLabel("Min (kb)", box), r, 0);
    g->addWidget(edMinSz, r++, 1);
    g->addWidget(new QLabel("Max (kb)", box), r, 0);
    g->addWidget(edMaxSz, r++, 1);
    g->addWidget(cbTypeFilter, r++, 0, 1, 2);
    g->addWidget(cbFilter, r++, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnApply);
    buttons->addWidget(btnClearFilter);
    g->addLayout(buttons, r++, 0, 1, 2);
    g->setContentsMargins(6, 4, 6, 6);
    for (QWidget* w : std::initializer_list<QWidget*>{dtDateFrom, dtDateTo, edMinSz, edMaxSz, cbFilter})
        w->setMinimumWidth(60);
    page->layout()->addWidget(box);
    static_cast<QVBoxLayout*>(page->layout())->addStretch();

    connect(cbDateFilter, &QCheckBox::toggled, this, [this](bool on) {
        dtDateFrom->setEnabled(on);
        dtDateTo->setEnabled(on);
    });
    connect(cbSizeFilter, &QCheckBox::toggled, this, [this](bool on) {
        edMinSz->setEnabled(on);
        edMaxSz->setEnabled(on);
    });
    // The type combo is enabled and disabled directly by its check box, and picking an entry
    // applies the filter at once.
    connect(cbTypeFilter, &QCheckBox::toggled, cbFilter, &QWidget::setEnabled);
    connect(cbFilter, &QComboBox::activated, this, [this] { btnApplyClick(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnClearFilter, &QPushButton::clicked, this, [this] { btnClearFilterClick(); });
    connect(closeFiltersButton, &QToolButton::clicked, this,
            [this] { host().showSidePanel(ui::SidePanel::Filters, false); });
    // Only check-box items trigger the recount; group rows and footers are not checkable, so edits
    // to them are ignored.
    connect(groups, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (item->isCheckable()) updateGroupWarnings();
    });
}

void DuplicatesPage::btnApplyClick() {
    // Does nothing unless at least one kind of filter is ticked.
    if (!cbDateFilter->isChecked() && !cbSizeFilter->isChecked() && !cbTypeFilter->isChecked()) return;
    // Any earlier filter is cleared first, so the new one applies to the full list. That call
    // enables select, manage and disposal again, and they are then disabled for as long as the
    // filter holds.
    btnClearFilterClick();
    btnSelect->setEnabled(false);
    btnManage->setEnabled(false);
    for (QAction* a : disposalItems)
        a->setEnabled(false);
    // Filtered results show in the list page, so the grouped page is left.
    if (pgClones->currentIndex() == 0) pgClones->setCurrentIndex(1);
    duplicates::ResultFilter f;
    if (cbTypeFilter->isChecked()) f.type = cbFilter->currentText().toStdString();
    if (cbSizeFilter->isChecked()) {
        for (QLineEdit* e : {edMinSz, edMaxSz})
            if (e->text().isEmpty()) e->setText("0");
        // Min and max are passed as entered, in the units the labels name. For example, "" and
        // "500" become 0 and 500.
        f.size = std::pair{edMinSz->text().toLongLong(), edMaxSz->text().toLongLong()};
    }
    if (cbDateFilter->isChecked()) {
        f.date = true;
        f.from = toFileTime(dtDateFrom->dateTime());
        f.to = toFileTime(dtDateTo->dateTime());
    }
    // The flag is set before the filter runs, so refuseUnderFilter blocks other actions from this
    // point on.
    ActiveFilters = true;
    duplicates::FilterOutcome out;
    // A list of many thousands takes longer than a repaint may wait.
    if (FIDListB.size() < 20000) {
        out = duplicates::ApplyResultFilter(FIDListB, f);
    } else {
        ui::BusyJob job(host(), "Working on it...");
        out =
            ui::runJob(job, ui::JobMode::Worker, [&] { return duplicates::ApplyResultFilter(FIDListB, f); });
    }
    FFilterList = std::move(out.copies);
    // The model is given FFilterList by pointer, together with FIDListB, so both must stay alive
    // while it shows them.
    clones->setRows(&FFilterList, true, &FIDListB);
    markedChanged();
    // Reversed dates are reported only after the list has been shown.
    if (out.datesReversed)
        host().dialogs().inform(
            host().window(), "Information",
            "\"From\" date cannot be bigger than \"To\" date, please review dates to continue.");
}

void DuplicatesPage::btnClearFilterClick() {
    // The buttons are enabled again on every call, even with no filter on, because btnApplyClick
    // relies on this before disabling them. The rest runs only while a filter is active.
    btnSelect->setEnabled(true);
    btnManage->setEnabled(true);
    for (QAction* a : disposalItems)
        a->setEnabled(true);
    if (!ActiveFilters) return;
    ActiveFilters = false;
    settingMarks_ = true;
    lvClones->clearSelection();
    settingMarks_ = false;
    // The model is switched back to the full list before FFilterList, which it was pointing at, is
    // emptied.
    clones->setRows(&FIDListB, false);
    FFilterList.clear();
    markedChanged();
}
