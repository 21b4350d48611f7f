#pragma once
// A holder that clips its children to its bounds with the corners rounded by `radius`: the
// content of a card or a page follows the paper's corners. The clip is the one Qt Quick gives an
// item that clips (`clip` is on and stays on), shaped to the rounded rectangle where the scene
// graph clips to shapes (the stencil of the hardware renderers): no picture of the content is
// made, so text inside stays as sharp as anywhere else and a page of many cards costs no texture
// for them. The software renderer clips to rectangles only; there the content keeps the
// rectangular clip of its bounds. The stencil's edge is not smoothed.
#include <QQuickItem>

namespace moxel {

class RoundedClip : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit RoundedClip(QQuickItem* parent = nullptr);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);

signals:
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    qreal radius_ = 0;
};

}  // namespace moxel
