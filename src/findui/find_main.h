#pragma once
// The Find files window: criteria pages, Find/Stop, and the list of found
// entries. A plain QWidget, so it works on its own and embedded borderless in
// the main window's "Find files" page. It owns one search engine and runs it as
// a job whose cancel flag Stop sets; in threaded mode the job runs on a worker,
// and the engine's folder and match notices are queued to this window's thread
// and added to the list in batches, so the window stays responsive.
#include "findfile/find_file.h"
#include "shell/ui/job_runner.h"

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTimeEdit;
class QTimer;
class QTableView;
class QAction;
class QFrame;
class FoundFilesModel;
namespace platform {
class Desktop;
}

class TFindMain : public QWidget {
    Q_OBJECT
public:
    explicit TFindMain(QWidget* parent = nullptr);
    ~TFindMain() override;

    findfile::TFindFile& engine() { return *FindFile; }
    FoundFilesModel& results() { return *model_; }
    QString statusText() const;

public slots:
    void FindButtonClick();
    void StopButtonClick();
    void SpeedButton1Click();
    void FoundFilesColumnClick(int column);
    void OpenFileItemClick();
    void OpenFileLocationItemClick();
    void Clear1Click();
    void PopupMenuPopup();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildNamePage(QTabWidget* pages);
    void buildDatePage(QTabWidget* pages);
    void buildSizePage(QTabWidget* pages);
    void buildFiltersPage(QTabWidget* pages);
    void buildCriteria();
    void FindFileSearchBegin();
    void FindFileSearchFinish();
    void noteFolder(const std::string& folder);
    void noteMatch(const findfile::TFileDetails& file);
    void scheduleDrain();
    void drainPending();
    bool drainSlice();
    void pumpEvents();
    void ProgressImageTimerTimer();
    void showMessage(const QString& text);
    void setStatusText(const QString& text);
    int selectedRow() const;
    void withSelectedFile(bool (platform::Desktop::*action)(const std::string&), const char* failure);

    std::unique_ptr<findfile::TFindFile> FindFile;
    ui::JobSlot search_;    // the running search, which Stop and closing cancel
    bool threaded_ = false; // the running search walks on a worker
    FoundFilesModel* model_ = nullptr;

    QTabWidget* pgCriteria = nullptr;
    QLineEdit *FileName = nullptr, *Location = nullptr, *Phrase = nullptr;
    QCheckBox *Subfolders = nullptr, *CaseSenstitive = nullptr, *WholeWord = nullptr, *Negate = nullptr;
    // created, modified, accessed × before, after
    QCheckBox* dateBoxes_[3][2]{};
    QCheckBox* timeBoxes_[3][2]{};
    QDateEdit* datePickers_[3][2]{};
    QTimeEdit* timePickers_[3][2]{};
    QCheckBox* attributeBoxes_[15]{};
    QSpinBox *SizeMin = nullptr, *SizeMax = nullptr;
    QComboBox *SizeMinUnit = nullptr, *SizeMaxUnit = nullptr;
    QPlainTextEdit* Filters = nullptr;
    QPushButton *FindButton = nullptr, *StopButton = nullptr;
    QCheckBox* Threaded = nullptr;
    QFrame* ProgressImagePanel = nullptr;
    QLabel* ProgressImage = nullptr;
    std::vector<QPixmap> progressFrames_;
    int progressFrame_ = 0;
    QTimer* ProgressImageTimer = nullptr;
    QTableView* FoundFiles = nullptr;
    QStatusBar* statusLine = nullptr;
    QMenu* resultsMenu = nullptr;
    QAction *OpenFileItem = nullptr, *OpenFileLocationItem = nullptr, *clearAction = nullptr;

    int Folders = 0;
    QElapsedTimer StartTime;
    int SortedColumn = -1;
    bool Descending = false;

    // Filled by the walking thread, emptied on this one.
    std::mutex pendingLock_;
    std::vector<findfile::TFileDetails> pending_;
    int pendingFolders_ = 0;
    std::string pendingFolder_;
    ui::QueuedCall drainCall_{this, [this] { drainSlice(); }}; // one queued drain at a time
    // Taken from pending_ but not yet in the list; added a slice per event pass.
    std::vector<findfile::TFileDetails> backlog_;
    std::size_t backlogDone_ = 0;
    ui::EventThrottle pump_{10};
};
