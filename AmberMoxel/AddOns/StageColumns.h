#pragma once
// Two columns side by side, top-aligned: of the width less `gap`, the left child takes 60 % and
// the right 40 %; as tall as the taller child at its width. Without a width of its own it is the
// gap plus both children's ideal widths, and the children get their shares of that. With any
// other number of children than two it is empty and places nothing. Main thread, as every item.
#include <QQuickItem>
#include <QSizeF>
#include <functional>
#include <optional>

namespace moxel {

class StageColumns : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY gapChanged)
public:
    explicit StageColumns(QQuickItem* parent = nullptr);

    // The arithmetic, in points: the children's widths and the right child's x for a width.
    struct Split {
        double left = 0;
        double right = 0;
        double rightX = 0;
        bool operator==(const Split&) const = default;
    };
    static Split split(double width, double gap);
    // The size for a proposed width (none: the gap plus the ideal widths), each child's height
    // asked at its share; zero unless there are exactly two children.
    static QSizeF size(int children, std::optional<double> proposed, double gap, double idealLeft, double idealRight,
                       const std::function<double(int child, double width)>& heightAt);

    double gap() const { return gap_; }
    void setGap(double gap);

signals:
    void gapChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void updatePolish() override;
    void componentComplete() override;

private:
    void watch(QQuickItem* child);
    // A child's implicit size changed: lay out again unless this layout caused it.
    void childResized();
    bool arranging_ = false;
    double gap_ = 34;
};

}  // namespace moxel
