#include "Kit/RoundedClip.h"

#include <QQuickWindow>
#include <QSGClipNode>
#include <QSGGeometry>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace moxel {

namespace {

// The clip node Qt Quick made for an item that clips: it hangs below the item's transform node,
// after an opacity node when the item is translucent, and holds the item's own drawing and its
// children's.
QSGClipNode* ownClip(QSGNode* transform) {
    for (QSGNode* node = transform ? transform->firstChild() : nullptr; node; node = node->firstChild()) {
        if (node->type() == QSGNode::ClipNodeType) return static_cast<QSGClipNode*>(node);
        if (node->type() != QSGNode::OpacityNodeType) return nullptr;
    }
    return nullptr;
}

// `bounds` with its corners rounded by `radius`, each quarter circle in enough steps that no
// facet shows at `ratio` device pixels a point. A strip that zigzags across the outline, as the
// shape is convex; a strip as Qt's own rectangle is, so a rectangle it writes in over it is sound.
void shape(QSGGeometry& geometry, const QRectF& bounds, qreal radius, qreal ratio) {
    const qreal r = std::clamp(radius, 0.0, std::min(bounds.width(), bounds.height()) / 2);
    const int steps = std::clamp(int(std::ceil(r * ratio * 0.75)), 3, 48);
    // The outline, corner by corner clockwise from the top right (y down), each corner from the
    // end of one side to the start of the next.
    struct Corner {
        qreal cx, cy, from;
    };
    const Corner corners[] = {
        {bounds.right() - r, bounds.top() + r, -M_PI / 2},
        {bounds.right() - r, bounds.bottom() - r, 0},
        {bounds.left() + r, bounds.bottom() - r, M_PI / 2},
        {bounds.left() + r, bounds.top() + r, M_PI},
    };
    const int outline = 4 * (steps + 1);
    auto at = [&](int i) {
        const Corner& c = corners[i / (steps + 1)];
        const qreal angle = c.from + (M_PI / 2) * (i % (steps + 1)) / steps;
        return QPointF(c.cx + r * std::cos(angle), c.cy + r * std::sin(angle));
    };
    geometry.allocate(outline);
    geometry.setDrawingMode(QSGGeometry::DrawTriangleStrip);
    QSGGeometry::Point2D* points = geometry.vertexDataAsPoint2D();
    // 0, 1, n-1, 2, n-2, …
    for (int k = 0; k < outline; ++k) {
        const int i = k == 0 ? 0 : (k % 2 == 1 ? (k + 1) / 2 : outline - k / 2);
        const QPointF p = at(i);
        points[k].set(float(p.x()), float(p.y()));
    }
}

}  // namespace

RoundedClip::RoundedClip(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setClip(true);
}

void RoundedClip::setRadius(qreal radius) {
    if (qFuzzyCompare(radius_ + 1, radius + 1)) return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void RoundedClip::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // A new window or screen: its pixel ratio may differ.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) update();
}

// Runs while the scene is synchronised, also for every new size (a size change updates an item's
// drawing), after Qt Quick set its clip to the item's rectangle for that size, so the rounded
// shape is what the frame draws.
QSGNode* RoundedClip::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
    delete old;
    QSGClipNode* clip = ownClip(data ? data->transformNode : nullptr);
    if (!clip || !clip->geometry()) return nullptr;
    const QRectF bounds = clipRect();
    const bool rounded = radius_ > 0 && bounds.width() > 0 && bounds.height() > 0;
    if (rounded) {
        shape(*clip->geometry(), bounds, radius_, window() ? window()->effectiveDevicePixelRatio() : 1.0);
    } else {
        clip->geometry()->allocate(4);
        clip->geometry()->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        QSGGeometry::updateRectGeometry(clip->geometry(), bounds);
    }
    clip->setIsRectangular(!rounded);
    clip->setClipRect(bounds);
    clip->markDirty(QSGNode::DirtyGeometry);
    return nullptr;
}

}  // namespace moxel
