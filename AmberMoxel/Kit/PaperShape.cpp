/*
 * Paints from back to front: shadow, edge band, fill, border. The blurred shadow is kept as an
 * image, because making it is the costly step; a setter that changes a value drops it, and paint()
 * makes it again when it is missing or the size differs. paint() finds the shape by taking
 * outset() off each side of the item's bounds, so outset() must cover all that is drawn around the
 * shape.
 */
#include "Kit/PaperShape.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace moxel {

namespace {

QPainterPath shapeOf(const QRectF& r, double radius) {
    // On a 40 by 20 rectangle a radius of 30 is cut to 10, and a negative one gives 10 as well,
    // half the shorter side.
    double rr = radius < 0 ? std::min(r.width(), r.height()) / 2 : std::min({radius, r.width() / 2, r.height() / 2});
    QPainterPath p;
    p.addRoundedRect(r, std::max(0.0, rr), std::max(0.0, rr));
    return p;
}

// Three box passes of the alpha channel: close to a Gaussian of `sigma`.
// The pixels are reached through one pointer: QImage::scanLine() checks for sharing on every call,
// which made the blur most of a page's first paint.
void blurAlpha(QImage& image, double sigma) {
    int r = std::max(1, int(std::round(sigma)));
    int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) return;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::vector<int> line(size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        int n = horizontal ? w : h, m = horizontal ? h : w;
        // From one alpha to the next along a line of the pass, and from one line to the next.
        const qsizetype along = horizontal ? 4 : stride, across = horizontal ? stride : 4;
        for (int j = 0; j < m; ++j) {
            // Alpha is the fourth byte of a pixel on little-endian machines. The other three can
            // stay as they are because the mask is black, so its premultiplied colours are 0 at
            // every alpha.
            uchar* alpha = bits + j * across + 3;
            // The line is copied first, as the results overwrite the values the window still has
            // to read.
            for (int i = 0; i < n; ++i) line[size_t(i)] = alpha[i * along];
            int sum = 0;
            for (int i = -r; i <= r; ++i) sum += line[size_t(std::clamp(i, 0, n - 1))];
            for (int i = 0; i < n; ++i) {
                alpha[i * along] = uchar(sum / (2 * r + 1));
                // Slides the window instead of summing it anew, so the cost does not grow with r:
                // with r 1, going from pixel 4 to 5 adds pixel 6 and drops pixel 3.
                sum += line[size_t(std::clamp(i + r + 1, 0, n - 1))] - line[size_t(std::clamp(i - r, 0, n - 1))];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

}  // namespace

PaperShape::PaperShape(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

double PaperShape::outset() const {
    // A blur of 8 shifted by 2.5 either way needs 10.5, rounded up to 11; the edge's point shares
    // that margin.
    double shadow = shadowColor_.alpha() > 0 ? shadowBlur_ + std::abs(shadowY_) : 0;
    return std::ceil(std::max(edge_.alpha() > 0 ? 1.0 : 0.0, shadow));
}

void PaperShape::paint(QPainter* painter) {
    double o = outset();
    QRectF shape = boundingRect().adjusted(o, o, -o, -o);
    if (shape.width() <= 0 || shape.height() <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (shadowColor_.alpha() > 0) {
        QSize size = boundingRect().size().toSize();
        if (shadow_.isNull() || shadowFor_ != size) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawPath(shapeOf(shape.translated(0, shadowY_), radius_));
            p.end();
            blurAlpha(image, shadowBlur_ * 0.5 / 2);
            // Colour the blurred alpha.
            QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
            tinted.fill(Qt::transparent);
            QPainter t(&tinted);
            t.drawImage(0, 0, image);
            // SourceIn scales the colour by the alpha already there: half-covered mask pixels
            // under a half-transparent colour end up about a quarter opaque.
            t.setCompositionMode(QPainter::CompositionMode_SourceIn);
            t.fillRect(tinted.rect(), shadowColor_);
            t.end();
            shadow_ = tinted;
            shadowFor_ = size;
        }
        painter->drawImage(QPointF(0, 0), shadow_);
    }
    QPainterPath body = shapeOf(shape, radius_);
    if (edge_.alpha() > 0) {
        // The body is cut out so that a translucent fill does not show the edge colour through it.
        QPainterPath band = shapeOf(shape.adjusted(-1, -1, 1, 1), radius_ < 0 ? -1 : radius_ + 1).subtracted(body);
        painter->fillPath(band, edge_);
    }
    if (fill_.alpha() > 0) painter->fillPath(body, fill_);
    if (stroke_ > 0 && strokeColor_.alpha() > 0) {
        double half = stroke_ / 2;
        // A pen straddles its path, so a stroke of 2 is inset by 1 to stay inside. The radius
        // stops at 0 because a negative one would turn the shape into a capsule.
        QPainterPath inner = shapeOf(shape.adjusted(half, half, -half, -half), radius_ < 0 ? -1 : std::max(0.0, radius_ - half));
        painter->strokePath(inner, QPen(strokeColor_, stroke_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
}

}  // namespace moxel
