#pragma once
// The Analyze dialog "Search for Zip archives" (TSearch_f): the folder to
// search, "Current folder" / "All subfolders", Search and Stop. Search hands
// the folder to the page; Stop asks and raises the stop flag the page's scan polls.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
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

    QLineEdit* edFolder;
    QPushButton* btnBrowse;
    QRadioButton* rbCurrent;
    QRadioButton* rbAll;
    QPushButton* btnSearch;
    QPushButton* btnStop;
    QLabel* StatusBar1;

private:
    void setSearching(bool searching);

    ::ui::ShellServices& host_;
    bool stop_ = false;
};

} // namespace zipmanager::ui
