// Type names come from shared-mime-info through Qt's QMimeDatabase.
#include "platform/type_names.h"

#include "platform/paths.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>

#include <cctype>
#include <vector>

namespace platform {

namespace {
std::string limit(std::string s) {
    if (s.size() <= 80) return s;
    std::size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut; // never split a UTF-8 sequence
    return s.substr(0, cut);
}

// The globs that can match a name without a dot ("makefile", "readme*", "*~"),
// made once: a name none of them matches has no known type, and Qt's own
// lookup, which builds its expressions anew on every call (80 us a name), is not
// asked. A cache of 80,000 such names took 7 s to type.
class DotlessGlobs {
public:
    explicit DotlessGlobs(const QMimeDatabase& db) {
        for (const QMimeType& type : db.allMimeTypes())
            for (const QString& glob : type.globPatterns()) {
                if (glob.contains('.') && !glob.contains('[')) continue; // needs a dot in the name
                if (glob.contains('*') || glob.contains('?') || glob.contains('['))
                    patterns_.emplace_back(QRegularExpression::wildcardToRegularExpression(glob),
                                           QRegularExpression::CaseInsensitiveOption);
                else
                    names_.insert(glob.toLower());
            }
    }
    // False only when no glob can match: case is ignored, so it says yes more often than Qt.
    bool mayMatch(const QString& name) const {
        if (names_.contains(name.toLower())) return true;
        for (const QRegularExpression& pattern : patterns_)
            if (pattern.match(name).hasMatch()) return true;
        return false;
    }

private:
    QSet<QString> names_;
    std::vector<QRegularExpression> patterns_;
};
} // namespace

std::string shellTypeName(const std::string& path) {
    static const QMimeDatabase db;
    static const DotlessGlobs dotless(db);
    std::string name = fileNamePart(path);
    if (name.find('.') == std::string::npos &&
        !dotless.mayMatch(QString::fromUtf8(name.data(), static_cast<int>(name.size()))))
        return "File";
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
