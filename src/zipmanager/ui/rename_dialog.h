#pragma once
// "Edit file names" (TRename_f): the selected entries in an editable list; each
// name may be edited (and undone) before "Apply Changes" renames them all in one
// run of the zip component. A new name that is empty, holds a separator, is "."
// or "..", or is taken by another entry is refused with a message, so no edit
// can turn a file into a folder entry or overwrite another entry.
#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class ShellServices;
}
namespace zip {
class ZipMaster;
}

namespace zipmanager::ui {

class TRename_f : public QDialog {
    Q_OBJECT
public:
    enum Column { EditedName, OriginalName, PathInArchive };

    TRename_f(::ui::ShellServices& host, zip::ZipMaster& archive, QWidget* parent);

    // Lists these entries (indexes into the archive's directory) unedited.
    void prepare(const std::vector<int>& entries);
    // As when a person finishes typing a new name into row's first cell; false when refused.
    bool editRow(int row, const QString& name);
    void btnUndoClick();
    // Renames every edited row; true when the component renamed them all.
    bool btnApplyClick();
    // What the last Apply told the user.
    const QString& outcome() const { return outcome_; }

private:
    QLabel* lblInstruction;
    QTreeWidget* jvOldName;
    QPushButton* btnApply;
    QPushButton* btnClose;
    QPushButton* btnUndo;

    void itemChanged(QTreeWidgetItem* item, int column);
    // The stored name the row renames (as the archive holds it).
    std::string sourceOf(const QTreeWidgetItem* item) const;

    ::ui::ShellServices& host_;
    zip::ZipMaster& archive_;
    QString outcome_;
    bool filling_ = false;
};

} // namespace zipmanager::ui
