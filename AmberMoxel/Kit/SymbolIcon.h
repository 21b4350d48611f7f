#pragma once
// A symbol of the shipped set (resources/icons/<name>.svg, named as the pages name them:
// "globe", "chevron.down", "gearshape"…), drawn in one colour at a point size and weight;
// a name the set lacks draws a neutral rounded square. The SVG texts are read once per name and
// kept for the process behind a lock. `SymbolTile` sizes its symbol with `fit`.
#include <QColor>
#include <QQuickPaintedItem>
#include <optional>

namespace moxel {

class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double pointSize READ pointSize WRITE setPointSize NOTIFY changed)
    Q_PROPERTY(int weight READ weight WRITE setWeight NOTIFY changed)
    Q_PROPERTY(bool known READ known NOTIFY changed)
public:
    explicit SymbolIcon(QQuickItem* parent = nullptr);
    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double pointSize() const { return size_; }
    void setPointSize(double size);
    int weight() const { return weight_; }  // QFont's scale: 300 light, 400 regular, 600 semibold, 700 bold
    void setWeight(int weight);
    bool known() const { return svg(name_).has_value(); }

    void paint(QPainter* painter) override;

    // The SVG text of a symbol, with the colour and stroke set; nothing for an unknown name.
    static std::optional<QByteArray> svg(const QString& name);
    static QByteArray tinted(const QByteArray& svg, const QColor& color, int weight);
    // The scale of a symbol set at half the side of a `side`-point tile, so that its larger
    // dimension is at most three quarters of the side (never above 1); cached per name and side.
    static double fit(const QString& name, double side);

signals:
    void changed();

private:
    QString name_;
    QColor color_ = Qt::black;
    double size_ = 16;
    int weight_ = 400;
};

}  // namespace moxel
