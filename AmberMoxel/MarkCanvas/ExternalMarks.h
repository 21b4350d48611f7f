#pragma once
// The marks of the one field the writer works in, in another application: the findings over its
// text (spelling, from the desktop's spell checker) and the typo fixes made there earlier, each
// measured on screen and the findings drawn as pencil strokes under their words in a window
// above everything that never takes the pointer. Every read replaces the last; an answer that
// comes after a newer read or a hide is dropped. Boxes are in screen points (top left, y
// downwards). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <QObject>

class QTimer;

#include "Accessibility/MarkSource.h"
#include "Geometry/Geometry.h"
#include "Keys/KeyCodes.h"
#include "MarkCanvas/ExternalMarkNeeds.h"
#include "Scheduling/DelayedWork.h"
#include "Selection/InlineFinding.h"
#include "Typing/FieldNotes.h"

namespace moxel {

class Announcer;
class MarkPanel;
class SuggestionPanel;

class ExternalMarks : public QObject {
    Q_OBJECT
public:
    struct Mark {
        InlineFinding finding;
        std::string words;       // the text of the finding's range
        std::vector<Rect> boxes;  // one a line; none when it could not be placed
        bool operator==(const Mark&) const = default;
    };
    struct Fixed {
        FixNote note;
        UTF16Range range;
        std::vector<Rect> boxes;
        bool operator==(const Fixed&) const = default;
    };
    // Why a field shows no marks.
    enum class Nothing { none, appChecks, codeApp };

    // What the marks use of the rest of the application. `knowledge` and `field` must be given;
    // `later` runs the retries (null: the event loop's timers); `choices` keeps what the writer
    // decided (null: nothing is kept).
    struct Needs {
        std::shared_ptr<MarkKnowledge> knowledge;
        std::shared_ptr<MarkFieldAccess> field;
        std::shared_ptr<DelayedWork> later;
        std::shared_ptr<MarkChoices> choices;
    };
    // Why a change the writer asked for was not made.
    enum class Refusal { typedOn, notTaken };
    // Told after a change made here (the field should be read again), and when one was refused.
    std::function<void()> changed;
    std::function<void(Refusal)> onRefused;
    // The count pill was clicked.
    std::function<void()> onOpenNotes;
    // Told once each lit period when the field has notes but none of them could be placed.
    std::function<void()> onNoPositions;
    // The words of a spelling finding, or a word typed before a fix, are to be taken as spelt.
    std::function<void(const InlineFinding&, const std::string& words)> accept;
    std::function<void(const std::string& word)> acceptTyped;

    static constexpr std::size_t measuredAtMost = 40;
    static constexpr std::size_t askedOfHost = 5;

    explicit ExternalMarks(Needs needs, QObject* parent = nullptr);
    ~ExternalMarks() override;

    // Reads the marks of the field: findings nearest the caret first, measured with the fixes
    // and the end of the caret's line in one request, then placed and drawn.
    void update(const MarkSource& source, bool caretMoved = false);
    // Forgets the field and takes everything off the screen.
    void hide();
    // The lit state (the show key held): a light behind every finding and fix of the field, the
    // word that was typed floating struck through above each fix.
    void light(bool on);
    bool isLit() const { return lit_; }
    // Told each time the lights go on or off.
    std::function<void()> litChanged;

    // The lit notes' window: 14 beyond the boxes left and right, 40 above (room for the typed
    // words), 8 below; each box's light and each fix's label in it.
    struct Lights {
        struct Light {
            Rect rect;
            bool fixed = false;
            bool hot = false;  // the one note drawn stronger
            bool operator==(const Light&) const = default;
        };
        struct Label {
            std::string was;
            Point at;
            bool operator==(const Label&) const = default;
        };
        Rect frame;
        std::vector<Light> lights;
        std::vector<Label> labels;
        bool operator==(const Lights&) const = default;
    };
    // The light behind a word's box: from a little above its capitals (of the font the box's
    // height gives) to a little below its foot, 3 beyond the word on each side.
    static Rect lightBehind(const Rect& box);
    // The finding whose card or tip is open, lit on the marks canvas; nothing when none.
    std::optional<std::string> litMark() const;
    // `hot`: the id of the note drawn stronger (a finding's id, or "fix-" and a fix's note id).
    static Lights lights(const std::vector<Fixed>& fixed, const std::vector<Mark>& marks,
                         const std::optional<std::string>& hot = std::nullopt);
    bool lightsShown() const;
    // Lights one note (a notes list row's id) outside the lit state, drawn stronger; nothing
    // takes the spotlight away. It stays until the next spotlight or `hide()`.
    void spotlight(std::optional<std::string> id);
    const std::optional<std::string>& spotlighted() const { return spotlight_; }
    static std::string fixID(const FixNote& note) { return "fix-" + std::to_string(note.id); }

