#pragma once
// The rest of a suggestion drawn as one line over another application's field: from the
// caret, on the host's baseline, in the host's font, in a window that never takes focus and
// lets every click through; with room kept for the accept-key cap after it.
#include <memory>
#include <optional>
#include <string>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QWindow>

#include "Design/TabHintKey.h"
#include "Overlay/SuggestionStyle.h"
#include "Screen/Screens.h"

namespace moxel {

class ShapedPicture;
class SuggestionPanel;

// The user's colour and opacity for suggestions.
struct SuggestionLook {
    std::optional<QColor> color;  // absent: the plan's colour
    double opacity = 1.0;
    bool operator==(const SuggestionLook&) const = default;
};

// Asks for the key cap with a suggestion.
struct SuggestionHint {
    TabHintKey key;
    std::optional<Rect> frame;  // the host field's frame
    Rect caret;
    bool dark = false;
};

// One laid-out line; everything in top-left screen points but `baseline`, which lies inside
// the window.
struct ExternalTextLayout {
    struct HintRoom {
        TabHintKey key;
        Rect footprint;  // the cap grown by 1 point on every side
        std::optional<Rect> frame;
        Rect caret;
        Rect visible;    // the visible frame of the screen the line is on
        bool dark = false;
    };
    Rect frame;      // the window
    Rect room;       // the frame widened to the clip's end: where a window cut to the line may stand
    Point baseline;  // where the line's origin lies inside the window
    std::string text;
    QFont font;
    QColor color;
    std::optional<HintRoom> hint;
};

class SuggestionOverlay : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QFont font READ font NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(double textOpacity READ textOpacity NOTIFY changed)
    Q_PROPERTY(bool blended READ blended NOTIFY changed)
    Q_PROPERTY(QPointF baseline READ baseline NOTIFY changed)
    Q_PROPERTY(QRectF hintRect READ hintRect NOTIFY changed)
    Q_PROPERTY(QString hintLabel READ hintLabel NOTIFY changed)
    Q_PROPERTY(double hintLabelSize READ hintLabelSize NOTIFY changed)
    Q_PROPERTY(double hintRadius READ hintRadius NOTIFY changed)
    Q_PROPERTY(bool hintDark READ hintDark NOTIFY changed)
    Q_PROPERTY(bool hintShown READ hintShown NOTIFY changed)
    Q_PROPERTY(QString keyHelp READ keyHelp NOTIFY changed)
    Q_PROPERTY(double capFade READ capFade NOTIFY changed)
public:
    explicit SuggestionOverlay(std::shared_ptr<Screens> screens = Screens::qt(), QObject* parent = nullptr);
    ~SuggestionOverlay() override;

    // Lays out and shows the line; false, with the overlay hidden, when it cannot be placed.
    bool show(const std::string& text, const SuggestionRenderPlan& plan, const std::optional<SuggestionHint>& hint);
    void hide();
    // Reveals the key cap in the room kept by the last show, when the field (cut to `clip`)
    // still holds the caret and the cap; true when it did.
    bool showHint(std::optional<Rect> clip = std::nullopt);
    // The spoken help: the accept keys' labels.
    void setKeyHelp(const std::string& word, const std::string& all);

    SuggestionLook look;

    // The layout a show would make; nothing when the line cannot be placed.
    static std::optional<ExternalTextLayout> layOut(const std::string& text, const SuggestionRenderPlan& plan,
                                                    const std::optional<SuggestionHint>& hint, const QColor& color,
                                                    const Screens& screens);
    // Whether a cap footprint fits a field frame on a visible area with the caret inside.
    static bool roomFits(const Rect& footprint, const Rect& field, const Rect& caret, const Rect& visible);

    const std::optional<ExternalTextLayout>& layout() const { return layout_; }
    bool isShown() const;
    // The view that draws the line; on screen only where a compositor blends it.
    SuggestionPanel* window() const { return panel_.get(); }
    // The window the line shows in: the view, or its picture where nothing blends.
    QWindow* surface() const;
    bool shaped() const { return shaped_; }

    QString text() const;
    QFont font() const;
    QColor color() const;
    double textOpacity() const { return look.opacity; }
    // Whether translucent pixels blend with what lies below: not when the window is cut to its
    // drawing; letters and the key cap are then drawn in whole, opaque pixels.
    bool blended() const { return !shaped_; }
    QPointF baseline() const;
    QRectF hintRect() const;
    QString hintLabel() const;
    double hintLabelSize() const;
    double hintRadius() const;
    bool hintDark() const;
    bool hintShown() const { return hintShown_; }
    QString keyHelp() const { return keyHelp_; }
    // Milliseconds the key cap takes to fade in: the panel motion, 0 under Reduce Motion.
    double capFade() const;

signals:
    void changed();

private:
    void presentShaped();

    std::shared_ptr<Screens> screens_;
    std::unique_ptr<SuggestionPanel> panel_;
    std::unique_ptr<ShapedPicture> picture_;
    std::optional<ExternalTextLayout> layout_;
    std::optional<ExternalTextLayout::HintRoom> hintRoom_;
    bool hintShown_ = false;
    bool shaped_ = false;
    QString keyHelp_;
};

}  // namespace moxel
