// Dates and times in the user's locale. Qt's QLocale is the well-kept library
// for this on Linux (it reads LC_TIME / LANG the way desktop programs do). The
// default locale is the system's unless the program (or a test) chose another.
#include "platform/locale_format.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <chrono>

namespace platform {

namespace {

QDateTime toQt(FileTime t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

FileTime fromQt(const QDateTime& dt) {
    return FileTime(std::chrono::milliseconds(dt.toMSecsSinceEpoch()));
}

std::string str(const QString& s) {
    return s.toUtf8().toStdString();
}

// Short formats with two-digit years cannot be read back unambiguously; widen them.
QString shortDateFormat() {
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    if (!f.contains("yyyy")) f.replace("yy", "yyyy");
    return f;
}

QString longTimeFormat() {
    return QLocale().timeFormat(QLocale::LongFormat).remove(" t").remove("t").trimmed();
}

} // namespace

std::string formatDate(FileTime t, DateStyle style) {
    QLocale loc = QLocale();
    return style == DateStyle::Short ? str(loc.toString(toQt(t).date(), shortDateFormat()))
                                     : str(loc.toString(toQt(t).date(), QLocale::LongFormat));
}

std::string formatTime(FileTime t, DateStyle style) {
    QLocale loc = QLocale();
    return style == DateStyle::Long ? str(loc.toString(toQt(t).time(), longTimeFormat()))
                                    : str(loc.toString(toQt(t).time(), QLocale::ShortFormat));
}

std::string formatDateTime(FileTime t) {
    return formatDate(t, DateStyle::Short) + " " + formatTime(t, DateStyle::Long);
}

std::optional<FileTime> parseDate(const std::string& text) {
    QLocale loc = QLocale();
    QDate d = loc.toDate(QString::fromUtf8(text).trimmed(), shortDateFormat());
    if (!d.isValid()) return std::nullopt;
    return fromQt(d.startOfDay(Qt::LocalTime));
}

std::optional<FileTime> parseDateTime(const std::string& text) {
    QLocale loc = QLocale();
    QString s = QString::fromUtf8(text).trimmed();
    QDateTime dt = loc.toDateTime(s, shortDateFormat() + " " + longTimeFormat());
    if (dt.isValid()) return fromQt(dt);
    return parseDate(text);
}

std::string shortDatePattern() {
    return str(shortDateFormat());
}
std::string longTimePattern() {
    return str(longTimeFormat());
}

std::string formatCount(long long value) {
    return str(QLocale().toString(value));
}

} // namespace platform
