#pragma once
// The walk through the tab stops of a template typed into another application's field, or into
// one of the program's own editors. In a field, once the keys are posted, the field is read
// again until it shows what they typed and settles: the template's place in the field is then
// known (stops are selected by range) or not (by arrow keys). In an own editor the place is where
// the text was put, and the editor is selected directly. The first stop is selected, Tab and
// Shift-Tab move between stops, and every key typed is applied to the walk's own copy of the
// text; a key that falls outside the current stop, a failed selection (that the field, read
// again, does not show either), an editor whose selection left the stop or a field that shows
// other text than was typed ends the walk. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/SelectionMoves.h"
#include "Keys/KeyCodes.h"
#include "Pipeline/PracticeEditor.h"
#include "Pipeline/RoadTypes.h"
#include "Templates/SnippetSession.h"

namespace moxel {

struct RoadPorts;

class SnippetWalk {
public:
    using Select = std::function<void(const SelectionMove& move, UTF16Range from, std::optional<int64_t> base,
                                      ElementRef element, pid_t pid, std::function<void(bool)> done)>;
    // Runs `work` on the main thread after `seconds`.
    using After = std::function<void(double seconds, std::function<void()> work)>;
    struct Dependencies {
        const RoadPorts& road;  // field (reads), feedback (reactions)
        Select select;
        After after;
        std::function<void()> invalidate;  // drops the road's pending suggestion state
        std::function<void()> changed;     // a walk started or ended
        // Runs the work once the keys of a walk just started are claimed (none: at once).
        std::function<void(std::function<void()>)> claimed = nullptr;
    };
    struct Active {
        SnippetSession session;
        ElementRef element;
        pid_t pid = 0;
        std::optional<int64_t> base;  // UTF-16 offset of the template's text; none: arrow keys
        std::weak_ptr<PracticeEditor> editor;  // the own editor that holds the text
        bool own = false;                      // in an own editor (`element` and `pid` unused)
    };

    static constexpr int lastAttempt = 12;  // 13 reads at most
    static constexpr double checkPause = 0.1;
    static constexpr int confirmAttempts = 4;  // reads after a move judged failed, 0.1 s apart

    explicit SnippetWalk(Dependencies dependencies);
    ~SnippetWalk();

    // The template `text` was typed in place of `deleting` UTF-16 units before the caret of the
    // field as read before typing.
    void begin(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& field);
    // The template `text` was put into an own editor at UTF-16 offset `base`.
    void begin(const RoadTemplate& text, const std::shared_ptr<PracticeEditor>& editor, int64_t base);
    // A key down in an own editor: true when the walk took it (Tab, Shift-Tab); false lets the
    // editor apply it (a key the walk followed, or one that ended it).
    bool key(const std::shared_ptr<PracticeEditor>& editor, uint16_t code, KeyFlags modifiers, const std::string& text);
    bool walking() const { return active_.has_value(); }
    // Walking in another application's field.
    bool walkingInField() const { return active_ && !active_->own; }
    const std::optional<Active>& active() const { return active_; }
    // Tab (forward) or Shift-Tab.
    void step(bool forward);
    // A key typed into another application's field ("\b": a deletion); one the walk cannot
    // follow ends it.
    void typed(const std::string& text);
    void end();

    // CR LF, CR, VT, LINE SEPARATOR and PARAGRAPH SEPARATOR as LF.
    static std::string normalisedBreaks(const std::string& text);

private:
    struct Signature {
        int64_t location = 0;
        int64_t length = 0;
        int64_t before = 0;
        bool operator==(const Signature&) const = default;
    };
    struct Check {
        SnippetSession session;
        FieldSnapshot field;
        int64_t base = 0;
        int64_t caret = 0;    // where the caret should be once the text is in
        int64_t change = 0;   // UTF-16 units the text adds, less those it replaced
        std::string typed;   // the template's text, breaks normalised
        uint64_t generation = 0;
        bool waited = false;  // a read showed the field without the keys (said once)
    };
    void check(std::shared_ptr<Check> c, int attempt, std::optional<Signature> previous);
    void start(SnippetSession session, const FieldSnapshot& field, std::optional<int64_t> base);
    void confirm(uint64_t generation, int attempt);
    void stepInEditor(bool forward);
    void setActive(std::optional<Active> active);

    Dependencies d_;
    std::optional<Active> active_;
    uint64_t generation_ = 0;  // a new begin leaves older checks without effect
    uint64_t firstStep_ = 0;   // the generation whose first step waits for its claims (0: none)
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
