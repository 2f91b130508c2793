#pragma once
// The Shredder page: a list of files to destroy with a check box on each row,
// the number of rounds, and the run that overwrites and removes the checked
// files one by one, each row leaving the list as its file goes. Before a run it
// refuses what must not be touched (links, devices, files in use or replaced
// since they were added), asks about files with other names, and says where
// overwriting cannot reach the old contents.
#include "shell/ui/busy_job.h"
#include "shell/ui/tool_page.h"
#include "shredder/shredder.h"

#include <functional>
#include <memory>
#include <unordered_map>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class BusyJob;
}

class ShredderPage : public ui::ToolPage {
    Q_OBJECT
public:
    explicit ShredderPage(ui::ShellServices& host, QWidget* parent = nullptr);
    ~ShredderPage() override;

    enum Column { ColName, ColType, ColSize, ColDate };

    void btnToggleClick();
    void btnAddShredClick();
    void btnShredClick();
    void btnCancelClick();
    void btnDeleteClick();
    // Adds files as the open dialog's choice would.
    void addFiles(const QStringList& paths);
    bool running() const { return job_.running(); }

    using FileCheckFn =
        std::function<shredder::FileCheck(const platform::ItemIdentity&, shredder::CaveatCache*)>;
    // The look before shredding; tests replace it to stand for storage they cannot make.
    void setFileCheck(FileCheckFn check) { checkFile_ = std::move(check); }

    bool canClose() override;
    void restoreState() override;
    void saveState() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QToolButton* btnToggle;
    QToolButton* btnAddShred;
    QToolButton* btnSettings;
    QToolButton* btnShred;
    QToolButton* btnCancel;
    QToolButton* btnDelete;
    QToolButton* helpButton; // Help
    QWidget* pnlSettings;
    QSpinBox* roundsBox;           // rounds, two passes each
    QPushButton* btnCloseSettings; // "Close" of the settings panel
    QTreeWidget* lvShredder;
    QProgressBar* pbShred; // the run's progress, by file and within the file

    struct Planned {
        QTreeWidgetItem* row;
        std::shared_ptr<const platform::ItemIdentity> item;
        shredder::ShredOptions options;
    };
    void removeRow(QTreeWidgetItem* row);
    void buildWidgets();
    void updateButtons();
    QList<QTreeWidgetItem*> checkedRows() const;
    // Checks the rows before a run: refusals are listed, questions asked. Empty when the user stops.
    std::optional<std::vector<Planned>> plan(const QList<QTreeWidgetItem*>& rows, int rounds,
                                             QStringList& failures);
    // Returns how many files were overwritten and deleted.
    int run(std::vector<Planned> planned, QStringList& failures, QStringList& notes);
    void showProgress(int fileIndex, int fileCount, std::uint64_t done, std::uint64_t total);

    FileCheckFn checkFile_ = [](const platform::ItemIdentity& item, shredder::CaveatCache* cache) {
        return shredder::checkFile(item, cache);
    };
    ui::JobSlot job_; // the running shred, which Cancel stops
    // What each row's file was when it was added: only that file is ever shredded.
    std::unordered_map<const QTreeWidgetItem*, std::shared_ptr<const platform::ItemIdentity>> items_;
};
