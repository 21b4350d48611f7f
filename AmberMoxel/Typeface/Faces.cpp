#include "Typeface/Faces.h"

#include <mutex>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>

namespace moxel::Faces {

namespace {

bool ready() { return QGuiApplication::instance() != nullptr; }

std::optional<QString> installedFamily(const QString& name) {
    for (const QString& f : QFontDatabase::families())
        if (f.compare(name, Qt::CaseInsensitive) == 0) return f;
    return std::nullopt;
}

bool regularStyle(const QString& style) {
    static const QStringList plain{"Regular", "Book", "Normal", "Roman", "Medium", ""};
    return plain.contains(style, Qt::CaseInsensitive);
}

QFont make(const QString& family, const QString& style, double size) {
    QFont f = QFontDatabase::font(family, style, 12);
    f.setFamily(family);
    if (!style.isEmpty()) f.setStyleName(style);
    f.setPointSizeF(size);
    return f;
}

}  // namespace

std::optional<QFont> named(const std::string& name, double size) {
    if (!ready() || name.empty() || !(size > 0)) return std::nullopt;
    QString text = QString::fromStdString(name);
    if (auto fam = installedFamily(text)) {
        QStringList styles = QFontDatabase::styles(*fam);
        QString style;
        for (const QString& s : styles)
            if (regularStyle(s)) { style = s; break; }
        if (style.isEmpty() && !styles.isEmpty()) style = styles.front();
        return make(*fam, style, size);
    }
    for (qsizetype dash = text.lastIndexOf('-'); dash > 0; dash = text.lastIndexOf('-', dash - 1)) {
        auto fam = installedFamily(text.left(dash));
        if (!fam) continue;
        QString wanted = text.mid(dash + 1);
        for (const QString& s : QFontDatabase::styles(*fam))
            if (s.compare(wanted, Qt::CaseInsensitive) == 0) return make(*fam, s, size);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QFont> family(const std::string& familyName, bool bold, bool italic, double size) {
    if (!ready() || !(size > 0)) return std::nullopt;
    auto fam = installedFamily(QString::fromStdString(familyName));
    if (!fam) return std::nullopt;
    QFont f(*fam);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    QFontInfo info(f);
    return make(*fam, info.styleName(), size);
}

std::string familyName(const QFont& font) { return QFontInfo(font).family().toStdString(); }

std::string name(const QFont& font) {
    QFontInfo info(font);
    QString style = info.styleName();
    if (regularStyle(style)) return info.family().toStdString();
    return (info.family() + "-" + style).toStdString();
}

bool isFixedPitch(const QFont& font) { return QFontInfo(font).fixedPitch(); }

bool same(const QFont& a, const QFont& b) { return name(a) == name(b); }

bool draws(const QFont& font, const std::string& text) {
    QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return false;
    QString s = QString::fromStdString(text);
    for (auto it = s.cbegin(); it != s.cend();) {
        char32_t c = it->unicode();
        if (it->isHighSurrogate() && it + 1 != s.cend()) {
            c = QChar::surrogateToUcs4(*it, *(it + 1));
            it += 2;
        } else {
            ++it;
        }
        if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x85) continue;
        if (!raw.supportsCharacter(c)) return false;
    }
    return true;
}

QFont system(double size, bool monospaced) {
    QFont f = QFontDatabase::systemFont(monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    f.setPointSizeF(size);
    if (monospaced) f.setWeight(QFont::Normal);
    return ready() ? resolved(f, size) : f;
}

QFont resolved(const QFont& font, double size) {
    QFontInfo info(font);
    QFont f = make(info.family(), info.styleName(), size);
    f.setHintingPreference(font.hintingPreference());
    return f;
}

int weightClass(const QFont& font) {
    // Qt's weights are fontconfig's on the OpenType scale: 100 thin … 900 black.
    static const std::pair<int, int> table[] = {{150, 2}, {250, 3}, {350, 4}, {450, 5}, {550, 6}, {650, 8}, {750, 9}, {850, 10}};
    const int w = QFontInfo(font).weight();
    for (auto [below, cls] : table)
        if (w < below) return cls;
    return 11;
}

bool isItalic(const QFont& font) { return QFontInfo(font).style() != QFont::StyleNormal; }

std::vector<QFont> all() {
    static std::once_flag once;
    static std::vector<QFont> faces;
    if (!ready()) return {};
    std::call_once(once, [] {
        for (const QString& fam : QFontDatabase::families())
            for (const QString& style : QFontDatabase::styles(fam)) faces.push_back(make(fam, style, 12));
    });
    return faces;
}

}  // namespace moxel::Faces
