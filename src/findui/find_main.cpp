/*
 * Builds the find window and drives a TFindFile search from it. FindButtonClick copies the form
 * into the engine's criteria and runs Execute either on a worker or on this thread. While it runs,
 * the engine's folder and match callbacks queue notices under pendingLock_. drainSlice moves those
 * notices into the model at most 5000 rows at a time, asked for again through drainCall_ in
 * threaded mode or from pumpEvents inline, and FindFileSearchFinish drains what is left and writes
 * the summary. Sorting is refused while a search runs, and the menu actions work on the single
 * selected row.
 */
#include "findui/find_main.h"

#include "shell/ui/dialog_service.h"

#include "findui/found_files_model.h"
#include "platform/desktop.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Frames of the progress animation: a ring of dots with one bright dot going round.
std::vector<QPixmap> makeProgressFrames() {
    std::vector<QPixmap> frames;
    const int count = 12;
    for (int f = 0; f < count; ++f) {
        QPixmap pixmap(100, 100);
        pixmap.fill(Qt::white);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < count; ++i) {
            const double angle = 2 * M_PI * i / count;
            // age counts the frames since dot i was the bright one; e.g. frame 3, dot 1: age 2,
            // alpha 255 − 36 = 219; the faintest dot (age 11) keeps alpha 57.
            const int age = (f - i + count) % count;
            p.setBrush(QColor::fromHsv(210, 200, 255, 255 - age * 18));
            // Dots sit on a radius-34 ring around the centre (50, 50) with radius 7, so the
            // farthest edge reaches 91 and stays inside the 100-pixel frame.
            p.drawEllipse(QPointF(50 + 34 * std::cos(angle), 50 + 34 * std::sin(angle)), 7, 7);
        }
        frames.push_back(pixmap);
    }
    return frames;
}

double dateValue(const QDate& d) {
    // Day count in the engine's date-time form; e.g. 2000-01-01 gives 36526.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(d));
}
double timeValue(const QTime& t) {
    // Fraction of a day: 06:00 gives 0.25.
    return t.msecsSinceStartOfDay() / 86400000.0;
}

// Bytes per unit, picked by the unit box's index: 1, 2^10, 2^20, 2^30.
const qint64 kUnitFactors[4] = {1, 1024, 1048576, 1073741824};

} // namespace

TFindMain::TFindMain(QWidget* parent) : QWidget(parent), FindFile(std::make_unique<findfile::TFindFile>()) {
    setWindowTitle("Find files");

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    pgCriteria = new QTabWidget;
    pgCriteria->setObjectName("pgCriteria");
    buildNamePage(pgCriteria);
    buildDatePage(pgCriteria);
    buildSizePage(pgCriteria);
    buildFiltersPage(pgCriteria);
    top->addWidget(pgCriteria, 1);

    auto* buttons = new QVBoxLayout;
    FindButton = new QPushButton("Find");
    FindButton->setObjectName("FindButton");
    StopButton = new QPushButton("Stop");
    StopButton->setObjectName("StopButton");
    StopButton->setEnabled(false);
    Threaded = new QCheckBox("Threaded Search");
    Threaded->setObjectName("Threaded");
    Threaded->setChecked(true);
    ProgressImagePanel = new QFrame;
    ProgressImagePanel->setObjectName("ProgressImagePanel");
    ProgressImagePanel->setFixedSize(104, 104);
    ProgressImagePanel->setStyleSheet("background: white;");
    ProgressImage = new QLabel(ProgressImagePanel);
    ProgressImage->setGeometry(2, 2, 100, 100);
    ProgressImagePanel->hide();
    progressFrames_ = makeProgressFrames();
    ProgressImageTimer = new QTimer(this);
    // 100 ms per frame, so the 12 frames go round once every 1.2 seconds.
    ProgressImageTimer->setInterval(100);
    connect(ProgressImageTimer, &QTimer::timeout, this, &TFindMain::ProgressImageTimerTimer);
    connect(FindButton, &QPushButton::clicked, this, &TFindMain::FindButtonClick);
    connect(StopButton, &QPushButton::clicked, this, &TFindMain::StopButtonClick);
    buttons->addWidget(FindButton);
    buttons->addWidget(StopButton);
    buttons->addWidget(Threaded);
    buttons->addWidget(ProgressImagePanel);
    buttons->addStretch();
    top->addLayout(buttons);
    column->addLayout(top);

    model_ = new FoundFilesModel(this);
    // A table, not a tree: a tree view lays out every row again after each batch appended,
    // which a list of a million rows cannot afford; a table only lays out what it shows.
    FoundFiles = new QTableView;
    FoundFiles->setObjectName("FoundFiles");
    FoundFiles->setModel(model_);
    FoundFiles->setShowGrid(false);
    FoundFiles->setWordWrap(false);
    FoundFiles->verticalHeader()->hide();
    FoundFiles->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has the same fixed height, the font's height plus 6 pixels.
    FoundFiles->verticalHeader()->setDefaultSectionSize(FoundFiles->fontMetrics().height() + 6);
    FoundFiles->horizontalHeader()->setHighlightSections(false);
    FoundFiles->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FoundFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    FoundFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    FoundFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FoundFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = FoundFiles->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->resizeSection(FoundFilesModel::NameColumn, 130);
    // The location column takes the width left over; the others keep fixed widths.
    header->setSectionResizeMode(FoundFilesModel::LocationColumn, QHeaderView::Stretch);
    header->resizeSection(FoundFilesModel::SizeColumn, 70);
    header->resizeSection(FoundFilesModel::ModifiedColumn, 120);
    connect(header, &QHeaderView::sectionClicked, this, &TFindMain::FoundFilesColumnClick);
    connect(FoundFiles, &QTableView::doubleClicked, this, &TFindMain::OpenFileItemClick);
    column->addWidget(FoundFiles, 1);

    resultsMenu = new QMenu(this);
    OpenFileItem = resultsMenu->addAction("Open", this, &TFindMain::OpenFileItemClick);
    OpenFileLocationItem =
        resultsMenu->addAction("Open File Location", this, &TFindMain::OpenFileLocationItemClick);
    clearAction = resultsMenu->addAction("Clear", this, &TFindMain::Clear1Click);
    connect(resultsMenu, &QMenu::aboutToShow, this, &TFindMain::PopupMenuPopup);
    connect(FoundFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { resultsMenu->popup(FoundFiles->viewport()->mapToGlobal(at)); });

    statusLine = new QStatusBar;
    statusLine->setObjectName("StatusBar");
    statusLine->setSizeGripEnabled(false);
    column->addWidget(statusLine);

    // These two run on the worker in threaded mode.
    findfile::TFindFile& f = *FindFile;
    // Only records the folder; the ignore answer is left as the engine gave it.
    f.OnFolderChange = [this](findfile::TFindFile&, const std::string& folder, findfile::TFolderIgnore&) {
        noteFolder(folder);
    };
    f.OnFileMatch = [this](findfile::TFindFile&, const findfile::TFileDetails& file) { noteMatch(file); };
}

