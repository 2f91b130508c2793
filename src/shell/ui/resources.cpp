/*
 * Finds the files shipped with the program and puts them to use. It opens help pages in the
 * desktop browser, copies data files into the data folders and reads the companion program's icon
 * for the warning picture. resourceFile is the shared lookup behind showHelp and installDataFiles;
 * the icon code uses companionPath. Opening URLs and files goes through platform::desktop(), and a
 * help page that cannot be shown is reported through the dialog service.
 */
#include "shell/ui/resources.h"

#include "platform/desktop.h"

#include "platform/file_icon.h"
#include "shell/data_folders.h"
#include "shell/ui/dialog_service.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace ui {

QString webAddress() {
    return QStringLiteral("https://verlane.example.org");
}

QString resourceFile(const QString& relative) {
    // Beside a built program, or where an install put them (prefix/bin and
    // prefix/share/verlane), wherever that prefix is.
    const QString dir = QCoreApplication::applicationDirPath();
    // Roots are tried in order and the first existing file wins: the resources folder beside the
    // executable, then the install's share folder, then $ORV_SOURCE_DIR/resources when that
    // variable is set.
    QStringList roots = {dir + "/resources", dir + "/../share/verlane"};
    QString source = qEnvironmentVariable("ORV_SOURCE_DIR");
    if (!source.isEmpty()) roots << source + "/resources";
    for (const QString& root : roots) {
        QString path = QDir(root).filePath(relative);
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

// A local file URL goes to openPath as a path in the file-system's 8-bit encoding. Any other URL
// goes to openUrl as a fully percent-encoded string.
bool openExternal(const QUrl& url) {
    if (url.isLocalFile())
        return platform::desktop().openPath(QFile::encodeName(url.toLocalFile()).toStdString());
    return platform::desktop().openUrl(url.toString(QUrl::FullyEncoded).toStdString());
}

bool openWebAddress() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = openExternal(QUrl(webAddress()));
    QApplication::restoreOverrideCursor();
    return ok;
}

// Contexts 30, 80 and 90 share the archive manager's page. Any unlisted number, 0 included, gives
// index.html.
QString helpPageFor(int context) {
    switch (context) {
    case 10:
        return "duplicates.html";
    case 20:
        return "junk-cleaner.html";
    case 30:
    case 80: // the archive search window
    case 90: // the Analyze dialog
        return "zip-manager.html";
    case 40:
        return "shredder.html";
    case 50:
        return "startup-manager.html";
    case 60:
        return "options.html";
    case 70:
        return "rescue-center.html";
    default:
        return "index.html";
    }
}

bool showHelp(int context, QWidget* parent) {
    QString page = resourceFile("help/" + helpPageFor(context));
    if (page.isEmpty()) {
        dialogs().inform(parent, "Help", "The help page " + helpPageFor(context) + " is missing.",
                         Icon::Warning);
        return false;
    }
    // The browser failure may be reported after the parent window is gone; QPointer then reads as
    // null instead of leaving a dangling pointer.
    QPointer<QWidget> owner = parent;
    auto noBrowser = [owner, page] {
        dialogs().inform(owner, "Help",
                         "No web browser could open the help page. You can open it yourself; it is at:\n" +
                             page,
                         Icon::Warning);
    };
    // The opener reports from its own thread; the message is shown on the window's.
    bool started = platform::desktop().openPathWatched(QFile::encodeName(page).toStdString(), [noBrowser] {
        QMetaObject::invokeMethod(qApp, noBrowser, Qt::QueuedConnection);
    });
    // If the open could not even be started, the same message is shown at once instead of later.
    if (!started) noBrowser();
    return started;
}

void installDataFiles() {
    const std::pair<const char*, shell::DataFolder> files[] = {
        {"files.include", shell::DataFolder::System},
        {"Default.asp", shell::DataFolder::Default},
    };
    // A file is copied only when the shipped source and the target folder both exist and no file
    // of that name is there yet, so the person's edits survive. A failed copy is ignored.
    for (const auto& [name, folder] : files) {
        QString source = resourceFile(name);
        std::filesystem::path target = shell::dataFolder(folder);
        if (source.isEmpty() || target.empty()) continue;
        QString dest = QString::fromStdString((target / name).string());
        if (!QFileInfo::exists(dest)) QFile::copy(source, dest);
    }
}

QString companionPath() {
    return QCoreApplication::applicationDirPath() + "/orvhelper";
}

// Draws a 16x16 picture on a transparent background: a red-orange triangle with a white bar and
// dot that form an exclamation mark.
QPixmap builtInWarningIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(8, 1);
    tri.lineTo(15.5, 15);
    tri.lineTo(0.5, 15);
    tri.closeSubpath();
    p.fillPath(tri, QColor(235, 80, 40));
    p.fillRect(QRectF(7, 5, 2, 6), Qt::white);
    p.fillRect(QRectF(7, 12, 2, 2), Qt::white);
    return pm;
}

QPixmap groupWarningIcon(const QString& helperPath) {
    QString path = helperPath.isEmpty() ? companionPath() : helperPath;
    if (auto bytes = platform::smallFileIcon(path.toStdString())) {
        // An icon file may hold several pictures: take the one with the most colours.
        QByteArray data(bytes->data(), qsizetype(bytes->size()));
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        QImage best;
        // imageCount can be 0 or less when the format cannot tell, so at least one read is tried.
        // Only a deeper picture replaces the best so far, so among equal depths the first one read
        // is kept.
        for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
            if (i > 0 && !reader.jumpToImage(i)) break;
            QImage image = reader.read();
            if (!image.isNull() && (best.isNull() || image.depth() > best.depth())) best = image;
        }
        if (!best.isNull())
            return QPixmap::fromImage(best.size() == QSize(16, 16) ? best : best.scaled(16, 16));
    }
    return builtInWarningIcon();
}

} // namespace ui
