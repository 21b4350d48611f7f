/*
 * Walks the writer through the stops of a template just typed, one selection at a time, in another
 * application's field or in an own editor. In a host field the typed text is first looked for by
 * repeated reads; the walk then starts with a base, and stops are selected by range, or without
 * one, and they are reached by arrow keys. An own editor is checked at once and needs no such
 * wait. Keys typed during the walk go through the session as well, and one it refuses ends the
 * walk. Beginning again raises a generation number, by which late answers to reads and moves of an
 * earlier walk are dropped.
 */
#include "FillCard/SnippetWalk.h"

#include <algorithm>

#include <unistd.h>

#include "Accessibility/TextFieldAccess.h"
#include "Pipeline/FeedbackPort.h"
#include "Pipeline/FieldPort.h"
#include "Pipeline/RoadPorts.h"
#include "Platform/Log.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

namespace {

std::string shown(int64_t location, int64_t length) {
    return "{" + std::to_string(location) + "," + std::to_string(length) + "}";
}

}  // namespace

SnippetWalk::SnippetWalk(Dependencies dependencies) : d_(std::move(dependencies)) {}

// Callbacks still waiting hold a weak reference to this flag and test it before they touch the
// walk.
SnippetWalk::~SnippetWalk() { *alive_ = false; }

