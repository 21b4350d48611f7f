#pragma once
// Sets its children left to right and starts a new line when the next would end more than one
// point past the width, like words in a paragraph. Without a line (`lineHeight` below 0) each
// line is as tall as its tallest child, children hang from its top, and a child wider than the
// width is given that width (a text wraps and grows taller); with a line every line is
// `lineHeight` tall and each child's first baseline (its bottom edge, for a child without text)
// lies `lineBaseline` below the line's top.
// The first child of a line never breaks. Its implicit size is the arranged size at its width
// (all on one line while it has no width). Main thread, as every item.
#include <QQuickItem>
#include <vector>

namespace moxel {

class FlowLayout : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
    Q_PROPERTY(double lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY layoutChanged)
    Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY layoutChanged)
    Q_PROPERTY(double lineBaseline READ lineBaseline WRITE setLineBaseline NOTIFY layoutChanged)
public:
    explicit FlowLayout(QQuickItem* parent = nullptr);

    struct Item {
        double width = 0, height = 0, baseline = 0;
        double narrowed = -1;  // the width it was measured again at; below 0: its own
    };
    struct Arranged {
        std::vector<QPointF> origins;
        QSizeF size{0, 0};
    };
    // The arrangement of measured items at a width (infinite: one line).
    static Arranged arrange(const std::vector<Item>& items, double width, double spacing, double lineSpacing,
                            double lineHeight, double lineBaseline);

    double spacing() const { return spacing_; }
    void setSpacing(double v) { set(spacing_, v); }
    double lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(double v) { set(lineSpacing_, v); }
    double lineHeight() const { return lineHeight_; }
    void setLineHeight(double v) { set(lineHeight_, v); }
    double lineBaseline() const { return lineBaseline_; }
    void setLineBaseline(double v) { set(lineBaseline_, v); }

signals:
    void layoutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void updatePolish() override;
    void componentComplete() override;

private:
    void set(double& field, double v);
    std::vector<QQuickItem*> shown() const;
    double spacing_ = 8, lineSpacing_ = 8, lineHeight_ = -1, lineBaseline_ = 0;
    bool arranging_ = false;
};

// The rows of a group: each visible child one row, inset `insetLeft`/`insetRight` and
// `insetTop`/`insetBottom`,
// at least `firstMinimum` (first row) or `laterMinimum` tall, a `divider`-point rule of
// `dividerColor` before every row but the first, across the whole width. Its implicit height
// is the sum; the children take the width less the insets.
class RowsLayout : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double insetLeft MEMBER left_ WRITE setLeft NOTIFY layoutChanged)
    Q_PROPERTY(double insetRight MEMBER right_ WRITE setRight NOTIFY layoutChanged)
    Q_PROPERTY(double insetTop MEMBER top_ WRITE setTop NOTIFY layoutChanged)
    Q_PROPERTY(double insetBottom MEMBER bottom_ WRITE setBottom NOTIFY layoutChanged)
    Q_PROPERTY(double firstMinimum MEMBER firstMinimum_ WRITE setFirstMinimum NOTIFY layoutChanged)
    Q_PROPERTY(double laterMinimum MEMBER laterMinimum_ WRITE setLaterMinimum NOTIFY layoutChanged)
    Q_PROPERTY(double divider MEMBER divider_ WRITE setDivider NOTIFY layoutChanged)
    Q_PROPERTY(QColor dividerColor READ dividerColor WRITE setDividerColor NOTIFY layoutChanged)
    Q_PROPERTY(int rows READ rows NOTIFY layoutChanged)
public:
    explicit RowsLayout(QQuickItem* parent = nullptr);
    void setLeft(double v) { set(left_, v); }
    void setRight(double v) { set(right_, v); }
    void setTop(double v) { set(top_, v); }
    void setBottom(double v) { set(bottom_, v); }
    void setFirstMinimum(double v) { set(firstMinimum_, v); }
    void setLaterMinimum(double v) { set(laterMinimum_, v); }
    void setDivider(double v) { set(divider_, v); }
    QColor dividerColor() const { return dividerColor_; }
    void setDividerColor(const QColor& c);
    int rows() const { return rows_; }
    // The top of the divider before row `index` (1 and on), -1 for none.
    Q_INVOKABLE double dividerAt(int index) const;

signals:
    void layoutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void updatePolish() override;
    void componentComplete() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void set(double& field, double v);
    double left_ = 0, right_ = 0, top_ = 0, bottom_ = 0, firstMinimum_ = 0, laterMinimum_ = 0, divider_ = 1;
    QColor dividerColor_ = Qt::transparent;
    std::vector<double> dividers_;
    int rows_ = 0;
};

}  // namespace moxel
