#pragma once
// A grid of equal columns: as many columns of at least `minimum` points as the width holds (at
// least one), the gaps `spacing`, each row as tall as its tallest cell and every cell of a row
// given that height. Row heights are kept for the width they were measured at. Offered no
// width it asks for three minimum columns. Its children are its cells, in order; hidden ones
// take no place, nor does a repeater. A repeater whose model moves a row restacks its cells
// unheard: its cells call `arrange()` when their index changes. Main thread, as every item.
#include <QQuickItem>
#include <functional>
#include <vector>

namespace moxel {

class EvenGrid : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum NOTIFY layoutChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columnsNow NOTIFY arranged)
public:
    explicit EvenGrid(QQuickItem* parent = nullptr);

    // The arithmetic, in points.
    struct Rows {
        double width = -1;
        std::vector<double> heights;
    };
    struct Measure {
        double minimum = 0;
        double spacing = 0;
        int columns(double width) const;
        double cell(double width) const;
        // Row heights of `count` cells at `width` (each cell's height asked at the cell width),
        // from the cache when it was made at exactly that width.
        const std::vector<double>& rows(int count, const std::function<double(int index, double cellWidth)>& height,
                                        double width, Rows& cache) const;
        // The width (proposed, else three minimum columns) and the height of the rows there.
        QSizeF size(int count, const std::function<double(int, double)>& height, double proposed, Rows& cache) const;
    };

    double minimum() const { return measure_.minimum; }
    void setMinimum(double v);
    double spacing() const { return measure_.spacing; }
    void setSpacing(double v);
    int columnsNow() const { return columns_; }
    // Lays the cells out again in their order (after a restacking, which no item hears).
    Q_INVOKABLE void arrange() { remeasure(); }

signals:
    void layoutChanged();
    void arranged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void updatePolish() override;
    void componentComplete() override;

private slots:
    void cellChanged();

private:
    void watch(QQuickItem* child);
    void remeasure();
    std::vector<QQuickItem*> cells() const;

    Measure measure_{200, 16};
    Rows rows_;
    int columns_ = 1;
    bool arranging_ = false;
};

}  // namespace moxel
