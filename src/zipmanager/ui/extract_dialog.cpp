/*
 * A modal dialog that sets up a shared ZipMaster from its form and runs its Extract. prepare must
 * be called before the dialog is shown: it records the grid's selected entry indexes, the default
 * folder and the count, and clears the progress from any earlier run. btnExtractClick checks the
 * archive and the target, writes the spec indexes, base folder and options into the archive, then
 * runs Extract inside a BusyJob with an ArchiveObserver that forwards throttled progress to
 * showProgress and collects messages. The archive's counts and the observer's messages then make
 * up outcome_, which is reported before the dialog closes.
 */
#include "zipmanager/ui/extract_dialog.h"

#include "components/zip/zip_master.h"
#include "platform/desktop.h"
#include "shell/helpers.h"
#include "shell/ui/busy_job.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/shell_services.h"
#include "zipmanager/ui/archive_observer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zipmanager::ui {

namespace {
// Often enough to look live, rarely enough that painting costs nothing beside the extraction.
constexpr int kProgressIntervalMs = 80;
} // namespace

// The progress labels and bars sit in one hidden area that stays hidden until Extract starts.
TExtract_f::TExtract_f(::ui::ShellServices& host, zip::ZipMaster& archive, QWidget* parent)
    : QDialog(parent), host_(host), archive_(archive) {
    setObjectName("TExtract_f");
    setWindowTitle("Extract files");
    auto* layout = new QVBoxLayout(this);
    lblZipName = new QLabel(this);
    lblZipName->setObjectName("lblZipName");
    lblZipName->setTextFormat(Qt::PlainText);
    layout->addWidget(lblZipName);
    auto* row = new QHBoxLayout;
    jvcbExtractDir = new QComboBox(this);
    jvcbExtractDir->setObjectName("jvcbExtractDir");
    jvcbExtractDir->setEditable(true);
    row->addWidget(jvcbExtractDir, 1);
    btnBrowse = new QPushButton("+", this);
    btnBrowse->setObjectName("btnBrowse");
    row->addWidget(btnBrowse);
    layout->addLayout(row);
    auto* options = new QGroupBox("Options", this);
    auto* grid = new QGridLayout(options);
    rbAll = new QRadioButton("All files", options);
    rbAll->setObjectName("rbAll");
    rbSelected = new QRadioButton("Selected file(s)", options);
    rbSelected->setObjectName("rbSelected");
    rbAll->setChecked(true);
    grid->addWidget(rbAll, 0, 0);
    grid->addWidget(rbSelected, 0, 1);
    layout->addWidget(options);
    cbExpand = new QCheckBox("Expand directories", this);
    cbExpand->setObjectName("cbExpand");
    cbExpand->setChecked(true);
    cbOverwrite = new QCheckBox("Overwrite", this);
    cbOverwrite->setObjectName("cbOverwrite");
    cbShowFolder = new QCheckBox("Show folder after extraction", this);
    cbShowFolder->setObjectName("cbShowFolder");
    layout->addWidget(cbExpand);
    layout->addWidget(cbOverwrite);
    layout->addWidget(cbShowFolder);
    lblCount = new QLabel(this);
    lblCount->setObjectName("lblCount");
    layout->addWidget(lblCount);
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    auto* progress = new QGridLayout;
    lblFileName = label("lblFileName");
    lblFileSize = label("lblFileSize");
    lblPercent = label("lblPercent");
    fileProgress = new QProgressBar(this);
    fileProgress->setObjectName("pb1");
    lblDone = label("lblDone");
    lblTotal = label("lblTotal");
    lblTotalSize = label("lblTotalSize");
    lblTotalPercent = label("lblPercent2");
    totalProgress = new QProgressBar(this);
    totalProgress->setObjectName("pb2");
    for (QProgressBar* bar : {fileProgress, totalProgress})
        bar->setTextVisible(false);
    progress->addWidget(lblFileName, 0, 0, 1, 3);
    progress->addWidget(lblFileSize, 1, 0);
    progress->addWidget(lblPercent, 1, 2, Qt::AlignRight);
    progress->addWidget(fileProgress, 2, 0, 1, 3);
    progress->addWidget(lblTotalSize, 3, 0);
    auto* counters = new QHBoxLayout;
    counters->addWidget(lblDone);
    counters->addWidget(new QLabel("of", this));
    counters->addWidget(lblTotal);
    progress->addLayout(counters, 3, 1);
    progress->addWidget(lblTotalPercent, 3, 2, Qt::AlignRight);
    progress->addWidget(totalProgress, 4, 0, 1, 3);
    progressArea_ = new QWidget(this);
    progressArea_->setLayout(progress);
    progressArea_->hide(); // grows into view when Extract starts
    layout->addWidget(progressArea_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnExtract = new QPushButton("Extract", this);
    btnExtract->setObjectName("btnExtract");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnExtract);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // Enter in the folder box extracts; the "+" beside it came first and took Enter once.
    btnBrowse->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnExtract->setDefault(true);

    // The two radio buttons are exclusive, so rbAll's toggled signal fires on every switch between
    // them and covers both.
    connect(rbAll, &QRadioButton::toggled, this, &TExtract_f::showCount);
    connect(btnExtract, &QPushButton::clicked, this, &TExtract_f::btnExtractClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        cancel_ = true;
        reject();
    });
    // A chosen folder is appended and selected without a duplicate check, unlike in prepare.
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        if (auto chosen =
                host_.dialogs().chooseFolder(this, "Selected folder", jvcbExtractDir->currentText())) {
            jvcbExtractDir->addItem(*chosen);
            jvcbExtractDir->setCurrentIndex(jvcbExtractDir->count() - 1);
        }
    });
}

