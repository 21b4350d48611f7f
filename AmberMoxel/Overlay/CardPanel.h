#pragma once
// A card at the caret: a caret panel showing a view drawn on the card surface, placed once
// beside the caret and faded in. Clicks reach the card at once, even while this application is
// not in front.
#include <memory>

#include <QObject>
#include <QUrl>

#include "Overlay/CardPlacement.h"
#include "Overlay/SuggestionPanel.h"

namespace moxel {

class CardPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double margin READ margin CONSTANT)
    Q_PROPERTY(bool solid READ solid NOTIFY solidChanged)
public:
    // `view`: a QML file whose root item sits inside a CardSurface.
    explicit CardPanel(const QUrl& view, QObject* parent = nullptr);
    ~CardPanel() override;

    // Places the card for the caret (once; `reset()` places it anew) and fades it in; false,
    // showing nothing, for a missing caret.
    bool open(const Rect& caret, Size size, double room = 0, bool preferAbove = false,
              const Screens& screens = *Screens::qt());
    void close();
    void reset() { placement = {}; }

    CardPlacement placement;
    // Room around the surface for its shadow.
    static constexpr double surfaceMargin = 24;
    double margin() const { return surfaceMargin; }
    bool solid() const { return solid_; }
    void setSolid(bool solid);
    SuggestionPanel* window() const { return panel_.get(); }

signals:
    void solidChanged();

private:
    std::unique_ptr<SuggestionPanel> panel_;
    bool solid_ = false;
};

}  // namespace moxel
