/*
 * Turns a JSON object of build facts into a plain value, and that value into lines of text for
 * display, the clipboard and the support address. Reading is lenient: fromInfo() gives each fact
 * its default when the entry can't be used, so the line makers only ask whether a fact is there.
 * The address functions hold no state, and support() carries the same summary text that a user can
 * copy.
 */
#include "About/AboutInfo.h"

#include <QDateTime>
#include <QLocale>
#include <QSysInfo>
#include <QTimeZone>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace moxel {

namespace {

std::optional<std::string> text(const nlohmann::json& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

const char* const dot = " \u00b7 ";

// A date in the user's locale's abbreviated style ("Mar 5, 2024", "5 Mar 2024", "05.03.2024"):
// the medium date style of the locale the program's texts follow.
std::string abbreviated(const QDate& date) {
    // QLocale() names the program's default locale; "C" has no language of its own, so English
    // stands in for it.
    const QString name = QLocale().name();
    const icu::Locale where(name == QStringLiteral("C") ? "en" : name.toStdString().c_str());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, where));
    // ICU gives null when it can't make a format; the date then reads as ISO, such as 2024-03-05.
    if (!format) return date.toString(Qt::ISODate).toStdString();
    // The date is the calendar day already: noon of it, read in UTC, is that day everywhere.
    format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    const double at = double(QDateTime(date, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    icu::UnicodeString text;
    format->format(at, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

AboutInfo AboutInfo::fromInfo(const nlohmann::json& info) {
    AboutInfo facts;
    if (!info.is_object()) return facts;
    facts.version = text(info, versionKey);
    facts.build = text(info, buildKey);
    facts.commit = text(info, commitKey);
    // Only a JSON boolean counts; a string "true" or a number 1 leaves the default, false.
    if (auto dirty = info.find(dirtyKey); dirty != info.end() && dirty->is_boolean()) facts.uncommitted = dirty->get<bool>();
    if (auto date = text(info, dateKey)) {
        // The time is converted before the day is taken: 2024-03-05T23:30:00Z is March 6 for a
        // user two hours ahead of UTC.
        QDateTime when = QDateTime::fromString(QString::fromStdString(*date), Qt::ISODate);
        // The day of the build where the user is.
        if (when.isValid()) facts.builtAt = when.toLocalTime().date();
    }
    // A missing channel compares as an empty optional, which equals no string, so it gives false.
    facts.staging = text(info, channelKey) == std::optional<std::string>("staging");
    return facts;
}

std::string AboutInfo::versionLine() const {
    if (!version) return staging ? std::string("Development build") + dot + "Staging" : "Development build";
    std::string line = "Version " + *version;
    if (build) line += " (" + *build + ")";
    if (staging) line += std::string(dot) + "Staging";
    return line;
}

std::optional<std::string> AboutInfo::buildLine() const {
    if (!commit) return std::nullopt;
    std::string line = *commit;
    if (uncommitted) line += std::string(dot) + "modified";
    if (builtAt) line += dot + abbreviated(*builtAt);
    return line;
}

std::string AboutInfo::copyright() const {
    // Without a build date the year follows the clock, so the line can change from one year to the
    // next.
    const int year = builtAt ? builtAt->year() : QDate::currentDate().year();
    return "\u00a9 " + std::to_string(year) + " " + maker;
}

std::string AboutInfo::summary() const {
    std::string part = "development build";
    // The build number is used only beside a version; without one the text stays "development
    // build" even when a build number is known.
    if (version) part = *version + (build ? " (" + *build + ")" : std::string());
    std::string text = "Amber Moxel " + part;
    if (staging) text += ", staging";
    if (commit) {
        text += ", commit " + *commit;
        if (uncommitted) text += " with uncommitted changes";
    }
    return text;
}

namespace AboutLinks {

QUrl website() { return QUrl(QStringLiteral("https://ambermoxel.app/")); }
QUrl company() { return QUrl(QStringLiteral("https://ambermoxel.app/team/")); }
QUrl community() { return QUrl(QStringLiteral("https://github.com/ambermoxel/community")); }
QUrl terms() { return QUrl(QStringLiteral("https://ambermoxel.app/terms/")); }

QUrl support(const AboutInfo& info, const QString& system) {
    QUrl url(QStringLiteral("https://ambermoxel.app/support/"));
    // Each value percent-encoded whole, so that a plus sign or an ampersand stays part of it.
    const QByteArray query = "app=" + QUrl::toPercentEncoding(QString::fromStdString(info.summary())) +
                             "&linux=" + QUrl::toPercentEncoding(system);
    // The query is pure ASCII after the encoding, so Latin-1 loses nothing, and strict mode takes
    // the percent signs as they are instead of correcting them.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QString systemName() {
    QString name = QSysInfo::prettyProductName();
    return name.isEmpty() ? QSysInfo::kernelType() + " " + QSysInfo::kernelVersion() : name;
}

}  // namespace AboutLinks

}  // namespace moxel
