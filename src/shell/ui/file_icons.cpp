/*
 * Caches type names by lower-case complete suffix and icons by type name, so each kind of name
 * reaches the MIME database and the icon theme only once until clear() empties both.
 */
#include "shell/ui/file_icons.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

namespace ui {

QString FileIcons::typeKey(const QString& fileName) {
    // Names without an extension (Makefile, README) are matched whole, never cached by suffix.
    const QString suffix = QFileInfo(fileName).completeSuffix().toLower();
    if (!suffix.isEmpty()) {
        auto it = typeBySuffix_.constFind(suffix);
        if (it != typeBySuffix_.constEnd()) return *it;
    }
    static QMimeDatabase mime;
    // MatchExtension looks at the name alone, so the file is never opened.
    QString key = mime.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
    if (!suffix.isEmpty()) typeBySuffix_.insert(suffix, key);
    return key;
}

QIcon FileIcons::iconForType(const QString& typeKey) {
    auto it = iconByType_.constFind(typeKey);
    if (it != iconByType_.constEnd()) return *it;
    static QMimeDatabase mime;
    QMimeType type = mime.mimeTypeForName(typeKey);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    iconByType_.insert(typeKey, icon);
    return icon;
}

QIcon FileIcons::folderIcon() {
    // This key is shared with iconForType in iconByType_, so whichever of the two fills it first
    // decides the icon both return.
    const QString key = QStringLiteral("inode/directory");
    auto it = iconByType_.constFind(key);
    if (it != iconByType_.constEnd()) return *it;
    QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    iconByType_.insert(key, icon);
    return icon;
}

void FileIcons::clear() {
    typeBySuffix_.clear();
    iconByType_.clear();
}

FileIcons& fileIcons() {
    static FileIcons provider;
    return provider;
}

} // namespace ui
