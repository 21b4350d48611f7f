#pragma once
// The one drawing of paper: a rounded rectangle (or a capsule, `radius` below 0) filled with
// `fill`, with an optional 1-point band of `edge` just outside it, an optional soft shadow below
// it (`shadowColor` at `shadowY` points down, blurred over `shadowBlur` × 0.5 points), and an
// optional border drawn inside the shape (`stroke` points of `strokeColor`: rings, outlines).
// The shape is the item's bounds; the item paints `outset` points beyond them for the edge and
// the shadow, so put it behind content with the same bounds. Colours with alpha 0 draw nothing.
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

namespace moxel {

class PaperShape : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double radius MEMBER radius_ WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor fill MEMBER fill_ WRITE setFill NOTIFY changed)
    Q_PROPERTY(QColor edge MEMBER edge_ WRITE setEdge NOTIFY changed)
    Q_PROPERTY(double shadowY MEMBER shadowY_ WRITE setShadowY NOTIFY changed)
    Q_PROPERTY(double shadowBlur MEMBER shadowBlur_ WRITE setShadowBlur NOTIFY changed)
    Q_PROPERTY(QColor shadowColor MEMBER shadowColor_ WRITE setShadowColor NOTIFY changed)
    Q_PROPERTY(double stroke MEMBER stroke_ WRITE setStroke NOTIFY changed)
    Q_PROPERTY(QColor strokeColor MEMBER strokeColor_ WRITE setStrokeColor NOTIFY changed)
    Q_PROPERTY(double outset READ outset NOTIFY changed)
public:
    explicit PaperShape(QQuickItem* parent = nullptr);
    void setRadius(double v) { set(radius_, v); }
    void setFill(const QColor& c) { set(fill_, c); }
    void setEdge(const QColor& c) { set(edge_, c); }
    void setShadowY(double v) { set(shadowY_, v); }
    void setShadowBlur(double v) { set(shadowBlur_, v); }
    void setShadowColor(const QColor& c) { set(shadowColor_, c); }
    void setStroke(double v) { set(stroke_, v); }
    void setStrokeColor(const QColor& c) { set(strokeColor_, c); }
    // How far the painting reaches beyond the shape.
    double outset() const;
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    template <typename T>
    void set(T& field, const T& v) {
        if (field == v) return;
        field = v;
        shadow_ = QImage();
        emit changed();
        update();
    }
    double radius_ = 0;
    QColor fill_ = Qt::transparent, edge_ = Qt::transparent, shadowColor_ = Qt::transparent,
           strokeColor_ = Qt::transparent;
    double shadowY_ = 0, shadowBlur_ = 0, stroke_ = 0;
    QImage shadow_;
    QSize shadowFor_;
};

}  // namespace moxel