TFindMain::~TFindMain() = default;

QString TFindMain::statusText() const {
    return statusLine->currentMessage();
}

void TFindMain::setStatusText(const QString& text) {
    statusLine->showMessage(text);
}

void TFindMain::showMessage(const QString& text) {
    ui::dialogs().inform(this, "Warning", text, ui::Icon::Warning);
}

void TFindMain::buildCriteria() {
    findfile::TSearchCriteria& c = FindFile->Criteria;
    c.Files.SetFileName(FileName->text().toStdString());
    c.Files.SetLocation(Location->text().toStdString());
    c.Files.SetSubfolders(Subfolders->isChecked());
    std::vector<std::string> filters;
    for (const QString& line : Filters->toPlainText().split('\n'))
        filters.push_back(line.toStdString());
    // Splitting an empty text yields one empty line; an empty box must give no filters instead.
    if (Filters->toPlainText().isEmpty()) filters.clear();
    c.Files.SetFilters(filters);

    findfile::ContentOptions options = 0;
    if (CaseSenstitive->isChecked()) options |= findfile::csoCaseSensitive;
    if (WholeWord->isChecked()) options |= findfile::csoWholeWord;
    if (Negate->isChecked()) options |= findfile::csoNegate;
    c.Content.SetOptions(options);
    c.Content.SetPhrase(Phrase->text().toStdString());

    // The 15 tri-state boxes follow kAttributeProperties in order: checked requires the bit,
    // unchecked forbids it, partly checked ignores it.
    for (int i = 0; i < 15; ++i) {
        Qt::CheckState s = attributeBoxes_[i]->checkState();
        c.Attributes.Set(findfile::kAttributeProperties[i].bit,
                         s == Qt::Checked     ? findfile::TFileAttributeStatus::fsSet
                         : s == Qt::Unchecked ? findfile::TFileAttributeStatus::fsUnset
                                              : findfile::TFileAttributeStatus::fsIgnore);
    }

    // Example: 2 with unit index 1 gives 2 × 1024 = 2048 bytes.
    c.Size.Min = SizeMin->value() * kUnitFactors[SizeMinUnit->currentIndex()];
    c.Size.Max = SizeMax->value() * kUnitFactors[SizeMaxUnit->currentIndex()];

    double* limits[3][2] = {{&c.TimeStamp.CreatedBefore, &c.TimeStamp.CreatedAfter},
                            {&c.TimeStamp.ModifiedBefore, &c.TimeStamp.ModifiedAfter},
                            {&c.TimeStamp.AccessedBefore, &c.TimeStamp.AccessedAfter}};
    // Every limit is then rewritten; a limit with neither box checked becomes 0.
    c.TimeStamp.Clear();
    for (int k = 0; k < 3; ++k)
        for (int side = 0; side < 2; ++side) {
            double v = 0;
            if (dateBoxes_[k][side]->isChecked()) v = dateValue(datePickers_[k][side]->date());
            // A date alone means its midnight; a time alone is just the day fraction. Example:
            // 2000-01-01 and 06:00 give 36526.25.
            if (timeBoxes_[k][side]->isChecked()) v += timeValue(timePickers_[k][side]->time());
            *limits[k][side] = v;
        }
}