    // A row of the notes list: one fix or finding of the field (or all typos at once).
    struct NoteRow {
        enum class Kind { all, fixed, spelling, grammar, more };
        std::string id;
        Kind kind = Kind::spelling;
        std::string words;
        std::string action;
        bool operator==(const NoteRow&) const = default;
    };
    // The rows of the field's fixes and findings by place ("All 3 typos" first when two or more
    // can be fixed); the count pill's text ("2 fixed · 3 to check"), nothing when none.
    std::vector<NoteRow> noteRows() const;
    std::optional<std::string> countText() const;
    // The marks a fix of all typos would fix: spelling findings with a suggestion.
    std::vector<Mark> fixable() const;
    bool pillShown() const;
    // Takes the count pill off the screen (the notes list it opens stands in its place).
    void hidePill();
    // Fixes every fixable mark, last in the text first, each written and read back in turn; stops
    // at a mark that cannot be changed after three tries or when the writer types. False (and
    // nothing told) without a field in front or anything to fix.
    bool fixAll();
    bool fixingAll() const { return fixingAll_; }
    // Runs a notes row: all typos, a fix put back, a finding fixed or, without a fix, ignored.
    void run(const NoteRow& row);
    static constexpr double retryAfter = 0.12;

    // The pointer over the marks (screen points, top left): a card opens when it rests on a mark
    // (at once while lit, when a fix can be hovered too) and closes a while after it has left both
    // the mark and the card.
    static constexpr double openAfter = 0.5, closeAfter = 0.35, pointerEvery = 0.1;
    void pointer(const std::optional<Point>& at);
    // The first mark whose box (grown 2 left, right and up, 6 down) holds the point.
    std::optional<Mark> mark(const Point& at) const;
    void openCard(const Mark& mark);
    void openFixedCard(const Fixed& fixed);
    void closeCard();
    // A card's choices: one suggestion taken, the typed word put back, a fix kept.
    void take(const Mark& mark, int fix);
    void putBack(const Fixed& fixed);
    void keep(const Fixed& fixed);
    // The tip of the mark that holds the caret, after a read that followed a caret move.
    void tipIfInMark();
    // Tab (the first suggestion) and Escape while a tip shows, with none of Shift, Control,
    // Option and Command held (Caps Lock does not count); true when the key was used.
    bool tipKey(uint16_t code, KeyFlags flags);
    // The finding as offered: without suggestions when its range no longer maps into the field.
    InlineFinding offered(const InlineFinding& finding) const;
    // Where a mark's card is placed: its last box grown 2 on each side, 2 up and 6 down.
    static Rect anchor(const std::vector<Rect>& boxes);
    MarkPanel& markPanel();
    // A tip shows: Tab and Escape are the tip's. Told each time a tip comes or goes.
    bool tipShown() const;
    std::function<void()> tipChanged;
    // Runs `show` once the key tap holds the keys of what is about to show (a tip's Tab and
    // Escape); null: at once. Meanwhile `tipKeysWanted()` holds.
    std::function<void(std::function<void()> show)> whenClaimed;
    // Tab and Escape are to be claimed: a tip shows, or is about to.
    bool tipKeysWanted() const { return tipComing_ || tipShown(); }
    const std::optional<std::string>& hovered() const { return hovered_; }
    bool watchingPointer() const { return pointerTimer_ != nullptr; }
    static constexpr int triesPerMark = 3;

    // While lit: says why the field has no marks, at its caret.
    void tellNothing(Nothing reason, const std::optional<MarkSource>& source);
    // The caret of the field as it was last read for a suggestion (screen points), when that
    // read was of this field's application and gave the caret a height; null: never known.
    std::function<std::optional<Rect>(const MarkSource&)> knownCaret;
    // While lit: the note beside the caret saying why; said to screen readers when it changes.
    void showNothing(const std::string& text, const Rect& caret);
    const std::optional<std::string>& nothingShown() const { return nothingShown_; }
    // Where the note's sentence is announced (default: an announcer of its own).
    void setAnnouncer(Announcer* announcer);
    SuggestionPanel* nothingWindow() const { return nothingPanel_.get(); }
    SuggestionPanel* pillWindow() const { return pillPanel_.get(); }

