#pragma once
// The fade at the foot of a scroll that stands on the desk: the desk itself, painted as it lies
// under the band (its ground, washes and dots in line with the desk around it), clear at the
// band's top and solid for its last `solid` points (6 unless told), so that content scrolling
// under it fades into the desk. A band of one colour cannot do this on the tinted desk, and a mask of the content needs
// shader effects; painting the desk over the content needs neither.
#include <QImage>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <memory>

namespace moxel {

class DeskBackground;

class DeskFade : public QQuickPaintedItem {
    Q_OBJECT
    // Points of solid desk at the band's foot.
    Q_PROPERTY(qreal solid READ solid WRITE setSolid NOTIFY solidChanged)
public:
    explicit DeskFade(QQuickItem* parent = nullptr);
    ~DeskFade() override;
    void paint(QPainter* painter) override;
    qreal solid() const { return solid_; }
    void setSolid(qreal points);
    // Where a band turns solid, as a share of its height from its top.
    static double solidFrom(double height, double solid);

signals:
    void solidChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    // The band moved on the desk, or the desk changed size, since it was painted.
    void follow();
    std::unique_ptr<DeskBackground> desk_;
    qreal solid_ = 6;
    QPointF paintedAt_{-1e9, -1e9};
    QSizeF paintedDesk_;
    QMetaObject::Connection frames_;
};

}  // namespace moxel
