#pragma once
// Files shipped with the program (help pages, styles, files.include,
// Default.asp), web links and help, and the companion's warning icon.
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace ui {

// The maker's web address shown by the link labels.
QString webAddress();

// A shipped file by its path below resources/; empty when not found. The build
// copies resources/ beside the program, an install puts it in ../share/verlane;
// tests find it through $ORV_SOURCE_DIR.
QString resourceFile(const QString& relative);

// Opens a web address or a local file outside the suite, through the platform's
// desktop services (tests install the recording fakes).
bool openExternal(const QUrl& url);

// Web links: hourglass while the browser is asked.
bool openWebAddress();

// Help pages by context number (10 Duplicates, 30 Zip Manager, 40 Shredder,
// 60 Options; anything else the contents page).
QString helpPageFor(int context);
// Opens the help page in the browser; says so, and where the page is, when no browser can.
bool showHelp(int context, QWidget* parent = nullptr);

// Installs shipped data files into the data folders when they are missing:
// files.include into System, Default.asp into Default. Existing files are kept.
void installDataFiles();

// The icon of the companion program beside this executable, read through the
// platform's small-icon lookup; the built-in picture when it is missing.
QPixmap groupWarningIcon(const QString& helperPath = {});
// The built-in picture (also what a missing companion gives).
QPixmap builtInWarningIcon();
// Path of the companion program beside this executable.
QString companionPath();

} // namespace ui
