#pragma once
// "Extract files" (TExtract_f): the target folder, all or the selected entries,
// "Expand directories", "Overwrite", Extract and Cancel. An existing file is
// never replaced without asking (Yes / No / all / none); the outcome is told as
// "n extracted, m skipped or failed" with the component's own messages.
#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace ui {
class ShellServices;
}
namespace zip {
class ZipMaster;
struct ProgressDetails;
} // namespace zip

namespace zipmanager::ui {

class TExtract_f : public QDialog {
    Q_OBJECT
public:
    TExtract_f(::ui::ShellServices& host, zip::ZipMaster& archive, QWidget* parent);

    // Shows the archive and the number to extract; selected are entry indexes of the grid's selection.
    void prepare(const QString& defaultFolder, std::vector<int> selected);
    void btnExtractClick();
    // What the last Extract did, as shown to the user.
    const QString& outcome() const { return outcome_; }

private:
    QComboBox* jvcbExtractDir;
    QPushButton* btnBrowse;
    QRadioButton* rbAll;
    QRadioButton* rbSelected;
    QCheckBox* cbExpand;
    QCheckBox* cbOverwrite;
    QCheckBox* cbShowFolder;
    QLabel* lblZipName;
    QLabel* lblCount;
    // Progress: the current file, its share done, and the whole run.
    QLabel* lblFileName;
    QLabel* lblFileSize;
    QLabel* lblPercent;
    QProgressBar* fileProgress;
    QLabel* lblDone;
    QLabel* lblTotal;
    QLabel* lblTotalSize;
    QLabel* lblTotalPercent;
    QProgressBar* totalProgress;
    QPushButton* btnExtract;
    QPushButton* btnCancel;

    void showCount();
    void showProgress(const zip::ProgressDetails& d);
    void resetProgress();

    ::ui::ShellServices& host_;
    zip::ZipMaster& archive_;
    std::vector<int> selected_;
    QWidget* progressArea_;
    QString outcome_;
    bool cancel_ = false;
};

} // namespace zipmanager::ui
