#pragma once
// The Startup Manager window: the list of startup entries with the traffic
// light, the radio buttons and the Delete button under its lid; Apply,
// Refresh, Detail and Help; the save-profile and restore-profile pages. It is
// a tool page of the main window (created at start, embedded in the StartUP
// page at the first visit) and keeps its own list, settings file and timer.
#include "shell/ui/tool_page.h"
#include "startup/startup_apply.h"
#include "startup/startup_entry.h"
#include "startup/startup_settings.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QTreeWidget;
class TExpForm;
class TEntryDialog;

class TfrmMain : public ui::ToolPage {
    Q_OBJECT
public:
    explicit TfrmMain(ui::ShellServices& host, QWidget* parent = nullptr);
    ~TfrmMain() override;

    const std::vector<startup::StartupEntry>& entries() const { return entries_; }
    // The entry of the selected row, or nullptr.
    startup::StartupEntry* selectedEntry();
    TExpForm* explainForm() const { return ExpForm; }
    // The open Add or Edit dialog, or nullptr.
    TEntryDialog* entryDialog() const;
    bool lidOpen() const;
    bool lidMoving() const;

    // --- Handlers
    // keepPending: changes marked but not applied stay marked on the entries read again.
    void ListStartupItems(bool keepPending = false);
    void lvProgsChange();
    void Timer1Timer();
    void acPackExecute();
    void acDisableExecute();
    void acEnableExecute();
    void btnDeleteExecute();
    void acExplainExecute();
    void acApplyExecute();
    void acResetExecute();
    void btnHelpClick();
    void restoreRemovedItem(const QString& section);
    void acAddExecute();
    void acEditExecute();
    void acUndoEditExecute();
    void btnSaveClick(int tag);
    void btnRestoreClick(int tag);
    void btnDelProfClick();
    void lbProfsClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int NumEna = 0; // entries enabled and disabled, for the status line
    int NumDis = 0;
    // Tests reach these by object name (the same as the member's).
    QTabWidget* pgStartup;
    QTreeWidget* lvProgs;
    QLabel* imgLite;
    QLabel* lblRed;
    QLabel* lblYel;
    QLabel* lblGrn;
    QRadioButton* rbRemove;
    QRadioButton* rbDisable;
    QRadioButton* rbEnable;
    QFrame* pnlHid;
    QPushButton* btnDelete;
    QFrame* pnlLid;
    QPushButton* btnExplain;
    QPushButton* btnApply;
    QPushButton* btnReset;
    QPushButton* btnHelp;
    QAction* acPack;
    QAction* acDisable;
    QAction* acEnable;
    QAction* acExplain;
    QAction* acApply;
    QAction* acReset;
    QAction* acAdd;
    QAction* acEdit;
    QAction* acUndoEdit;
    QPushButton* btnAdd;
    QMenu* pmProgs;
    QMenu* mnuRestoreRemoved;
    QLineEdit* ebSave;
    QPushButton* btnSaveEna;
    QPushButton* btnSaveDis;
    QListWidget* lbProfs;
    QListWidget* lbItems;
    QLabel* lblItems;
    QPushButton* btnRestore;
    QPushButton* btnLogoff;
    QPushButton* btnRestart;
    QPushButton* btnDelProf;
    QSplitter* splProfiles;

    void buildListPage(QWidget* page);
    void buildSavePage(QWidget* page);
    void buildRestorePage(QWidget* page);
    void fillRows();
    void refreshRow(int row);
    void updateApply();
    void setLight(int state);
    void showRadio(int state);
    void startLid(bool opening);
    void playSound(const char* name);
    void change(bool (*command)(startup::StartupEntry&));
    // Asks, applies and reports; false when the user stopped it at the removal question.
    bool applyPending(bool warnings, startup::ApplyReport* report = nullptr);
    void reportResults(const startup::ApplyReport& report, bool onlyFailures);
    void fillProfiles(const QString& select = {});
    void showProfile();
    void updateSaveButtons();
    void onSaveNameEdited(const QString& text);
    void fillRestoreMenu();
    void LoadFormPlacement();
    void SaveFormPlacement();

    // Lists again and selects the entry read from path (a file just written).
    void listAndSelect(const std::string& path);

    QPointer<TEntryDialog> entryDialog_;
    std::vector<startup::StartupEntry> entries_;
    startup::StartupSettings settings_;
    TExpForm* ExpForm;
    QTimer* pollTimer;
    bool Opening = false;
    int lidStep_ = 0; // bevel steps taken in the current direction
    bool lidCovering_ = true;
};
