/*
 * Loads font files into Qt's application font database and hands out serif faces through a shared
 * cache. Registration sets an atomic flag once a probe resolves to the brand family. Each lookup
 * reads that flag, makes it part of the cache key, and builds the face on a miss, so fallback
 * faces asked for before registration stay apart from those made afterwards.
 */
#include "Kit/BrandFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "Ghost/GhostPalette.h"
#include "Platform/StandardFolders.h"

namespace moxel {

QStringList ApplicationFonts::registerFonts(const std::vector<std::filesystem::path>& folders) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        std::error_code error;
        std::vector<fs::path> entries;
        // The error_code forms keep a missing or unreadable folder from throwing: the loop ends,
        // and entries found before the error still count.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.') continue;
            entries.push_back(it->path());
        }
        // Directory order is unspecified; sorting within each folder makes the registration order,
        // and which files the cap below drops, repeatable.
        std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
        for (const fs::path& p : entries) {
            std::string ext = p.extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") files.push_back(p);
        }
    }
    if (files.size() > 512) files.resize(512);
    QStringList families;
    for (const fs::path& file : files) {
        int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
        if (id >= 0) families << QFontDatabase::applicationFontFamilies(id);
    }
    families.removeDuplicates();
    return families;
}

namespace {

using Face = std::tuple<double, int, bool, bool>;  // size, weight, italic, newsreader

std::mutex& lock() {
    static std::mutex m;
    return m;
}
std::map<Face, QFont>& made() {
    static std::map<Face, QFont> faces;
    return faces;
}

QFont sized(const QFont& f, double size) { return GhostColors::pointsFont(f, size); }

}  // namespace

std::atomic<bool>& BrandFonts::usable() {
    static std::atomic<bool> flag{false};
    return flag;
}

void BrandFonts::registerFonts(std::optional<std::filesystem::path> fonts) {
    if (usable().load()) return;
    // Without any folder the probe below still runs, so a copy of the family installed on the
    // system also counts as usable.
    if (!fonts)
        if (auto resources = standard_folders::resources()) fonts = *resources / "fonts";
    if (fonts) ApplicationFonts::registerFonts({*fonts});
    QFont probe(QString::fromLatin1(family));
    probe.setPixelSize(12);
    // QFontInfo names the font actually matched, so a substitute leaves the flag false and a later
    // call tries again.
    usable().store(QFontInfo(probe).family() == QLatin1String(family));
}

QFont BrandFonts::font(double size, int weight, bool italic) {
    // Read once, so the key and the face agree even if registration finishes in between.
    bool flag = usable().load();
    Face key{size, weight, italic, flag};
    {
        std::lock_guard<std::mutex> hold(lock());
        auto it = made().find(key);
        if (it != made().end()) return it->second;
    }
    // Built without the lock: two threads missing the same key may both build it, and the second
    // insert overwrites the first.
    QFont face = make(size, weight, italic, flag);
    std::lock_guard<std::mutex> hold(lock());
    made()[key] = face;
    return face;
}

QFont BrandFonts::make(double size, int weight, bool italic, bool newsreader) {
    if (newsreader) {
        QFont f(QString::fromLatin1(family));
        f.setWeight(QFont::Weight(weight));
        f.setItalic(italic);
        f = sized(f, size);
        if (QFontInfo(f).family() == QLatin1String(family)) return f;
    }
    QFont serif(QStringLiteral("serif"));
    serif.setStyleHint(QFont::Serif);
    serif.setWeight(QFont::Weight(weight));
    serif.setItalic(italic);
    return sized(serif, size);
}

}  // namespace moxel
