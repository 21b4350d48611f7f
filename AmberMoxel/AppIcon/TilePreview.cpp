#include "AppIcon/TilePreview.h"

#include <QPainter>
#include <QPainterPath>
#include <map>

#include "AppIcon/AppIconImage.h"
#include "AppIcon/DockTile.h"

namespace moxel {

namespace {

std::map<std::string, QImage>& drawings() {
    static std::map<std::string, QImage> kept;
    return kept;
}

std::map<std::string, QImage>& made() {
    static std::map<std::string, QImage> kept;
    return kept;
}

std::optional<QImage> drawing(const std::string& name) {
    auto& kept = drawings();
    if (auto it = kept.find(name); it != kept.end()) return it->second;
    auto found = AppIconImage::find()(name);
    if (found) kept[name] = *found;
    return found;
}

}  // namespace

std::optional<QImage> TilePreview::image(const AppIconPick& pick, const TileColour& colour, int side) {
    const std::string key = pick.id + "|" + colour.hex() + "|" + std::to_string(side);
    if (auto it = made().find(key); it != made().end()) return it->second;
    const auto charcoal = drawing(pick.id);
    const auto white = drawing(pick.id + "White");
    if (!charcoal || !white) return std::nullopt;
    auto preview = DockTile::image(*charcoal, *white, colour, side);
    if (preview) made()[key] = *preview;
    return preview;
}

int TilePreview::madeCount() { return int(made().size()); }
int TilePreview::drawingCount() { return int(drawings().size()); }

TilePreviewItem::TilePreviewItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void TilePreviewItem::setPick(const QString& pick) {
    if (pick_ == pick) return;
    pick_ = pick;
    emit changed();
    update();
}

void TilePreviewItem::setHex(const QString& hex) {
    if (hex_ == hex) return;
    hex_ = hex;
    emit changed();
    update();
}

void TilePreviewItem::paint(QPainter* painter) {
    const TileColour colour = TileColour::fromHex(hex_.toStdString()).value_or(TileColour::charcoal());
    const auto preview = TilePreview::image(AppIconPick::shown(pick_.toStdString()), colour, 192);
    const bool wasShown = shown_;
    shown_ = preview.has_value();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    if (preview) {
        painter->drawImage(QRectF(0, 0, width(), height()), *preview);
    } else {
        QPainterPath square;
        square.addRoundedRect(QRectF(0, 0, width(), height()), 14, 14);
        painter->fillPath(square, colour.color());
    }
    if (wasShown != shown_) emit changed();
}

}  // namespace moxel
