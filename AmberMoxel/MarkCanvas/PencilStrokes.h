#pragma once
// Pencil strokes under words: one tapered stroke under each box (in the item's coordinates, y
// downwards), sized from the box's height as the marks draw them: along the word's foot, or,
// with `below`, starting just under the box (the marks of findings).
#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>

namespace moxel {

class PencilStrokes : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariantList boxes READ boxes WRITE setBoxes NOTIFY boxesChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double thinnest READ thinnest WRITE setThinnest NOTIFY thinnestChanged)
    Q_PROPERTY(bool below READ below WRITE setBelow NOTIFY belowChanged)
    Q_PROPERTY(bool solid READ solid WRITE setSolid NOTIFY solidChanged)
    Q_PROPERTY(bool dashed READ dashed WRITE setDashed NOTIFY dashedChanged)
    Q_PROPERTY(double pointSize READ pointSize WRITE setPointSize NOTIFY pointSizeChanged)
public:
    explicit PencilStrokes(QQuickItem* parent = nullptr);

    QVariantList boxes() const { return boxes_; }
    void setBoxes(const QVariantList& boxes);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double thinnest() const { return thinnest_; }
    void setThinnest(double thinnest);
    bool below() const { return below_; }
    void setBelow(bool below);
    // Drawn in whole pixels, outlined by a pixel (a window cut to its strokes, without a
    // compositor): the same drawing in black makes that window's cut.
    bool solid() const { return solid_; }
    void setSolid(bool solid);
    // Dashed strokes (grammar) in place of the tapered ones.
    bool dashed() const { return dashed_; }
    void setDashed(bool dashed);
    // The font size the strokes are drawn for; 0 (the default): each box's own, from its height.
    double pointSize() const { return pointSize_; }
    void setPointSize(double pointSize);

    // One stroke under `box` in the colour of the painter's brush (a tapered outline filled with
    // the brush, and outlined with the pen when solid; or a dashed line).
    static void stroke(QPainter& painter, const QRectF& box, double thinnest, bool below, bool solid,
                       bool dashed = false, double pointSize = 0);

    void paint(QPainter* painter) override;

signals:
    void boxesChanged();
    void colorChanged();
    void thinnestChanged();
    void belowChanged();
    void solidChanged();
    void dashedChanged();
    void pointSizeChanged();

private:
    QVariantList boxes_;
    QColor color_ = Qt::black;
    double thinnest_ = 1;
    bool below_ = false;
    bool solid_ = false;
    bool dashed_ = false;
    double pointSize_ = 0;
};

}  // namespace moxel
