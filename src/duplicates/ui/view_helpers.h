#pragma once
// Small pieces the duplicate views share: paths between their native bytes and
// the text shown, and text colours that stay readable on any colour.
#include <QColor>
#include <QObject>
#include <QString>

#include <string>

class QAbstractItemView;
class QModelIndex;
class QPoint;

namespace duplicates::view {

// What a reference row (a file in a reference folder) says about itself.
inline constexpr const char* kReferenceTip =
    "In a reference folder: compared and shown, never marked for deletion";
inline constexpr const char* kReferenceMark = " (reference)";
// What a row of an archive's entry says about itself.
inline constexpr const char* kInArchiveTip =
    "Inside a zip archive: compared, shown and exported, never deleted, linked or cloned from here "
    "(Open in Zip file Manager)";

// For showing only: the rows keep the native bytes, and a name that is no valid
// text in the file-name encoding cannot come back from what is shown.
QString shownPath(const std::string& native);
// A path typed or chosen in a window, as the system names it.
std::string nativePath(const QString& shown);

// Black or white, whichever reads better on background.
QColor textOn(const QColor& background);
// The navigator's summary colours (blue, red under the mouse), lightened on a dark base.
QColor summaryColor(const QColor& base, bool hovered);

// True when pos (in the view's viewport) lies on the check indicator at the start of index's cell.
bool onCheckIndicator(const QAbstractItemView* view, const QModelIndex& index, const QPoint& pos);

// Makes a press on a row's state icon (the check indicator of column 0) toggle
// that row's selection alone, as the selection is the mark; other presses are the
// view's. Installed on the view's viewport, owned by the view.
class StateIconToggle : public QObject {
public:
    explicit StateIconToggle(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
    bool swallowRelease_ = false;
};

} // namespace duplicates::view
