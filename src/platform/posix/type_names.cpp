// Type names come from shared-mime-info through Qt's QMimeDatabase.
#include "platform/type_names.h"

#include "platform/paths.h"

#include <QMimeDatabase>

#include <cctype>

namespace platform {

namespace {
std::string limit(std::string s) {
    if (s.size() <= 80) return s;
    std::size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut; // never split a UTF-8 sequence
    return s.substr(0, cut);
}
} // namespace

std::string shellTypeName(const std::string& path) {
    static const QMimeDatabase db;
    std::string name = fileNamePart(path);
    QMimeType type = db.mimeTypeForFile(QString::fromUtf8(name.data(), static_cast<int>(name.size())),
                                        QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault()) return limit(type.comment().toUtf8().toStdString());
    std::string ext = extensionPart(name);
    if (ext.size() <= 1) return "File";
    std::string upper;
    for (char c : ext.substr(1))
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return limit(upper + " File");
}

} // namespace platform
