#pragma once
// The Analyze dialog "Search for Zip archives" (TSearch_f): a drive box and the
// folder list of that drive to choose the folder to search (or type it),
// "Current folder" / "All subfolders", Search, Stop, Help and a status bar.
// Search hands the folder to the page; Stop asks and raises the stop flag the
// page's scan polls.
#include <QDialog>
#include <functional>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTreeView;
class QPushButton;
class QRadioButton;

namespace ui {
class ShellServices;
}

namespace zipmanager::ui {

class TSearch_f : public QDialog {
    Q_OBJECT
public:
    TSearch_f(::ui::ShellServices& host, QWidget* parent);

    // The page runs the scan (folder, all subfolders) when Search is clicked.
    std::function<void(const QString&, bool)> onSearch;

    void setFolder(const QString& folder);
    QString folder() const;
    bool stopRequested() const { return stop_; }
    void setStatus(const QString& text);
    QString status() const;

    void btnSearchClick();
    void btnStopClick();

private:
    QComboBox* cbDrive;   // the computer's volumes, by their root folder
    QTreeView* tvFolders; // the folders of the chosen drive
    QLineEdit* edFolder;
    QPushButton* btnBrowse;
    QRadioButton* rbCurrent;
    QRadioButton* rbAll;
    QPushButton* btnSearch;
    QPushButton* btnStop;
    QPushButton* btnHelp;
    QStatusBar* statusBar;
    QLabel* statusPanel; // its one panel

    void setSearching(bool searching);
    // Shows drive root's folders in the list (without touching the folder chosen).
    void showDrive(const QString& root);

    QFileSystemModel* folders_;
    ::ui::ShellServices& host_;
    bool stop_ = false;
};

} // namespace zipmanager::ui
