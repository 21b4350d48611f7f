#include "Kit/AppImages.h"

#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>
#include <QTextStream>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Kit/SymbolIcon.h"
#include "Platform/StandardFolders.h"

namespace moxel {

namespace {

QImage symbolImage(const QString& name, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (auto svg = SymbolIcon::svg(name)) {
        QSvgRenderer renderer(SymbolIcon::tinted(*svg, QColor(0x5F, 0x5A, 0x63), 400));
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return image;
}

// The files of a desktop entry id ("org.example.Editor", ".desktop" optional), in the order the
// data folders rank them; none for an id that names a path.
std::vector<std::filesystem::path> desktopEntries(const std::string& identifier) {
    std::string id = identifier;
    if (id.size() > 8 && id.compare(id.size() - 8, 8, ".desktop") == 0) id.resize(id.size() - 8);
    std::vector<std::filesystem::path> found;
    if (id.empty() || id.find('/') != std::string::npos) return found;
    for (const auto& dir : standard_folders::dataDirectories()) {
        std::error_code ec;
        auto file = dir / "applications" / (id + ".desktop");
        if (std::filesystem::exists(file, ec)) found.push_back(std::move(file));
    }
    return found;
}

// The Icon of a desktop entry, or empty.
QString iconName(const std::string& identifier) {
    for (const auto& path : desktopEntries(identifier)) {
        QFile file(QString::fromStdString(path.string()));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QTextStream in(&file);
        bool entry = false;
        while (!in.atEnd()) {
            QString line = in.readLine().trimmed();
            if (line.startsWith('[')) entry = line == QLatin1String("[Desktop Entry]");
            else if (entry && line.startsWith(QLatin1String("Icon="))) return line.mid(5).trimmed();
        }
        return {};
    }
    return {};
}

}  // namespace

AppImages::AppImages() {
    now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    lookUp = fromDesktop;
}

AppImages& AppImages::shared() {
    static AppImages* images = new AppImages;
    return *images;
}

bool AppImages::installed(const std::string& identifier) { return !desktopEntries(identifier).empty(); }

QImage AppImages::fromDesktop(const std::string& identifier, int side) {
    QString name = iconName(identifier);
    QIcon icon;
    if (name.startsWith('/')) icon = QIcon(name);
    else if (!name.isEmpty()) icon = QIcon::fromTheme(name);
    if (!icon.isNull()) {
        QImage image = icon.pixmap(side, side).toImage();
        if (!image.isNull()) return image;
    }
    return symbolImage(QStringLiteral("macwindow"), side);
}

QImage AppImages::image(const std::string& identifier, int side) {
    if (identifier == ownIdentifier) {
        if (auto resources = standard_folders::resources()) {
            QImage own(QString::fromStdString((*resources / "icons" / "ambermoxel.png").string()));
            if (!own.isNull()) return own.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    double at = now();
    std::string key = identifier + "/" + std::to_string(side);
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = kept_.find(key);
        if (it != kept_.end() && at - it->second.at < 60) return it->second.image;
    }
    QImage found = lookUp(identifier, side);
    std::lock_guard<std::mutex> hold(lock_);
    if (kept_.size() > 400) kept_.clear();
    kept_[key] = Kept{found, at};
    return found;
}

size_t AppImages::kept() const {
    std::lock_guard<std::mutex> hold(lock_);
    return kept_.size();
}

AppIcon::AppIcon(QQuickItem* parent) : QQuickPaintedItem(parent) { setImplicitSize(32, 32); }

void AppIcon::setIdentifier(const QString& id) {
    if (id == identifier_) return;
    identifier_ = id;
    emit changed();
    update();
}

void AppIcon::setGreyed(bool greyed) {
    if (greyed == greyed_) return;
    greyed_ = greyed;
    emit changed();
    update();
}

QImage AppIcon::withoutColour(const QImage& image) {
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return grey;
}

void AppIcon::paint(QPainter* painter) {
    int side = int(std::ceil(std::min(width(), height()) * (window() ? window()->devicePixelRatio() : 1)));
    if (side <= 0) return;
    QImage image = AppImages::shared().image(identifier_.toStdString(), side);
    if (greyed_) image = withoutColour(image);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    double s = std::min(width(), height());
    painter->drawImage(QRectF((width() - s) / 2, (height() - s) / 2, s, s), image);
}

}  // namespace moxel