void TFindMain::FindButtonClick() {
    // A second click while a search runs does nothing.
    if (search_.running()) return;
    buildCriteria();
    // Threaded: the engine walks on a worker while this window keeps painting and
    // adds what it found in batches; otherwise the engine lets events run itself.
    threaded_ = Threaded->isChecked();
    ui::Job job;
    {
        // FindFileSearchFinish runs after this scope closes; drainSlice shows folder names only
        // while search_.running(), so the summary is not overwritten.
        ui::JobSlot::Running running(search_, job);
        FindFileSearchBegin();
        ui::runJob(job, threaded_ ? ui::JobMode::Worker : ui::JobMode::Inline,
                   [&] { FindFile->Execute(&job.cancelFlag()); });
    }
    FindFileSearchFinish();
}

void TFindMain::StopButtonClick() {
    search_.cancel();
    // This text stays until FindFileSearchFinish writes the summary.
    setStatusText("Cancelling search, please wait...");
}

void TFindMain::SpeedButton1Click() {
    if (auto folder = ui::dialogs().chooseFolder(this, "Select folder to start", QDir::homePath()))
        Location->setText(
            QString::fromStdString(findfile::quoteLocation(QDir::toNativeSeparators(*folder).toStdString())));
}

void TFindMain::FindFileSearchBegin() {
    // The list is emptied, so any earlier sort order no longer applies.
    Folders = 0;
    SortedColumn = -1;
    Descending = false;
    FoundFiles->horizontalHeader()->setSortIndicatorShown(false);
    model_->clear();
    {
        // The queues are shared with the engine's callbacks, so they are reset under the same
        // lock.
        std::lock_guard lock(pendingLock_);
        pending_.clear();
        pendingFolders_ = 0;
        backlog_.clear();
        backlogDone_ = 0;
    }
    FindButton->setEnabled(false);
    StopButton->setEnabled(true);
    Threaded->setEnabled(false);
    ProgressImagePanel->show();
    ProgressImageTimer->start();
    StartTime.start();
    // The first notice lets events run at once.
    pump_.reset(); // the first notice lets events run at once
}

void TFindMain::FindFileSearchFinish() {
    // Every waiting slice is added first, so the row count below includes every match.
    drainPending();
    QString text = QString::asprintf("%d folder(s) searched and %d file(s) found - %.3f second(s)", Folders,
                                     model_->rowCount(), StartTime.elapsed() / 1000.0);
    if (FindFile->Aborted()) text.prepend("Search cancelled - ");
    QStringList missing;
    for (const std::string& folder : FindFile->MissingFolders())
        missing << QString("The folder %1 does not exist").arg(QString::fromStdString(folder));
    // Missing folders come first, e.g. "The folder X does not exist - 3 folder(s) searched and …".
    if (!missing.isEmpty()) text = missing.join("; ") + " - " + text;
    setStatusText(text);
    ProgressImageTimer->stop();
    ProgressImagePanel->hide();
    Threaded->setEnabled(true);
    StopButton->setEnabled(false);
    FindButton->setEnabled(true);
    // The error is shown after the controls are enabled again.
    if (!FindFile->LastError().empty()) showMessage(QString::fromStdString(FindFile->LastError()));
}

// Called on the walking thread in threaded mode, on this one otherwise.
void TFindMain::noteFolder(const std::string& folder) {
    {
        std::lock_guard lock(pendingLock_);
        // Folders are counted between drains; only the latest folder's name is kept for the status
        // line.
        ++pendingFolders_;
        pendingFolder_ = folder;
    }
    // Threaded: ask this window's thread to drain; inline: let events run now and then on the
    // calling thread.
    threaded_ ? scheduleDrain() : pumpEvents();
}