// Call before showing: it sets what is extracted and clears what an earlier run left in the
// dialog.
void TExtract_f::prepare(const QString& defaultFolder, std::vector<int> selected) {
    selected_ = std::move(selected);
    lblZipName->setText(
        "Zip name..." + QString::fromStdString(archive_.zipFileName()) + "\nZip file size: " +
        QString::fromStdString(ConvertToDisplaySize(static_cast<std::int64_t>(archive_.zipFileSize()))));
    // MatchFixedString compares without case, so a folder already listed with other capitals is
    // selected rather than added again.
    if (jvcbExtractDir->findText(defaultFolder, Qt::MatchFixedString) < 0)
        jvcbExtractDir->addItem(defaultFolder);
    jvcbExtractDir->setCurrentIndex(jvcbExtractDir->findText(defaultFolder, Qt::MatchFixedString));
    // A non-empty selection preselects "Selected file(s)", and no selection preselects "All
    // files".
    rbSelected->setChecked(!selected_.empty());
    rbAll->setChecked(selected_.empty());
    // Called directly because no toggled signal fires when the radio state is unchanged.
    showCount();
    resetProgress();
}

void TExtract_f::resetProgress() {
    progressArea_->hide();
    for (QLabel* l : {lblFileName, lblFileSize, lblPercent, lblTotalSize, lblTotalPercent})
        l->clear();
    lblDone->setText("0");
    lblTotal->setText("0");
    fileProgress->setValue(0);
    totalProgress->setValue(0);
}

// Each report redraws only the parts it carries: file labels need an itemNumber above 0 and the
// total size needs a totalSize above 0, while both percentages are always redrawn.
void TExtract_f::showProgress(const zip::ProgressDetails& d) {
    auto size = [](std::uint64_t bytes) {
        return QString::fromStdString(ConvertToDisplaySize(static_cast<std::int64_t>(bytes)));
    };
    // Drawn from the latest report whatever its kind: the reports in between are not shown.
    if (d.itemNumber > 0) {
        lblFileName->setText("Extracting..." + QString::fromStdString(d.itemName));
        lblFileSize->setText("Size of file..." + size(d.itemSize));
        // Counters are shown in quotes, for example '3' of '10'.
        lblDone->setText(QString("'%1'").arg(d.itemNumber));
        lblTotal->setText(QString("'%1'").arg(d.totalCount));
    }
    if (d.totalSize > 0) lblTotalSize->setText("Total size..." + size(d.totalSize));
    lblPercent->setText(QString::number(d.itemPercent()) + "%");
    fileProgress->setValue(d.itemPercent());
    lblTotalPercent->setText(QString::number(d.totalPercent()) + "%");
    totalProgress->setValue(d.totalPercent());
}

