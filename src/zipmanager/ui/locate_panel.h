#pragma once
// The locate panel (pnlFind) below the archive tree: finds archive nodes by
// name from the top, down or up from the selected node, selects the first
// match and then, by the chosen option, opens it, does nothing more, or closes
// the current archive. The page supplies those two actions.
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class ShellServices;
}

namespace zipmanager::ui {

class LocatePanel : public QWidget {
    Q_OBJECT
public:
    LocatePanel(::ui::ShellServices& host, QTreeWidget* tree, QWidget* parent);

    std::function<void(QTreeWidgetItem*)> makeActive; // "Make active": open as a click on the tree does
    std::function<void()> closeActive;                // "Close active": no current archive

    void SearchBox1InvokeSearch();
    void btnDownClick();
    void btnUPClick();
    void btnRestartClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* cbWord;
    QLineEdit* searchBox;
    QPushButton* btnDown;
    QPushButton* btnUP;
    QPushButton* btnRestart;
    QLabel* lblClose;
    QRadioButton* rbMakeActive;
    QRadioButton* rbFindOnly;
    QRadioButton* rbCloseActive;

    enum class Range { All, Down, Up };
    // Runs one locate search; true when a node was found. askToRestart: the not-found question.
    bool locate(Range range, bool askToRestart);

    ::ui::ShellServices& host_;
    QTreeWidget* tree_;
};

} // namespace zipmanager::ui
