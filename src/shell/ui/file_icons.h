#pragma once
// The small icon and type of a file as every list of the suite shows them,
// guessed from the name only (the file need not exist) and cached, so a list of
// a million rows asks the MIME database once per kind of name. One provider is
// shared by all lists (fileIcons()); UI thread only. The main window clears it
// when the style changes, since the fallback icons come from the style.
#include <QHash>
#include <QIcon>
#include <QString>

namespace ui {

class FileIcons {
public:
    // The MIME type name for a file name ("text/plain"); by extension.
    QString typeKey(const QString& fileName);
    // The icon for a MIME type name: the icon theme's, else the style's file icon.
    QIcon iconForType(const QString& typeKey);
    QIcon iconFor(const QString& fileName) { return iconForType(typeKey(fileName)); }
    QIcon folderIcon();
    void clear();

private:
    QHash<QString, QString> typeBySuffix_; // complete suffix, lower case -> type name
    QHash<QString, QIcon> iconByType_;
};

// The provider every list uses.
FileIcons& fileIcons();

} // namespace ui
