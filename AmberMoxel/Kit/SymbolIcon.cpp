/*
 * Draws a named SVG symbol by editing the SVG text for colour and stroke just before rendering it,
 * in an item whose setters store a value, emit the shared signal and ask for a repaint. Painting
 * takes the unedited text from a process-wide cache, so changing colour or weight rereads no file.
 * The static helpers work without an item, and both of their caches sit behind one lock.
 */
#include "Kit/SymbolIcon.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <map>
#include <mutex>

#include "Platform/StandardFolders.h"

namespace moxel {

namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}

// The stroke of the set's 24-unit drawings per weight.
double strokeFor(int weight) {
    if (weight <= 300) return 1.5;
    if (weight < 500) return 2;
    if (weight < 650) return 2.25;
    return 2.5;
}

}  // namespace

SymbolIcon::SymbolIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(size_, size_);
    setAntialiasing(true);
}

void SymbolIcon::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    emit changed();
    update();
}

void SymbolIcon::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit changed();
    update();
}

void SymbolIcon::setPointSize(double size) {
    if (size == size_) return;
    size_ = size;
    setImplicitSize(size, size);
    emit changed();
    update();
}

void SymbolIcon::setWeight(int weight) {
    if (weight == weight_) return;
    weight_ = weight;
    emit changed();
    update();
}

std::optional<QByteArray> SymbolIcon::svg(const QString& name) {
    static std::map<QString, std::optional<QByteArray>> read;
    std::lock_guard<std::mutex> hold(lock());
    auto it = read.find(name);
    if (it != read.end()) return it->second;
    std::optional<QByteArray> text;
    // Refuses a name that holds a slash or starts with a dot, so a name can't lead out of the
    // icons folder.
    bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'));
    if (auto resources = standard_folders::resources(); resources && plain) {
        QFile file(QString::fromStdString((*resources / "icons").string()) + QLatin1Char('/') + name + ".svg");
        if (file.open(QIODevice::ReadOnly)) text = file.readAll();
    }
    // Misses are kept too: an unknown name is looked up once, and a file added later goes
    // unnoticed until the process restarts.
    read[name] = text;
    return text;
}

QByteArray SymbolIcon::tinted(const QByteArray& svg, const QColor& color, int weight) {
    QByteArray out = svg;
    out.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    // Only widths written exactly as 2 are replaced: weight 600 makes them 2.25, weight 400 leaves
    // them at 2.
    out.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeFor(weight)) + "\"");
    if (color.alpha() < 255) {  // the set draws in strokes only: their opacity carries the alpha
        out.replace("<svg", "<svg stroke-opacity=\"" + QByteArray::number(color.alphaF()) + "\"");
    }
    return out;
}

double SymbolIcon::fit(const QString& name, double side) {
    static std::map<QString, double> fits;
    QString key = name + QLatin1Char('/') + QString::number(side, 'f', 1);
    {
        // This block ends before svg() is called, because svg() takes the same non-recursive mutex
        // and would deadlock.
        std::lock_guard<std::mutex> hold(lock());
        if (auto it = fits.find(key); it != fits.end()) return it->second;
    }
    double factor = 1;
    if (auto text = svg(name)) {
        QSvgRenderer renderer(*text);
        QSizeF box = renderer.viewBoxF().size();
        double larger = std::max(box.width(), box.height());
        if (larger > 0) {
            // A 48 by 24 view box on a 40-point tile is drawn 40 wide, so the factor is 30 / 40 =
            // 0.75; a square box is drawn at 20 and keeps 1.
            double drawn = side * 0.5 * larger / std::min(box.width(), box.height());  // the short side at the point size
            factor = std::min(side * 0.75 / drawn, 1.0);
        }
    }
    std::lock_guard<std::mutex> hold(lock());
    fits[key] = factor;
    return factor;
}

void SymbolIcon::paint(QPainter* painter) {
    QRectF area = boundingRect();
    double side = std::min(area.width(), area.height());
    if (side <= 0) return;
    QRectF square((area.width() - side) / 2, (area.height() - side) / 2, side, side);
    painter->setRenderHint(QPainter::Antialiasing);
    if (auto text = svg(name_)) {
        QSvgRenderer renderer(tinted(*text, color_, weight_));
        renderer.render(painter, square);
        return;
    }
    // The neutral shape of a symbol the set lacks.
    QPen pen(color_, std::max(1.0, side * strokeFor(weight_) / 24));
    // The pen scales the 24-unit stroke to the side: 48 points at weight 400 gives 4.
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    QRectF box = square.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2);
    painter->drawRoundedRect(box, side * 0.12, side * 0.12);
}

}  // namespace moxel
