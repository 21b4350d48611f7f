#pragma once
// The floating window of a caret list: a non-activating panel (it never takes the keyboard: keys
// stay with the field) placed at the caret when it opens and again when the field's window moves,
// that hosts the list card (qml/ListCard.qml) and
// reports mouse picks. The card is as wide as its rows need (292 to 520, measured once per
// opening) and 32 points a row, five rows at most (more scroll), plus its key bar; below the
// caret it keeps its top edge 4 below it and grows downwards, above it its bottom edge 4 above.
//
// Main thread only. Top-left screen coordinates.
#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>
#include <QVariantList>

#include "CaretMenu/ListPanel.h"
#include "Overlay/CardPlacement.h"

namespace moxel {

class Clock;
class SuggestionPanel;

namespace ListMetricsMeasure {
// The card's widths for these rows (at most eight rows measured per column, chosen by a
// character count), with the accept key's label shown in the key bar.
ListMetrics measure(const std::vector<SlashEntry>& rows, ListKind kind, const std::string& sigil,
                    const std::string& key);
// The card's size for a number of rows.
Size cardSize(const ListMetrics& metrics, std::size_t rows);
}  // namespace ListMetricsMeasure

class ListMenuPanel final : public QObject, public ListPanel {
    Q_OBJECT
    // The rows are told anew only when they change, so that a move of the highlight keeps the
    // rows' views (their colours follow the choice in motion).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int index READ index NOTIFY drawn)
    Q_PROPERTY(QString kind READ kind NOTIFY drawn)
    Q_PROPERTY(QString sigil READ sigil NOTIFY drawn)
    Q_PROPERTY(QString hintKey READ hintKey NOTIFY drawn)
    Q_PROPERTY(QString hintVerb READ hintVerb NOTIFY drawn)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY drawn)
    Q_PROPERTY(double leadWidth READ leadWidth NOTIFY drawn)
    Q_PROPERTY(double nameWidth READ nameWidth NOTIFY drawn)
public:
    static constexpr double rowHeight = 32;
    static constexpr int visibleRows = 5;
    static constexpr double marginTop = 12, marginSide = 30, marginBottom = 40;
    static constexpr double cornerRadius = 14;  // the card's, as its view draws it

    explicit ListMenuPanel(std::shared_ptr<Clock> uptime, QObject* parent = nullptr);
    ~ListMenuPanel() override;

    bool open(const std::vector<SlashEntry>& rows, int index, const ListLook& look, const Rect& caret,
              const std::vector<SlashEntry>& measured) override;
    void update(const std::vector<SlashEntry>& rows, int index, const ListLook& look) override;
    bool move(const Rect& caret) override;
    void close() override;
    bool visible() const override;
    void orderFront() override;
    double changedAt() const override { return changedAt_; }

    // A click on row `index` of the card.
    Q_INVOKABLE void select(int index);

    // Runs the card's appearance once the keys it takes (its accept key, the arrows, Return) are
    // claimed at the window system, so that a key pressed on seeing the card is the card's.
    // Without it the card appears at once. Until then the card counts as shown.
    std::function<void(std::function<void()>)> whenClaimed;

    QVariantList rows() const { return rows_; }
    int index() const { return index_; }
    QString kind() const;
    QString sigil() const { return QString::fromStdString(look_.sigil); }
    QString hintKey() const { return QString::fromStdString(look_.hint.key); }
    QString hintVerb() const { return QString::fromStdString(look_.hint.verb); }
    double cardWidth() const { return metrics_.width; }
    double leadWidth() const { return metrics_.lead; }
    double nameWidth() const { return metrics_.name; }
    const CardPlacement& placement() const { return placement_; }
    SuggestionPanel* window() const { return panel_.get(); }

signals:
    void rowsChanged();
    void drawn();

private:
    // Loads the card's view on first use.
    void ensureView();
    Size draw(const std::vector<SlashEntry>& rows, int index, const ListLook& look);
    void frame(Size card);
    void appear();
    double now() const;

    std::shared_ptr<Clock> uptime_;
    std::unique_ptr<SuggestionPanel> panel_;
    CardPlacement placement_;
    ListMetrics metrics_;
    ListLook look_;
    QVariantList rows_;
    int index_ = 0;
    double changedAt_ = -1;
    Size lastSize_{};
    uint64_t appearing_ = 0;  // the opening waiting for its claims, 0 when none
    uint64_t opened_ = 0;
};

}  // namespace moxel
