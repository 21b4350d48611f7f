#pragma once
// The fill card's window: a caret panel that takes clicks but never the focus, placed once
// beside the caret (above it when there is no room below) and kept there while the writer
// fills the blanks. It shows what the controller hands it and reports the card's clicks (a
// row, a blank in the sentence, Insert) through the callbacks. Main thread only.
#include <functional>
#include <memory>

#include <QObject>
#include <QVariantList>

#include "FillCard/BlankFill.h"
#include "Overlay/CardPlacement.h"

namespace moxel {

class SuggestionPanel;

class FillPanel final : public QObject, public FillCardView {
    Q_OBJECT
    Q_PROPERTY(QString prefix READ prefix NOTIFY changed)
    Q_PROPERTY(QString trigger READ trigger NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString place READ place NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QVariantList paragraphs READ paragraphs NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString tabLabel READ tabLabel NOTIFY changed)
    Q_PROPERTY(double margin READ margin CONSTANT)
    // The window is cut to the card (no compositor blends): the card draws its edge inside itself.
    Q_PROPERTY(bool cut READ cut NOTIFY changed)

public:
    static constexpr double cardWidth = 468;
    static constexpr double surfaceMargin = 24;  // room around the surface for its shadow
    static constexpr double cardRadius = 14;     // the card surface's corners
    static constexpr double rowHeight = 28;

    explicit FillPanel(const Screens* screens = nullptr, QObject* parent = nullptr);
    ~FillPanel() override;

    bool show(const FillSession& session, const std::string& name, const std::optional<std::string>& title,
              const Rect& caret) override;
    void hide() override;

    // Runs the work once the keys the open card takes are claimed (none: at once). The card's
    // window appears only then: the keys typed on seeing it go to the card.
    std::function<void(std::function<void()>)> whenClaimed;

    std::function<void(int)> onChoose;
    std::function<void(int)> onFocus;
    std::function<void()> onInsert;

    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void focusBlank(int field);
    Q_INVOKABLE void insert();

    QString prefix() const { return prefix_; }
    QString trigger() const { return trigger_; }
    QString title() const { return title_; }
    QString place() const { return place_; }
    QString label() const { return label_; }
    QVariantList paragraphs() const { return paragraphs_; }
    QString heading() const { return heading_; }
    QString hint() const { return hint_; }
    QString status() const { return status_; }
    QString statusKind() const { return statusKind_; }
    QVariantList rows() const { return rows_; }
    QString tabLabel() const { return tabLabel_; }
    double margin() const { return surfaceMargin; }
    bool cut() const { return cut_; }

    SuggestionPanel* window() const { return panel_.get(); }
    CardPlacement placement;

signals:
    void changed();

private:
    void take(const FillSession& session, const std::string& name, const std::optional<std::string>& title);

    const Screens* screens_;
    std::unique_ptr<SuggestionPanel> panel_;
    uint64_t appearing_ = 0;  // the window waits for the claims to appear (a count: 0, none)
    uint64_t shown_ = 0;      // counts the shows and hides
    QString prefix_, trigger_, title_, place_, label_, heading_, hint_, status_, statusKind_, tabLabel_;
    QVariantList paragraphs_, rows_;
    bool cut_ = false;
};

}  // namespace moxel
