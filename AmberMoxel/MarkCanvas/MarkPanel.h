#pragma once
// The small floating window that explains one mark beside its words: a finding's card (its kind,
// reason, suggestions as chips, "Ignore" and "Add to words"), a finding's tip (a bubble pointing
// at the word, asking whether the writer meant the first suggestion), or the card of a typo fix
// already made ("Put back", "Keep it"). It changes no text and decides nothing: every control
// calls back through the actions the owner gives. It never takes the keyboard and tells the
// owner whether the pointer is over it. Screen points, top left, y downwards. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "Geometry/Geometry.h"
#include "Overlay/CardPlacement.h"
#include "Selection/InlineFinding.h"
#include "Typing/FieldNotes.h"

class QWindow;

namespace moxel {

class SuggestionPanel;

class MarkPanel : public QObject {
    Q_OBJECT
public:
    // A card, opened by resting the pointer on a mark or by clicking it (then it shows its keys),
    // or a tip.
    struct Kind {
        enum class Is { card, tip };
        Is is = Is::card;
        bool clicked = false;
        static Kind card(bool clicked) { return {Is::card, clicked}; }
        static Kind tip() { return {Is::tip, false}; }
        bool isTip() const { return is == Is::tip; }
        bool operator==(const Kind& other) const {
            return is == other.is && (is == Is::tip || clicked == other.clicked);
        }
    };
    struct MarkActions {
        std::function<void(int)> fix;  // a suggestion's chip, with its index
        std::function<void()> ignore;
        std::function<void()> add;     // "Add to words"; left out when empty
        struct Extra {
            std::string title;
            std::function<void()> run;
        };
        std::optional<Extra> action;   // a button after the chips
        std::function<void()> close;   // the tip's close button
    };
    struct FixedActions {
        std::function<void()> putBack;
        std::function<void()> keep;
        std::function<void()> add;     // "Add to words"; left out when empty
        std::function<void()> close;
    };
    struct Shown {
        InlineFinding finding;
        Kind kind;
    };

    // Room for the surface's shadow in the window: 30 on each side, 12 above, 40 below.
    static constexpr double sideRoom = 30, topRoom = 12, bottomRoom = 40;
    static constexpr double cardRadius = 14;  // the card's rounded corners, where its window is cut

    explicit MarkPanel(QObject* parent = nullptr);
    ~MarkPanel() override;

    // Shows the finding's card or tip beside `anchor` (the marked words). Without a window it
    // floats above everything (a tip then prefers to stand above the word); with one it moves
    // with that window. Nothing shows when the anchor cannot be placed.
    void show(const InlineFinding& finding, const std::string& words, Kind kind, const Rect& anchor, MarkActions actions,
              QWindow* window = nullptr);
    // Shows the card of a fix made; always floating.
    void showFixed(const FixNote& note, const Rect& anchor, FixedActions actions);
    // Forgets what was shown and takes the window away.
    void hide();

    bool isShowing() const;
    const std::optional<Shown>& shown() const { return shown_; }
    const std::optional<FixNote>& shownFixed() const { return shownFixed_; }
    bool pointerOn() const { return pointerOn_; }
    // Told each time the pointer comes onto the card or leaves it; kept across shows.
    std::function<void(bool)> onPointer;

    // The texts the views show.
    static std::string reason(const InlineFinding& finding);
    static std::string tipTitle(const InlineFinding& finding);
    static std::string tipKeys(const InlineFinding& finding);
    static std::string fixedSentence(const FixNote& note);
    // The x of the tip's arrow from the bubble's left edge: under the word's start, 28 to 312.
    static double arrowX(const Rect& anchor, double cardLeft);
    // What the card or tip shows (for the view): kind label, texts, chips, links and key hints.
    static QVariantMap cardView(const InlineFinding& finding, const std::string& words, bool clicked,
                                const MarkActions& actions);
    static QVariantMap tipView(const InlineFinding& finding, double arrowX, bool pointsUp);
    static QVariantMap fixedView(const FixNote& note, const FixedActions& actions);

    // The user's icon choice (an `AppIconChoice`): the tip's mascot wears the picked icon.
    void wearIcon(QObject* choice);

    SuggestionPanel* window() const { return panel_.get(); }
    const CardPlacement& placement() const { return placement_; }

public Q_SLOTS:
    // From the view: a chip, a link, the extra button, the tip's close button, the pointer.
    void chip(int index);
    void link(int index);
    void extra();
    void closeTip();
    void pointer(bool on);

private:
    bool present(const QVariantMap& view, const Rect& anchor, bool preferAbove, bool tip, QWindow* window);

    std::unique_ptr<SuggestionPanel> panel_;
    CardPlacement placement_;
    std::optional<Shown> shown_;
    std::optional<FixNote> shownFixed_;
    MarkActions markActions_;
    FixedActions fixedActions_;
    std::vector<std::function<void()>> links_;
    bool pointerOn_ = false;
    QPointer<QObject> iconChoice_;
};

}  // namespace moxel
