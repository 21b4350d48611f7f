/*
 * Shows one key face whose measurements are computed ahead of painting. Label and text size go
 * through resize(), which recomputes the key and the implicit size; the look is picked at paint
 * time, so an appearance change needs only a repaint.
 */
#include "Kit/TabHintKeyItem.h"

#include <QPainter>

#include "Design/TabHintKeyDrawing.h"
#include "Design/TabHintKeySizing.h"
#include "Ghost/GhostPalette.h"
#include "Kit/KitAppearance.h"

namespace moxel {

TabHintKeyItem::TabHintKeyItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(&KitAppearance::shared(), &KitAppearance::changed, this, [this] { update(); });
    resize();
}

void TabHintKeyItem::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    resize();
}

void TabHintKeyItem::setTextSize(double size) {
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (size == textSize_ || !(size > 0)) return;
    textSize_ = size;
    resize();
}

void TabHintKeyItem::setDark(int dark) {
    if (dark == dark_) return;
    dark_ = dark;
    emit changed();
    update();
}

void TabHintKeyItem::resize() {
    key_ = sizeTabHintKey(label_.toStdString(), GhostColors::pointsFont(QFont(), textSize_));
    // Without a key the item shrinks to nothing and paint() draws nothing.
    if (key_) setImplicitSize(key_->width + 2, key_->height + 2);
    else setImplicitSize(0, 0);
    emit changed();
    update();
}

void TabHintKeyItem::paint(QPainter* painter) {
    if (!key_) return;
    const KitAppearance& appearance = KitAppearance::shared();
    Palette::Look look = dark_ < 0 ? appearance.look() : appearance.systemLook(dark_ == 1);
    TabHintKeyDrawing::draw(*painter, *key_, QRectF(1, 1, key_->width, key_->height), look);
}

}  // namespace moxel