// Hosts may give back other line breaks than were typed, so both sides of a comparison pass
// through here: "a\r\nb\vc" becomes "a\nb\nc". Lengths can shrink, so positions must be counted on
// the text as typed, not on this result.
std::string SnippetWalk::normalisedBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // The pair CR LF counts as one break; a CR alone becomes a break too.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += '\n';
        } else if (c == '\v') {
            out += '\n';
        } else if (text.compare(i, 3, "\u2028") == 0 || text.compare(i, 3, "\u2029") == 0) {
            out += '\n';
            // The separators U+2028 and U+2029 take three bytes in UTF-8: two are skipped here and
            // the third by the loop.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Beginning and ending a walk both pass through here. The listener is told after the state is set,
// and only when walking turns on or off: a walk replaced by another is not announced. Ending also
// cancels a first step still waiting for its keys to be claimed.
void SnippetWalk::setActive(std::optional<Active> active) {
    if (!active) firstStep_ = 0;
    bool was = active_.has_value();
    active_ = std::move(active);
    if (was != active_.has_value() && d_.changed) d_.changed();
}

void SnippetWalk::end() { setActive(std::nullopt); }

// The snapshot is the field as it was before the trigger was deleted and the text typed, so the
// place of the text is worked out from it rather than read.
void SnippetWalk::begin(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& field) {
    ++generation_;
    firstStep_ = 0;
    if (d_.road.feedback) d_.road.feedback->react(MoxelReaction::expanded);
    std::optional<SnippetSession> session = text.snippet ? SnippetSession::start(*text.snippet) : std::nullopt;
    if (!session) {
        if (d_.invalidate) d_.invalidate();
        return;
    }
    // A canvas field skips the reads that look for the text, and its stops are walked without a
    // base.
    if (field.canvas) {
        start(std::move(*session), field, std::nullopt);
        return;
    }
    auto c = std::make_shared<Check>();
    c->session = std::move(*session);
    c->field = field;
    // With the caret at 10, a trigger of 4 units and a template of 20, the text starts at 6, the
    // caret should end at 26 and the document should grow by 16.
    c->base = field.selection.location - deleting;
    c->caret = c->base + utf16Length(text.text);
    c->change = utf16Length(text.text) - deleting;
    c->typed = normalisedBreaks(text.text);
    c->generation = generation_;
    check(c, 0, std::nullopt);
}

void SnippetWalk::begin(const RoadTemplate& text, const std::shared_ptr<PracticeEditor>& editor, int64_t base) {
    ++generation_;
    firstStep_ = 0;
    if (d_.road.feedback) d_.road.feedback->react(MoxelReaction::expanded);
    std::optional<SnippetSession> session = text.snippet ? SnippetSession::start(*text.snippet) : std::nullopt;
    if (!session || !editor) return;
    // The editor shows the text just put in, with the caret at its end.
    if (editor->selection() != UTF16Range{base + utf16Length(text.text), 0}) return;
    // The base is known here from the caller, so stops are placed by range from the start, and the
    // last value marks the walk as one in an own editor.
    Active active{std::move(*session), {}, ::getpid(), base, editor, true};
    setActive(std::move(active));
    step(true);
}

// True means the key was used up by the walk; false leaves it to the editor, even when the session
// has already counted it. Tab steps forward and Shift-Tab back. A key that the session does not
// take, one with Control or Command, or a deletion with Option ends the walk and still reaches the
// editor.
bool SnippetWalk::key(const std::shared_ptr<PracticeEditor>& editor, uint16_t code, KeyFlags modifiers,
                      const std::string& text) {
    if (!active_ || !active_->own || !editor || active_->editor.lock() != editor) return false;
    const KeyFlags set = KeyFlag::set(modifiers);
    if (code == KeyCode::tab && !(set & KeyFlag::controlOptionOrCommand)) {
        step(!(set & KeyFlag::shift));
        return true;
    }
    if (!(set & KeyFlag::controlOrCommand)) {
        // The edit is tried on a copy, which replaces the walk's session only when it was taken.
        SnippetSession session = active_->session;
        bool taken = code == KeyCode::deleteKey ? !(set & KeyFlag::option) && session.backspace() : session.type(text);
        if (taken) {
            active_->session = std::move(session);
            return false;
        }
    }
    end();
    return false;
}

// Session positions count from the template's start: with base 6, a stop at 3 of length 4 is
// selected as 9 to 13. If the editor's selection is no longer on the current stop, or there is no
// move to make, the walk ends with a refusal.
void SnippetWalk::stepInEditor(bool forward) {
    auto editor = active_->editor.lock();
    const SnippetSession::Selection from = active_->session.hostSelection();
    const int64_t base = active_->base.value_or(0);
    SnippetSession moved = active_->session;
    std::optional<SnippetSession::Move> move;
    // The selection is still on the stop the walk stands on.
    if (editor && editor->selection() == UTF16Range{base + from.location, from.length}) move = moved.move(forward);
    if (!move) {
        end();
        if (d_.road.feedback) d_.road.feedback->react(MoxelReaction::refused);
        return;
    }
    editor->select(UTF16Range{base + move->location, move->length});
    if (move->finished)
        end();
    else
        active_->session = std::move(moved);
}

// Reads the field again and again until two reads in a row show the typed text with the same
// signature, then chooses how to walk. Caret and text both right gives a walk by range; caret
// right but other text gives a refusal; caret elsewhere gives arrow keys. After the last attempt a
// single read decides.
void SnippetWalk::check(std::shared_ptr<Check> c, int attempt, std::optional<Signature> previous) {
    if (!d_.road.field) return;
    std::weak_ptr<bool> life = alive_;
    d_.road.field->read([this, life, c, attempt, previous](FieldRead read) {
        auto alive = life.lock();
        if (!alive || !*alive || c->generation != generation_) return;
        const FieldSnapshot* seen = std::get_if<FieldSnapshot>(&read.value);
        const bool same = seen && seen->pid == c->field.pid && sameElement(seen->element, c->field.element);
        std::optional<Signature> signature;
        bool inPlace = false, right = false, shows = false;
        if (same) {
            // The prefix length is part of the signature, so a caret that stands still while the
            // text before it changes length does not count as settled.
            signature = Signature{seen->selection.location, seen->selection.length, utf16Length(seen->context.prefix)};
            inPlace = seen->selection.length == 0 && seen->selection.location == c->caret;
            // The prefix read may be shorter than a long template: what it holds must match.
            std::string before = normalisedBreaks(seen->context.prefix);
            // Only the ends are compared: when 200 bytes of prefix were read and 300 typed, the
            // last 200 of each must match. An empty prefix proves nothing and counts as no match.
            std::size_t overlap = std::min(before.size(), c->typed.size());
            right = overlap > 0 && before.compare(before.size() - overlap, overlap, c->typed,
                                                  c->typed.size() - overlap, overlap) == 0;
            // The host applies the keys a while after they went out, and its reads until then
            // are as steady as those of a settled field: a read counts once it shows what the
            // keys did (the caret where they leave it, the typed text before the caret, or the
            // text's length changed by what was typed and the caret moved), not the field as it
            // was before them, nor with the trigger deleted and the text still to come.
            const FieldSnapshot& was = c->field;
            const bool untouched = seen->selection == was.selection && seen->context.prefix == was.context.prefix;
            // For a trigger of 4 replaced by 20 units only a growth of 16 counts; the trigger
            // merely deleted gives -4. A template as long as its trigger changes nothing in
            // length, so there the caret or the prefix has to show it.
            const bool grown = seen->documentLength != was.documentLength &&
                               seen->documentLength - was.documentLength == c->change &&
                               seen->selection != was.selection;
            shows = !untouched && (inPlace || right || grown);
        }
        if (previous && shows && *signature == *previous) {
            if (inPlace && right) {
                Log::debug("WALK", "the text is in at " + std::to_string(c->base) + ": stops are selected by range");
                start(c->session, c->field, c->base);
            } else if (inPlace) {
                // The field holds other text than was typed: no stops.
                Log::debug("WALK", "the field holds other text than was typed: no walk");
                if (d_.invalidate) d_.invalidate();
                if (d_.road.feedback) d_.road.feedback->react(MoxelReaction::refused);
            } else {
                Log::debug("WALK", "the field settled with its selection at " + shown(signature->location, signature->length) +
                                       ", not at " + std::to_string(c->caret) + ": stops are walked with arrow keys");
                start(c->session, c->field, std::nullopt);
            }
            return;
        }
        if (same && !shows && !c->waited) {
            c->waited = true;
            Log::debug("WALK", "the field shows " + shown(signature->location, signature->length) +
                                   ", not yet the keys typed: it is read again");
        }
        if (attempt < lastAttempt) {
            // A read that does not yet show the typed text is handed on as no signature, so it
            // cannot be the first of the two matching reads.
            d_.after(checkPause, [this, life, c, attempt, signature = shows ? signature : std::nullopt] {
                auto alive = life.lock();
                if (alive && *alive) check(c, attempt + 1, signature);
            });
            return;
        }
        // Never settled: the last read decides.
        Log::debug("WALK", std::string("the field never settled: ") +
                               (!same ? "another field is read" : inPlace ? (right ? "by range" : "other text") : "by arrow keys"));
        if (same && inPlace && !right) {
            if (d_.invalidate) d_.invalidate();
            if (d_.road.feedback) d_.road.feedback->react(MoxelReaction::refused);
            return;
        }
        // The base is passed on only when this last read proved both caret and text, since
        // selecting by range from a wrong start would mark other text.
        start(c->session, c->field, same && inPlace && right ? std::optional<int64_t>(c->base) : std::nullopt);
    });
}

void SnippetWalk::start(SnippetSession session, const FieldSnapshot& field, std::optional<int64_t> base) {
    if (d_.invalidate) d_.invalidate();
    setActive(Active{std::move(session), field.element, field.pid, base});
    if (!d_.claimed) return step(true);
    // The first stop shows once Tab is claimed: a Tab pressed on seeing it steps the walk.
    std::weak_ptr<bool> life = alive_;
    // Set before the wait, as the callback may run at once. A step made in the meantime clears it,
    // and the callback then finds no match and does not step a second time.
    const uint64_t generation = firstStep_ = generation_;
    d_.claimed([this, life, generation] {
        auto alive = life.lock();
        if (alive && *alive && generation == firstStep_ && active_ && !active_->own) step(true);
    });
}

// In a host field the session moves on before the host has answered, so keys typed right after are
// counted against the new stop. A move that fails is looked into afterwards by reading the field.
void SnippetWalk::step(bool forward) {
    firstStep_ = 0;  // a Tab taken meanwhile made the first step
    if (!active_) return;
    if (d_.invalidate) d_.invalidate();
    if (active_->own) return stepInEditor(forward);
    SnippetSession::Selection from = active_->session.hostSelection();
    SnippetSession moved = active_->session;
    std::optional<SnippetSession::Move> move = moved.move(forward);
    if (!move) return;
    Log::debug("WALK", std::string(forward ? "Tab" : "Shift-Tab") + " from " + shown(from.location, from.length) + " to " +
                           shown(move->location, move->length) + (move->finished ? ", the last" : "") +
                           (active_->base ? " at " + std::to_string(*active_->base) : " by arrow keys"));
    // Copied because ending the walk on the last stop clears the active state, while the selection
    // below still needs its element, process and base.
    Active walked = *active_;
    if (move->finished)
        end();
    else
        active_->session = moved;
    if (!d_.select) return;
    SelectionMove selection{move->location, move->length, move->collapse, move->shift, move->extend, move->finished};
    std::weak_ptr<bool> life = alive_;
    uint64_t generation = generation_;
    // The selection left behind and the base go along with the move; without a base the positions
    // are relative to the template alone.
    d_.select(selection, UTF16Range{from.location, from.length}, walked.base, walked.element, walked.pid,
              [this, life, generation](bool selected) {
                  auto alive = life.lock();
                  if (!alive || !*alive || selected || generation != generation_) return;
                  Log::debug("WALK", "the move was not seen done: the field is read again");
                  confirm(generation, 0);
              });
}

// A move judged failed may have landed late in a slow host, and keys typed into the stop since
// moved the selection on: the walk goes on when the field shows the stop as the walk knows it.
void SnippetWalk::confirm(uint64_t generation, int attempt) {
    auto refuse = [this](const std::string& why) {
        Log::debug("WALK", why + ": the walk ends");
        end();
        if (d_.road.feedback) d_.road.feedback->react(MoxelReaction::refused);
    };
    // Without a base there is no position in the field to compare with, so a failed move by arrow
    // keys ends the walk at once. So does a failed last move, since the walk is already over by
    // then.
    if (!active_ || !active_->base || !d_.road.field) return refuse(active_ && !active_->base ? "a move by arrow keys failed" : "the move failed");
    std::weak_ptr<bool> life = alive_;
    d_.road.field->read([this, life, generation, attempt, refuse](FieldRead read) {
        auto alive = life.lock();
        if (!alive || !*alive || generation != generation_ || !active_ || !active_->base) return;
        const FieldSnapshot* seen = std::get_if<FieldSnapshot>(&read.value);
        // Taken when the read arrives, not when the move was sent, so that keys typed or steps
        // made since are included.
        const SnippetSession::Selection stop = active_->session.hostSelection();
        const UTF16Range expected{*active_->base + stop.location, stop.length};
        if (seen && seen->pid == active_->pid && sameElement(seen->element, active_->element) &&
            seen->selection == expected)
            return;
        if (attempt >= confirmAttempts)
            return refuse(seen ? "the field shows " + shown(seen->selection.location, seen->selection.length) +
                                     " where the walk stands on " + shown(expected.location, expected.length)
                               : std::string("the field could not be read"));
        d_.after(checkPause, [this, life, generation, attempt] {
            if (auto alive = life.lock(); alive && *alive) confirm(generation, attempt + 1);
        });
    });
}

// Follows the writer's keys in another application's field, where "\b" stands for a deletion. Own
// editors are left out because their keys are already counted in `key`, and counting them twice
// would put the session out of step with the text.
void SnippetWalk::typed(const std::string& text) {
    if (!active_ || active_->own) return;
    SnippetSession session = active_->session;
    bool taken = text == "\b" ? session.backspace() : session.type(text);
    if (!taken) {
        Log::debug("WALK", "a key typed outside the stop ends the walk");
        end();
        return;
    }
    active_->session = std::move(session);
}

}  // namespace moxel