void TExtract_f::showCount() {
    // "All" counts every entry in the archive, folders included, while the selection counts its
    // indexes.
    const std::size_t n = rbAll->isChecked() ? static_cast<std::size_t>(archive_.count()) : selected_.size();
    lblCount->setText("Number of files to be extracted " + QString::number(n));
}

// Each failed check shows a message and returns before the archive is changed, and the dialog
// stays open.
void TExtract_f::btnExtractClick() {
    const QString path = QString::fromStdString(archive_.zipFileName());
    const QString target = jvcbExtractDir->currentText().trimmed();
    if (!QFileInfo::exists(path)) {
        host_.dialogs().inform(this, "Information", "Error: file not found: " + path, ::ui::Icon::Error);
        return;
    }
    if (archive_.count() == 0) {
        host_.dialogs().inform(this, "Information", "Error - no files to extract", ::ui::Icon::Error);
        return;
    }
    if (!QDir::isAbsolutePath(target)) {
        host_.dialogs().inform(this, "Information",
                               "Choose a complete target folder, such as " + QDir::homePath(),
                               ::ui::Icon::Warning);
        return;
    }
    archive_.fSpecArgs.clear();
    // An empty index list means every entry.
    archive_.fSpecIndexes = rbSelected->isChecked() ? selected_ : std::vector<int>{};
    archive_.extrBaseDir = target.toStdString();
    // ExtrForceDirs is always set, and ExtrDirNames is added only when "Expand directories" is
    // checked.
    archive_.extrOptions = zip::ExtrForceDirs | (cbExpand->isChecked() ? zip::ExtrDirNames : 0u);
    archive_.unattended = false;
    // Folder entries are made on the way and are not counted as files.
    int wanted = archive_.count() - archive_.dirOnlyCount();
    // With a selection, only non-folder indexes count: 5 selected indexes of which 2 are folders
    // give wanted = 3. at() throws on an index outside the entries.
    if (!archive_.fSpecIndexes.empty()) {
        wanted = 0;
        for (int index : archive_.fSpecIndexes)
            wanted += !archive_.entries().at(static_cast<std::size_t>(index)).isFolder();
    }
    // Disabled while Extract runs, so the click cannot start a second run.
    btnExtract->setEnabled(false);
    progressArea_->show();
    zip::Error error;
    QStringList messages;
    {
        ::ui::BusyJob job(host_, "Extracting...");
        ArchiveObserver observer(job, this, archive_);
        observer.setReplaceAll(cbOverwrite->isChecked());
        observer.onProgress = [this](const zip::ProgressDetails& d) { showProgress(d); };
        observer.setProgressInterval(kProgressIntervalMs);
        // The observer is attached only for this call and detached before the block ends, because
        // it is a local that is destroyed at the closing brace while archive_ outlives it.
        archive_.setObserver(&observer);
        error = archive_.Extract();
        archive_.setObserver(nullptr);
        observer.flushProgress();
        messages = observer.messages();
    }
    // Cleared so a later use of the shared archive does not inherit this selection.
    archive_.fSpecIndexes.clear();
    btnExtract->setEnabled(true);
    const zip::ZipMaster::ExtractCounts counts = archive_.extractCounts();
    // Missed is the larger of the reported failures and the shortfall: wanted 10, files 6, kept 2,
    // failed 1 gives a shortfall of 2, so missed = 2.
    const int missed = std::max(counts.failed, wanted - counts.files - counts.kept);
    outcome_ =
        QString("%1 extracted, %2 kept, %3 skipped or failed").arg(counts.files).arg(counts.kept).arg(missed);
    // Partial failures and "nothing to do" are already shown by the counts, so only other errors
    // put their message first.
    if (error && error.code != zip::ErrorCode::PartlyFailed && error.code != zip::ErrorCode::NothingToDo)
        messages.prepend(QString::fromStdString(error.message));
    // At most the first 20 messages are appended.
    if (!messages.isEmpty()) outcome_ += "\n\n" + messages.mid(0, 20).join('\n');
    host_.dialogs().inform(this, "Information", outcome_,
                           missed == 0 ? ::ui::Icon::Information : ::ui::Icon::Warning);
    // The folder is opened only when the box is checked and at least one file was extracted.
    if (cbShowFolder->isChecked() && counts.files > 0) platform::desktop().openPath(target.toStdString());
    // Any run that got past the checks closes the dialog, whatever it achieved.
    accept();
}

} // namespace zipmanager::ui
