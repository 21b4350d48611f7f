#pragma once
// Words flowed into lines of one height, each word sat on the line's baseline; past `lines`
// lines the rest is hidden and the ellipsis (the last child) follows the last word that leaves
// room for it. Its visible children are the words in order, then the ellipsis; a repeater takes
// no place. A word's baseline is its baselineOffset. A long text need not make an item per word:
// `enough` gives the words a clamped paragraph can show and one past them, so that the ellipsis
// still follows. Main thread, as every item.
#include <QFont>
#include <QQuickItem>
#include <QVariantList>
#include <QRectF>
#include <optional>
#include <vector>

namespace moxel {

class ClampedParagraph : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
    Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY layoutChanged)
    Q_PROPERTY(double lineBaseline READ lineBaseline WRITE setLineBaseline NOTIFY layoutChanged)
    Q_PROPERTY(int lines READ lines WRITE setLines NOTIFY layoutChanged)
public:
    explicit ClampedParagraph(QQuickItem* parent = nullptr);

    // One child as measured: its ideal size, and its top to its first baseline.
    struct Item {
        QSizeF size;
        double baseline = 0;
    };
    struct Line {
        double height = 0;
        double baseline = 0;  // from the line's top
    };
    struct Arranged {
        std::vector<std::optional<QRectF>> frames;  // one per item; none: not shown
        QSizeF size;
    };
    // `items` ends with the ellipsis; `lines` 0 or less: no limit. A word wider than `width`
    // stands alone on its row and overflows.
    static Arranged arrange(const std::vector<Item>& items, double width, double spacing, Line line, int lines);

    // How many of the words (given as widths no larger than the words will take) are enough to
    // fill `lines` lines of `width` and overflow them: every word that can be shown, and at least
    // one more when there are more. All of them when `width` or `lines` sets no limit.
    static std::size_t enoughWords(const std::vector<double>& leastWidths, double width, double spacing, int lines);
    // The first of `words` (the card preview's words: maps of "styled" text or "pieces" with
    // "text") that are enough for `lines` lines of `width` in `font`; each is measured as its
    // plain text at three quarters of its width in `font`, which no word's drawing undercuts.
    // None while `width` is not known yet (all of them when `lines` sets no limit).
    Q_INVOKABLE QVariantList enough(const QVariantList& words, const QFont& font, double width, int lines) const;

    double spacing() const { return spacing_; }
    void setSpacing(double v);
    double lineHeight() const { return line_.height; }
    void setLineHeight(double v);
    double lineBaseline() const { return line_.baseline; }
    void setLineBaseline(double v);
    int lines() const { return lines_; }
    void setLines(int v);

signals:
    void layoutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void updatePolish() override;
    void componentComplete() override;

private slots:
    void childChanged();

private:
    void watch(QQuickItem* child);
    std::vector<QQuickItem*> children() const;

    double spacing_ = 0;
    Line line_;
    int lines_ = 0;
    bool arranging_ = false;
};

}  // namespace moxel
