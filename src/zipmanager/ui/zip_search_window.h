#pragma once
// The "Search" window (TZipSearch_f): finds entries by file name inside the
// archives of the page's tree (from the selected node, the whole tree) or of
// every list in Places, each archive read on a zip component of its own. It
// runs on the UI thread with the busy window, lets events run between archives
// and inside large ones, so Cancel stops within an archive too, and reports how
// many archives could not be read. Rows appear in batches while it runs.
#include "zipmanager/ui/search_results_model.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTreeWidget;

namespace ui {
class ShellServices;
}

namespace zipmanager::ui {

class TZipSearch_f : public QDialog {
    Q_OBJECT
public:
    // Result list columns.
    enum Column {
        FileName = SearchResultsModel::FileName,
        ZipFile = SearchResultsModel::ZipFile,
        Compressed = SearchResultsModel::Compressed,
        Uncompressed = SearchResultsModel::Uncompressed,
        Modified = SearchResultsModel::Modified,
        Ratio = SearchResultsModel::Ratio,
        Folder = SearchResultsModel::Folder
    };
    static constexpr int PathRole = Qt::UserRole; // an archive node's full path, a section's folder

    TZipSearch_f(::ui::ShellServices& host, QWidget* parent);

    // The location tree becomes a copy of tree, with the node at the position of its current one selected.
    void copyTree(const QTreeWidget* tree);
    // The archives the scope covers, in tree order.
    std::vector<std::string> archivesInScope();

    void btnSearchClick();
    void btnCancelClick() { CancelSearch = true; }
    void clearSelected();
    void clearAll();
    void openSelectedArchive();
    bool searching() const { return searching_; }
    SearchResultsModel* results() const { return results_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QTreeWidget* tvCab;
    QLineEdit* cbSearch;
    QPushButton* btnSearch;
    QPushButton* btnCancel;
    QCheckBox* cbCase;
    QCheckBox* cbWord;
    QRadioButton* rbSelection;
    QRadioButton* rbEntire;
    QRadioButton* rbAllPlaces;
    QTableView* lvSearch;
    QLabel* statusPanel;
    QPushButton* btnClose;
    QPushButton* btnHelp;

    ::ui::ShellServices& host_;
    SearchResultsModel* results_;
    bool CancelSearch = false;
    bool searching_ = false;
};

} // namespace zipmanager::ui
