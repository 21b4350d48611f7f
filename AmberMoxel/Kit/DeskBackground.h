#pragma once
// The desk behind the pages: a warm ground, a sand wash rising from the lower left, a copper glow
// in the upper right and a 24-point grid of 2.5-point dots starting 12 points in. The wizard's
// variant has no sand and a smaller glow further right; with reduced transparency it is the
// plain ground (without a compositor too it is drawn whole: nothing in it needs blending), with high contrast it has no dots. Colours from the palette for
// the current appearance. Hidden from accessibility.
#include <QPainterPath>
#include <QQuickPaintedItem>

namespace moxel {

class DeskBackground : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(bool wizard READ wizard WRITE setWizard NOTIFY changed)
public:
    explicit DeskBackground(QQuickItem* parent = nullptr);
    bool wizard() const { return wizard_; }
    void setWizard(bool on);
    void paint(QPainter* painter) override;
    // The dot grid of a size.
    static QPainterPath dots(const QSizeF& size);

signals:
    void changed();

private:
    bool wizard_ = false;
};

}  // namespace moxel