    // A box is used when at least 1 wide, 5 to 160 high, finite, and inside the field's frame
    // grown by 2 on every side.
    static bool usable(const Rect& box, const std::optional<Rect>& frame);
    // The canvas: 8 beyond the boxes left and right, 4 above, 12 below; the boxes in it.
    struct Layout {
        Rect frame;
        std::vector<Rect> boxes;
        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const std::vector<Rect>& boxes);
    // The last visible character of the caret's line (UTF-16 offset), when it has one.
    static std::optional<int64_t> lineEnd(std::u16string_view text, int64_t caret);
    static std::string nothingText(Nothing reason, const std::optional<std::string>& app);
    // The desktop's spell checker over a text: a spelling finding for each misspelt word, its
    // automatic correction first among its fixes (there are no grammar findings on Linux).
    static std::vector<InlineFinding> spellingFindings(const std::string& text);

    const std::optional<MarkSource>& source() const { return source_; }
    // Where what the writer decided is kept (none: nowhere).
    MarkChoices* choices() const { return needs_.choices.get(); }
    const std::vector<Mark>& marks() const { return marks_; }
    const std::vector<Fixed>& fixed() const { return fixed_; }
    const std::vector<Mark>& unplacedMarks() const { return unplacedMarks_; }
    const std::vector<Fixed>& unplacedFixed() const { return unplacedFixed_; }
    const std::optional<Rect>& lineEndBox() const { return lineEnd_; }
    uint64_t revision() const { return revision_; }
    bool isShown() const;
    const Layout& drawn() const { return drawn_; }
    SuggestionPanel* window() const { return panel_.get(); }
    SuggestionPanel* lightsWindow() const { return lightsPanel_.get(); }

public Q_SLOTS:
    // The count pill was clicked: tells `onOpenNotes`.
    void openNotes();

private:
    void found(const MarkSource& source, uint64_t revision, std::vector<InlineFinding> findings);
    void showTip(const Mark& mark);
    void dropComingTip();
    void measure(const MarkSource& source, uint64_t revision, std::vector<InlineFinding> findings,
                 std::vector<FieldNotes::Located> fixes);
    void place(const MarkSource& source, uint64_t revision, const std::vector<InlineFinding>& findings,
               const std::vector<FieldNotes::Located>& fixes, bool askedLineEnd,
               const std::vector<std::vector<Rect>>& boxes);
    void clear(const MarkSource& source);
    void draw();
    void orderOut();
    void drawLights();
    void showPill();
    void hideNothing();
    void fixNext(std::vector<Mark> marks, MarkSource source, int made, int tries);
    void endFixAll(int made, std::optional<Refusal> refused);
    void changeOne(UTF16Range range, const std::string& text, std::function<void(bool)> then = {});
    void watchPointer();
    void stopWatchingPointer();
    bool isCardOpen() const;
    void closeAfterLeaving();
    void after(double seconds, std::function<void()> work);
    void removeMark(const Mark& mark);
    bool sourceInFront() const;
    void refreshAfterChange();

    Needs needs_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<SuggestionPanel> panel_;
    std::optional<MarkSource> source_;
    std::vector<Mark> marks_;
    std::vector<Fixed> fixed_;
    std::vector<Mark> unplacedMarks_;
    std::vector<Fixed> unplacedFixed_;
    std::optional<Rect> lineEnd_;
    uint64_t revision_ = 0;
    Layout drawn_;
    bool lit_ = false;
    bool noPositionsTold_ = false;  // `onNoPositions` was told in this lit period
    std::unique_ptr<SuggestionPanel> lightsPanel_;
    std::optional<std::string> spotlight_;
    std::unique_ptr<SuggestionPanel> pillPanel_;
    std::unique_ptr<SuggestionPanel> nothingPanel_;
    std::optional<std::string> nothingShown_;
    Announcer* announcer_ = nullptr;
    bool fixingAll_ = false;
    std::unique_ptr<Announcer> ownAnnouncer_;
    std::unique_ptr<MarkPanel> markPanel_;
    std::unique_ptr<QTimer> pointerTimer_;
    std::optional<Point> lastPointer_;
    std::optional<std::string> hovered_;
    uint64_t hoverWork_ = 0, leaveWork_ = 0;
    bool tipComing_ = false;  // a tip waits for its keys to be claimed
    uint64_t tipWork_ = 0;    // a waiting tip shows while its count stands
    uint64_t tipAfter_ = 0;  // the read after a caret move that shows the tip at the caret  // a pending open or close runs while its count stands
};

}  // namespace moxel