void TFindMain::noteMatch(const findfile::TFileDetails& file) {
    {
        std::lock_guard lock(pendingLock_);
        // The details are queued here and reach the model on the next drain.
        pending_.push_back(file);
    }
    threaded_ ? scheduleDrain() : pumpEvents();
}

// One queued drain at a time: while the window is busy, notices pile up into one batch.
void TFindMain::scheduleDrain() {
    drainCall_.request();
}

void TFindMain::drainPending() {
    // Runs slices until drainSlice reports nothing waiting.
    while (drainSlice()) {
    }
}

// Adds at most one slice of found entries to the list, so that one pass of
// events stays short however fast the worker finds. True when more is waiting.
bool TFindMain::drainSlice() {
    constexpr std::size_t kSlice = 5000;
    std::string folder;
    int folders;
    {
        std::lock_guard lock(pendingLock_);
        // A new batch is taken only after the last one is fully appended; the swap keeps the lock
        // short and leaves pending_ empty, since backlog_ was cleared just before.
        if (backlogDone_ == backlog_.size()) {
            backlog_.clear();
            backlog_.swap(pending_);
            backlogDone_ = 0;
        }
        folders = pendingFolders_;
        pendingFolders_ = 0;
        folder.swap(pendingFolder_);
    }
    Folders += folders;
    if (!folder.empty() && search_.running()) setStatusText(QString::fromStdString(folder));
    // Example: 12000 in the backlog with 5000 added: end is 10000; the next slice adds the last
    // 2000, and the one after that takes a new batch.
    const std::size_t end = std::min(backlog_.size(), backlogDone_ + kSlice);
    // Appended outside the lock, so the worker can keep queueing meanwhile.
    model_->append(backlog_.begin() + static_cast<std::ptrdiff_t>(backlogDone_),
                   backlog_.begin() + static_cast<std::ptrdiff_t>(end));
    backlogDone_ = end;
    bool more;
    {
        std::lock_guard lock(pendingLock_);
        more = backlogDone_ < backlog_.size() || !pending_.empty();
    }
    // Asks for another pass, so the rest is added after events have run in between.
    if (more) drainCall_.request();
    return more;
}

// Inline search: let the window breathe (and Stop be clicked) every few milliseconds.
void TFindMain::pumpEvents() {
    // Inline, most notices return here; only when the pump is due are rows added and events run.
    if (!pump_.due()) return;
    drainSlice();
    pump_.run(true);
}

void TFindMain::ProgressImageTimerTimer() {
    if (progressFrames_.empty()) return;
    // Wraps from the last frame back to the first.
    progressFrame_ = (progressFrame_ + 1) % static_cast<int>(progressFrames_.size());
    ProgressImage->setPixmap(progressFrames_[static_cast<std::size_t>(progressFrame_)]);
}

void TFindMain::FoundFilesColumnClick(int column) {
    if (search_.running()) {
        showMessage("Cannot sort the list while a search is in progress.");
        return;
    }
    // Clicking the sorted column again flips the order; a new column starts ascending.
    Descending = column == SortedColumn ? !Descending : false;
    SortedColumn = column;
    // Rows move on sorting, so the old selection would point at a different file.
    FoundFiles->clearSelection();
    model_->sortBy(column, Descending);
    FoundFiles->horizontalHeader()->setSortIndicatorShown(true);
    FoundFiles->horizontalHeader()->setSortIndicator(column,
                                                     Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int TFindMain::selectedRow() const {
    const QModelIndexList rows = FoundFiles->selectionModel()->selectedRows();
    // Single selection, so the first selected row is the only one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFindMain::OpenFileItemClick() {
    withSelectedFile(&platform::Desktop::openPath, "Cannot open \"%1\".");
}

void TFindMain::OpenFileLocationItemClick() {
    withSelectedFile(&platform::Desktop::revealInFileManager, "Cannot show \"%1\" in the file manager.");
}

void TFindMain::withSelectedFile(bool (platform::Desktop::*action)(const std::string&), const char* failure) {
    int row = selectedRow();
    if (row < 0) return;
    // Calls the chosen action on the desktop object with the native path; a failure shows the full
    // path in the message.
    if (!(platform::desktop().*action)(model_->nativePath(row)))
        showMessage(QString(failure).arg(model_->fullPath(row)));
}

void TFindMain::Clear1Click() {
    model_->clear();
}

void TFindMain::PopupMenuPopup() {
    // Open and Open File Location need a selected row; Clear is always available.
    const bool selected = selectedRow() >= 0;
    OpenFileItem->setEnabled(selected);
    OpenFileLocationItem->setEnabled(selected);
}

void TFindMain::closeEvent(QCloseEvent* event) {
    // Asks a running search to stop; the window closes without waiting for it.
    search_.cancel(); // FormCloseQuery: closing goes on
    event->accept();
}
