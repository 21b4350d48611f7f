/*
 * Holds the state of a template editor whose text mixes plain characters with badges, where a
 * badge takes one position however long its source is. Edits mostly follow one path: close the
 * open form, copy contents_ and selection_, change the text through replaceText(), set the caret,
 * then record() an undo step and publish() the new source. A form that changes a badge publishes
 * as it goes, and closeForm() later turns the whole visit into one undo step. Beside this runs the
 * typing of a field by name: a list that follows the caret, the field just inserted, and a
 * fallback being entered, all remembered by offset and dropped once the caret leaves them. Offsets
 * count UTF-16 units.
 */
#include "TemplateEditing/BlankEditorCoordinator.h"

#include <algorithm>
#include <cctype>

#include "TemplateEditing/FieldOptions.h"
#include "Templates/TemplateFields.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

// Gives null both where no badge stands and where the badge is a field, so callers need only one
// check.
const BadgeCell* badgeCell(const BadgedText& text, int64_t index) {
    auto badge = text.badge(index);
    return badge ? std::get_if<BadgeCell>(badge) : nullptr;
}

// Marks around the words of a choice can carry a number too, but they are not places to fill in,
// so places() and remove() leave them out through this test.
bool isNumbered(const Snippet::Token& token) {
    return token.kind == Snippet::Token::Kind::blank || token.kind == Snippet::Token::Kind::choice;
}

// Counts up from the highest number in use and does not fill gaps: numbers 1 and 4 give 5, and a
// text without tokens gives 1.
int64_t nextNumber(const std::string& text) {
    int64_t highest = 0;
    for (const auto& token : Snippet::tokens(text)) highest = std::max(highest, token.id);
    return highest + 1;
}

// A choice with no words, or only empty ones.
bool wordless(const Snippet::Token& token) {
    if (!token.options) return true;
    return std::all_of(token.options->begin(), token.options->end(), [](const std::string& o) { return o.empty(); });
}

BadgedText badgeOf(const Snippet::Token& token) { return BadgedText::of(BadgeCell{token, token.source(), false}); }

}  // namespace

BlankEditorCoordinator::BlankEditorCoordinator(const std::string& text, Publish publish, MadeBlank madeBlank)
    : contents_(BlankEditor::badged(text)), text_(text), publish_(std::move(publish)), madeBlank_(std::move(madeBlank)) {
    // The caret starts behind the last character. Nothing is published here, because the owner
    // already has this text.
    selection_ = {contents_.length(), 0};
}

void BlankEditorCoordinator::select(Selection selection) {
    // The location is clamped first because the room left for the length depends on it: in a text
    // of 10, a request for 8 with length 5 becomes 8 with length 2.
    auto length = contents_.length();
    selection.location = std::clamp<int64_t>(selection.location, 0, length);
    selection.length = std::clamp<int64_t>(selection.length, 0, length - selection.location);
    // edit() selects before it types, so an unchanged caret has to leave typing_ alone; otherwise
    // each keystroke would become an undo step of its own.
    if (selection == selection_) return;
    typing_ = false;
    selection_ = selection;
    selectionMoved();
}

void BlankEditorCoordinator::setText(const std::string& text) {
    // The comparison is with what the contents would write now, so handing back the text just
    // published keeps the caret, the open form and the undo steps.
    if (BlankEditor::source(contents_) == text) return;
    // The form is dropped rather than closed: closeForm() could record a step or remove a badge in
    // contents that are about to be replaced.
    form_ = Form::none;
    editing_.reset();
    editingAt_.reset();
    freshWords_.reset();
    forgetTyping();
    moving_.reset();
    contents_ = BlankEditor::badged(text);
    text_ = text;
    selection_ = {contents_.length(), 0};
    // The steps hold whole copies of the former contents, and undoing into them would bring the
    // replaced text back.
    undo_.clear();
    redo_.clear();
    typing_ = false;
}

// ---- Publishing

void BlankEditorCoordinator::publish() {
    // The callback runs only when the source differs, but the marks are checked again each time,
    // since badges may have been replaced without changing the source. text_ is updated first
    // because flagMarks() parses it.
    auto source = BlankEditor::source(contents_);
    if (source != text_) {
        text_ = source;
        if (publish_) publish_(text_);
    }
    flagMarks();
}

void BlankEditorCoordinator::flagMarks() {
    // Pairs the marks parsed from the source with the mark badges by order, the first with the
    // first and so on, because a badge does not know its range in the source.
    std::vector<Snippet::Token> marks;
    for (const auto& token : Snippet::tokens(text_))
        if (token.marks()) marks.push_back(token);
    std::vector<BadgeCell*> badges;
    for (auto at : contents_.badgeOffsets())
        if (auto cell = std::get_if<BadgeCell>(contents_.badge(at)); cell && cell->token.marks()) badges.push_back(cell);
    // With unequal counts, for instance while a mark still stands in the text as plain characters,
    // pairing by order would flag the wrong badges, so the flags stay as they were.
    if (marks.size() != badges.size()) return;
    auto problems = Snippet::choiceProblems(text_);
    for (std::size_t i = 0; i < marks.size(); ++i)
        badges[i]->flagged = std::any_of(problems.begin(), problems.end(), [&](const auto& p) {
            // A mark is flagged only if it lies wholly inside a problem: for a problem at 10 to
            // 30, a mark at 12 to 20 is flagged and one at 25 to 35 is not.
            return p.range.lower <= marks[i].range.lower && marks[i].range.upper <= p.range.upper;
        });
}

// ---- Undo steps

void BlankEditorCoordinator::record(std::string name, BadgedText before, Selection selectionBefore, bool coalesce) {
    // Call this after the change: the state after it is read from the members, while the caller
    // passes copies from before it. A run of typing extends the last step and keeps that step's
    // first "before", so typing three letters is undone at once.
    if (coalesce && typing_ && !undo_.empty() && undo_.back().name == name) {
        undo_.back().after = contents_;
        undo_.back().selectionAfter = selection_;
    } else {
        undo_.push_back({std::move(name), std::move(before), contents_, selectionBefore, selection_});
    }
    // The undone steps were based on contents that this change has replaced.
    redo_.clear();
    // A step that does not coalesce ends the run, so the next keystroke opens a new one.
    typing_ = coalesce;
}

void BlankEditorCoordinator::restore(const BadgedText& text, Selection selection) {
    // Leaves both stacks alone; undo() and redo() move the step across themselves.
    contents_ = text;
    selection_ = selection;
    typing_ = false;
    publish();
}

std::string BlankEditorCoordinator::undoName() const { return undo_.empty() ? std::string() : undo_.back().name; }
std::string BlankEditorCoordinator::redoName() const { return redo_.empty() ? std::string() : redo_.back().name; }

void BlankEditorCoordinator::undo() {
    // Closing the form can itself record a step, and that step is then the one undone here.
    closeForm();
    // The list, the fresh field and the fallback entry point at offsets that may mean something
    // else in the restored contents.
    forgetTyping();
    if (undo_.empty()) return;
    auto step = std::move(undo_.back());
    undo_.pop_back();
    restore(step.before, step.selectionBefore);
    redo_.push_back(std::move(step));
}

void BlankEditorCoordinator::redo() {
    closeForm();
    forgetTyping();
    if (redo_.empty()) return;
    // The step is moved out before the pop and handed to the other stack only after restore() has
    // copied from it.
    auto step = std::move(redo_.back());
    redo_.pop_back();
    restore(step.after, step.selectionAfter);
    undo_.push_back(std::move(step));
}

// ---- The gateway

void BlankEditorCoordinator::replaceText(Range range, const BadgedText& with) {
    // Changes the contents and nothing else; the caret, the undo step and publishing are left to
    // the caller, which must copy the old state beforehand.
    contents_.replace(range.from, range.to, with);
}

void BlankEditorCoordinator::type(std::u16string_view characters) {
    closeForm();
    auto before = contents_;
    auto selectionBefore = selection_;
    auto range = selected();
    auto length = static_cast<int64_t>(characters.size());
    replaceText(range, BadgedText::plain(characters));
    selection_ = {range.from + length, 0};
    // Recorded before chipStops() runs, so that this step ends with the characters as they were
    // typed.
    record("Typing", std::move(before), selectionBefore, true);
    auto typed = contents_;
    auto selectionTyped = selection_;
    // If the typing completed the source of a badge, the change into a badge is a second step.
    // chipStops() has ended the run, so this cannot merge with the step above: the first undo
    // gives back the characters, the next one takes back the typing.
    if (chipStops({range.from, range.from + length})) record("Typing", std::move(typed), selectionTyped);
    publish();
    afterTextChange();
}

void BlankEditorCoordinator::edit(int64_t from, int64_t to, std::u16string_view characters) {
    // Selecting first lets type() and deleteBackward() work on the selection alone. With no
    // characters and an empty range, only the caret moves.
    select({from, to - from});
    if (characters.empty()) {
        if (to > from) deleteBackward();
        return;
    }
    type(characters);
}

void BlankEditorCoordinator::deleteBackward() {
    closeForm();
    auto range = selected();
    if (range.from == range.to) {
        if (range.from == 0) return;
        range.from -= 1;
        const auto& chars = contents_.characters();
        auto low = chars[static_cast<std::size_t>(range.from)];
        // A character outside the basic plane takes two units, and half of it must not stay
        // behind. With an emoji at 3 to 5 and the caret at 5, the range first starts at 4, finds
        // the low surrogate there and the high one at 3, and so starts at 3.
        if (range.from > 0 && low >= 0xDC00 && low < 0xE000 && chars[static_cast<std::size_t>(range.from - 1)] >= 0xD800 &&
            chars[static_cast<std::size_t>(range.from - 1)] < 0xDC00)
            range.from -= 1;
    }
    auto before = contents_;
    auto selectionBefore = selection_;
    replaceText(range, {});
    selection_ = {range.from, 0};
    record("Typing", std::move(before), selectionBefore, true);
    auto deleted = contents_;
    auto selectionDeleted = selection_;
    // A deletion can join the text on either side into a complete source, so an empty range is
    // checked here; chipStops() counts whatever touches it.
    if (chipStops({range.from, range.from})) record("Typing", std::move(deleted), selectionDeleted);
    publish();
    afterTextChange();
}

void BlankEditorCoordinator::paste(const std::string& templateText) {
    closeForm();
    auto before = contents_;
    auto selectionBefore = selection_;
    auto range = selected();
    auto pasted = BadgedText::plain(std::string_view(templateText));
    replaceText(range, pasted);
    selection_ = {range.from + pasted.length(), 0};
    // Runs before record(), unlike in type(), so one undo takes back the pasted text together with
    // the badges made from it.
    chipStops({range.from, range.from + pasted.length()});
    record("Paste", std::move(before), selectionBefore);
    publish();
    afterTextChange();
}

std::string BlankEditorCoordinator::copied() const {
    auto range = selected();
    // Badges are copied as their source, from which paste() can build them again.
    return BlankEditor::source(contents_.slice(range.from, range.to));
}

void BlankEditorCoordinator::rewrite(const std::string& templateText, std::string name) {
    closeForm();
    // Unlike setText(), this keeps the undo steps and adds one of its own, so a rewrite that
    // changes nothing must not record an empty step.
    if (templateText == text_) return;
    auto before = contents_;
    auto selectionBefore = selection_;
    contents_ = BlankEditor::badged(templateText);
    // The caret keeps its offset if the new text is long enough: a caret at 12 in a text that is
    // now 9 long goes to 9.
    selection_ = {std::min(selection_.location, contents_.length()), 0};
    record(std::move(name), std::move(before), selectionBefore);
    publish();
}

bool BlankEditorCoordinator::move(int64_t from, int64_t to) {
    // Takes the same two steps as a drag by hand. The result is false if there is no badge at the
    // start or if drop() declines, such as when the badge is dropped beside itself.
    auto written = dragOut(from);
    return written && drop(*written, to, true);
}

bool BlankEditorCoordinator::chipStops(Range edited) {
    struct Found {
        int64_t location, length;
        Badge badge;
    };
    // Looks for complete sources in the plain text between badges and turns those that touch the
    // edited range into badges. Source text elsewhere stays as characters. Returns whether
    // anything changed, and leaves recording and publishing to the caller.
    std::vector<Found> kept;
    const auto& chars = contents_.characters();
    int64_t length = contents_.length();
    for (int64_t a = 0; a < length;) {
        if (contents_.badge(a)) {
            ++a;
            continue;
        }
        // A run stops at the next badge, so a source cannot be read across one. Ranges found in
        // the run are relative to it, hence the offset added below.
        int64_t b = a;
        while (b < length && !contents_.badge(b)) ++b;
        auto run = utf8(std::u16string_view(chars).substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)));
        for (auto& chip : BlankEditor::chips(run)) {
            auto start = a + chip.range.lower;
            auto end = a + chip.range.upper;
            // Both ends count as touching: for an edit at 5 to 6, a source that ends at 5 or
            // begins at 6 is taken as well.
            if (start <= edited.to && end >= edited.from) kept.push_back({start, end - start, std::move(chip.badge)});
        }
        a = b;
    }
    if (kept.empty()) return false;
    auto caret = selection_.location;
    // Working from the last to the first keeps the locations still to be replaced valid, since
    // each replacement moves only what follows it.
    std::sort(kept.begin(), kept.end(), [](const Found& x, const Found& y) { return x.location > y.location; });
    for (auto& found : kept) {
        replaceText({found.location, found.location + found.length}, BadgedText::of(std::move(found.badge)));
        // For a source at 4 to 10 that shrinks to one position, a caret at 10 becomes 5, a caret
        // at 7 inside it also becomes 5, and a caret at 4 or before stays.
        if (caret < found.location + found.length) {
            if (found.location < caret) caret = found.location + 1;
        } else {
            caret = caret - found.length + 1;
        }
    }
    selection_ = {std::min(contents_.length(), caret), 0};
    // Ends the typing run, so the change into a badge does not melt into the keystrokes before it.
    typing_ = false;
    return true;
}

std::optional<int64_t> BlankEditorCoordinator::put(const BadgedText& badges, Range range, BlankEditor::Spaces spaces) {
    BadgedText built;
    if (spaces.before) built.append(u" ");
    built.append(badges);
    if (spaces.after) built.append(u" ");
    replaceText(range, built);
    // Points at the first badge, not at the space before it: put at 4 with a leading space, the
    // badge stands at 5 and the caret goes to 6. This also holds when several badges are put at
    // once.
    auto index = range.from + (spaces.before ? 1 : 0);
    selection_ = {index + 1, 0};
    // Callers only need to record the step afterwards; they do not publish again.
    publish();
    return index;
}

// ---- Inserting

std::optional<int64_t> BlankEditorCoordinator::insert(BlankKind kind, std::optional<Range> replacing) {
    if (kind == BlankKind::words) return insertWords(replacing);
    closeForm();
    // Numbered after closeForm(), which may have just removed a new choice that was left without
    // words.
    auto n = moxel::nextNumber(BlankEditor::source(contents_));
    Snippet::Token token = Snippet::Token::blank(n, "");
    // Number, paragraph and optional blanks produce the same token as a plain one, so the kind has
    // to reach the owner separately, through madeBlank_.
    std::optional<Template::Blank::Kind> described;
    switch (kind) {
    case BlankKind::choice: token = Snippet::Token::choice(n, {}); break;
    case BlankKind::date: token = Snippet::Token::blank(n, "today"), described = Template::Blank::Kind::date; break;
    case BlankKind::number: described = Template::Blank::Kind::number; break;
    case BlankKind::paragraph: described = Template::Blank::Kind::paragraph; break;
    case BlankKind::optional: described = Template::Blank::Kind::optional; break;
    case BlankKind::caret: token = Snippet::Token::caret(); break;
    default: break;
    }
    auto range = replacing.value_or(selected());
    BlankEditor::Spaces spaces;
    // A caret token marks a position and is no word in the sentence, so it gets no spaces around
    // it and, below, no form.
    if (kind != BlankKind::caret) spaces = BlankEditor::spaces(range.from, range.to, contents_.characters());
    auto before = contents_;
    auto selectionBefore = selection_;
    auto index = put(badgeOf(token), range, spaces);
    if (!index) return std::nullopt;
    record("Insert Blank", std::move(before), selectionBefore);
    if (described && madeBlank_) madeBlank_(n, *described);
    if (kind != BlankKind::caret) {
        form_ = Form::blank;
        // The flag for a new blank and the spaces put around it are kept so that closeForm() can
        // amend the insertion, or remove() can take the spaces back with the badge.
        editing_ = Editing{n, token, true, spaces};
        formOpened_ = contents_;
        formSelection_ = selection_;
    }
    return index;
}

std::optional<int64_t> BlankEditorCoordinator::insert(const Snippet::Field& field, std::optional<Range> replacing) {
    closeForm();
    auto range = replacing.value_or(selected());
    auto spaces = BlankEditor::spaces(range.from, range.to, contents_.characters());
    auto before = contents_;
    auto selectionBefore = selection_;
    auto index = put(BadgedText::of(ValueCell{field, field.source(), false, false}), range, spaces);
    if (index) {
        record("Insert Field", std::move(before), selectionBefore);
        // The caret now stands right behind the field, which lets typed() take a following "|" or
        // ":" as meant for it.
        fresh_ = index;
    }
    return index;
}

std::optional<int64_t> BlankEditorCoordinator::insertWords(std::optional<Range> replacing) {
    closeForm();
    auto source = BlankEditor::source(contents_);
    std::optional<std::pair<int64_t, std::vector<std::string>>> followed;
    // Each pass overwrites the one before, so the new words follow the last choice listed. With no
    // such choice they get the next free number and the words yes and no.
    for (auto& choice : choicesWithWords()) followed = std::move(choice);
    if (!followed) followed = std::make_pair(moxel::nextNumber(source), std::vector<std::string>{"yes", "no"});
    auto range = replacing.value_or(selected());
    auto spaces = BlankEditor::spaces(range.from, range.to, contents_.characters());
    auto before = contents_;
    auto selectionBefore = selection_;
    auto index = put(BlankEditor::words(followed->first, followed->second), range, spaces);
    if (!index) return std::nullopt;
    record("Insert Words for a Choice", std::move(before), selectionBefore);
    form_ = Form::words;
    // Remembers where the inserted block starts and how many positions it takes, one for each word
    // and one more: yes and no make 3. refollow() replaces exactly this span.
    freshWords_ = std::make_pair(*index, static_cast<int64_t>(followed->second.size()) + 1);
    formOpened_ = contents_;
    formSelection_ = selection_;
    return index;
}

// ---- Forms

bool BlankEditorCoordinator::open(int64_t index) {
    // Closing the former form can remove a badge and shift offsets, so the badge is looked up only
    // after this.
    closeForm();
    auto badge = contents_.badge(index);
    if (!badge) return false;
    if (auto cell = std::get_if<BadgeCell>(badge); !cell || cell->token.kind != Snippet::Token::Kind::caret) {
        // A form takes the keys: fallback words being typed are kept, the list closes.
        finishEntering(true);
        closeList();
        // Finishing the fallback edits and publishes the contents, so the badge found earlier is
        // looked up again before use.
        badge = contents_.badge(index);
        if (!badge) return false;
    }
    if (auto cell = std::get_if<BadgeCell>(badge)) {
        if (cell->token.kind == Snippet::Token::Kind::caret) return false;
        // A mark is edited alone and is kept by its offset. A blank is kept by its number, because
        // the same number may stand in several places that change together.
        if (cell->token.marks()) {
            form_ = Form::mark;
            editingAt_ = index;
        } else {
            form_ = Form::blank;
            editing_ = Editing{cell->token.id, cell->token, false, {}};
        }
    } else {
        form_ = std::holds_alternative<UnknownCell>(*badge) ? Form::unknown : Form::field;
        editingAt_ = index;
    }
    // Set directly and not through select(), so the reactions in selectionMoved() do not run while
    // the form opens.
    selection_ = {index, 1};
    typing_ = false;
    // closeForm() compares with this copy and uses it as the "before" of its step.
    formOpened_ = contents_;
    formSelection_ = selection_;
    return true;
}

bool BlankEditorCoordinator::openSelected() {
    // A selection of one ordinary character has the same length, so the badge itself has to be
    // checked too.
    if (selection_.length != 1 || !contents_.badge(selection_.location)) return false;
    return open(selection_.location);
}

std::optional<int64_t> BlankEditorCoordinator::formAt() const {
    switch (form_) {
    case Form::none: return std::nullopt;
    case Form::words: return freshWords_ ? std::optional<int64_t>(freshWords_->first) : std::nullopt;
    case Form::blank: {
        if (!editing_) return std::nullopt;
        // Looked up afresh on each call because text changes shift the badges. With several places
        // the first is used, and with none left the form has no position.
        auto at = places(editing_->id);
        return at.empty() ? std::nullopt : std::optional<int64_t>(at.front());
    }
    default: return editingAt_;
    }
}

std::vector<std::pair<int64_t, std::vector<std::string>>> BlankEditorCoordinator::choicesWithWords() const {
    std::vector<std::pair<int64_t, std::vector<std::string>>> out;
    // Reads text_, the last published source. Choices with no words yet are left out, since there
    // is nothing for marks to follow.
    for (const auto& hole : Snippet::parse(text_, {}, SnippetMoment{}).holes)
        if (hole.options && !hole.options->empty()) out.emplace_back(hole.id, *hole.options);
    return out;
}

// The qualification is needed: inside the class the plain name finds this member and not the free
// function above.
int64_t BlankEditorCoordinator::nextNumber() const { return moxel::nextNumber(text_); }

std::optional<int64_t> BlankEditorCoordinator::editingID() const {
    return editing_ ? std::optional<int64_t>(editing_->id) : std::nullopt;
}

void BlankEditorCoordinator::retoken(int64_t id, const Snippet::Token& token) {
    // Changes all places of a number at once, and the written form with the token so that the two
    // agree. No undo step is recorded here; closeForm() makes one for all changes made while the
    // form was open.
    auto at = places(id);
    if (at.empty()) return;
    for (auto index : at) {
        auto cell = std::get_if<BadgeCell>(contents_.badge(index));
        cell->token = token;
        cell->written = token.source();
    }
    publish();
}

void BlankEditorCoordinator::remark(int64_t index, const Snippet::Token& token) {
    auto badge = contents_.badge(index);
    auto cell = badge ? std::get_if<BadgeCell>(badge) : nullptr;
    // Anything but a mark is ignored, so a stale offset that now points at a blank or a field does
    // no harm.
    if (!cell || !cell->token.marks()) return;
    cell->token = token;
    cell->written = token.source();
    publish();
}

void BlankEditorCoordinator::refield(int64_t index, const Snippet::Field& field) {
    auto badge = contents_.badge(index);
    if (!badge || std::holds_alternative<BadgeCell>(*badge)) return;
    // The new name decides the type of the badge: a listed name gives a value and any other an
    // unknown field, whichever of the two it was before.
    if (TemplateFields::list().field(field.name)) *badge = ValueCell{field, field.source(), false, false};
    else *badge = UnknownCell{field, field.source(), std::nullopt};
    publish();
}

void BlankEditorCoordinator::refollow(int64_t id, const std::vector<std::string>& options) {
    if (!freshWords_) return;
    auto [at, count] = *freshWords_;
    // If the text has become too short for the remembered block, replacing it would reach past the
    // end.
    if (at + count > contents_.length()) return;
    auto words = BlankEditor::words(id, options);
    replaceText({at, at + count}, words);
    // A different number of words makes a block of a different length, and the next call must
    // replace just that new block.
    freshWords_ = std::make_pair(at, words.length());
    selection_ = {at + 1, 0};
    publish();
}

void BlankEditorCoordinator::closeForm() {
    if (form_ == Form::none) return;
    // The form's state is taken out before anything else happens, so a call that comes back here
    // finds no open form and returns.
    auto form = std::exchange(form_, Form::none);
    freshWords_.reset();
    auto at = std::exchange(editingAt_, std::nullopt);
    auto editing = std::exchange(editing_, std::nullopt);
    // A fresh badge's insertion is its own step: it takes what the form made of it.
    auto amendInsertion = [&] {
        if (!undo_.empty()) {
            undo_.back().after = contents_;
            undo_.back().selectionAfter = selection_;
        }
    };
    switch (form) {
    case Form::mark:
        // Recorded only if the contents differ, with the copies made on opening, so all the
        // changes made in the form are undone in one step.
        if (at && !(contents_ == formOpened_)) record("Change Words for a Choice", formOpened_, formSelection_);
        break;
    case Form::field:
        if (at && !(contents_ == formOpened_)) record("Change Field", formOpened_, formSelection_);
        break;
    case Form::words: amendInsertion(); break;
    case Form::unknown: break;
    case Form::blank: {
        if (!editing) break;
        auto at = places(editing->id);
        const BadgeCell* current = at.empty() ? nullptr : badgeCell(contents_, at.front());
        if (!editing->fresh) {
            // It is enough to compare the first place, because retoken() gives all places of a
            // number the same token.
            if (current && !(current->token == editing->was)) record("Change Blank", formOpened_, formSelection_);
        } else if (current && current->token.kind == Snippet::Token::Kind::choice && wordless(current->token)) {
            // A new choice left without words goes, with the spaces put around it.
            editing_ = editing;
            // remove() learns from editing_ that the choice is new and which spaces came with it,
            // which is why editing_ was just put back; without it the spaces would stay in the
            // text.
            remove(at.front());
        } else {
            amendInsertion();
        }
        break;
    }
    case Form::none: break;
    }
    typing_ = false;
}

void BlankEditorCoordinator::remove(int64_t index) {
    auto editing = std::exchange(editing_, std::nullopt);
    bool fresh = editing && editing->fresh;
    // Only a new blank takes spaces with it, because only then is it known which ones were added
    // by the insertion.
    BlankEditor::Spaces spaces = fresh ? editing->spaced : BlankEditor::Spaces{};
    form_ = Form::none;
    auto cell = badgeCell(contents_, index);
    if (!cell || !isNumbered(cell->token)) return;
    Range range{index, index + 1};
    // The spaces may have been edited since, so they go only if they are still there as plain
    // characters. Inserted into "ab" with a space on either side, the badge stands at 2 and
    // positions 1 to 4 are removed, which gives "ab" again.
    const auto& chars = contents_.characters();
    if (spaces.before && index > 0 && chars[static_cast<std::size_t>(index - 1)] == u' ' && !contents_.badge(index - 1))
        range.from -= 1;
    if (spaces.after && index + 1 < contents_.length() && chars[static_cast<std::size_t>(index + 1)] == u' ' &&
        !contents_.badge(index + 1))
        range.to += 1;
    auto before = contents_;
    auto selectionBefore = selection_;
    replaceText(range, {});
    selection_ = {range.from, 0};
    // If the contents are back to what they were before the insertion, that step is dropped
    // instead of adding a deletion. If the insertion had replaced selected words, the contents
    // differ and the removal is recorded.
    if (fresh && !undo_.empty() && undo_.back().name == "Insert Blank" && contents_ == undo_.back().before) {
        undo_.pop_back();  // nothing is left of the insertion to undo
        typing_ = false;
    } else {
        record("Delete", std::move(before), selectionBefore);
    }
    publish();
}

void BlankEditorCoordinator::removePart(int64_t index) {
    editingAt_.reset();
    form_ = Form::none;
    auto group = marks(index);
    auto position = std::find(group.begin(), group.end(), index);
    if (position == group.end()) return;
    auto mark = badgeCell(contents_, index);
    // Counts the marks that open words, not the one that ends the part, to tell whether another
    // arm would be left.
    int64_t arms = std::count_if(group.begin(), group.end(), [&](int64_t i) {
        return badgeCell(contents_, i)->token.kind != Snippet::Token::Kind::end;
    });
    Range range;
    BadgedText replacement;
    if (mark->token.kind != Snippet::Token::Kind::end && arms > 1 && position + 1 != group.end()) {
        auto next = *(position + 1);
        // Removes one arm, from its mark up to the next mark. With marks at 3, 8 and 14, removing
        // the arm at 8 takes 8 to 14 and leaves the end mark in place.
        range = {index, next};
        // A part must begin with a "when" mark, so if the first arm goes, the following mark is
        // replaced by one with its own number and words. In the same example, 3 to 9 becomes that
        // single badge.
        if (mark->token.kind == Snippet::Token::Kind::when) {
            auto following = badgeCell(contents_, next)->token;
            range.to = next + 1;
            replacement = badgeOf(Snippet::Token::when(following.id, following.options.value_or(std::vector<std::string>{}), true));
        }
    } else if (mark->token.kind != Snippet::Token::Kind::end && position + 1 == group.end()) {
        return;  // the last arm of a part that never ends: nothing to remove up to
    } else {
        // The end mark, or the only arm of a part that does end, stands for the whole part,
        // including the text between its marks.
        range = {group.front(), group.back() + 1};
    }
    auto before = contents_;
    auto selectionBefore = selection_;
    replaceText(range, replacement);
    selection_ = {range.from + replacement.length(), 0};
    record("Delete", std::move(before), selectionBefore);
    publish();
}

std::vector<int64_t> BlankEditorCoordinator::places(int64_t id) const {
    std::vector<int64_t> out;
    // Gathers the blanks and choices of this number; marks with the same number are passed over.
    for (const auto& [at, badge] : contents_.badges())
        if (auto cell = std::get_if<BadgeCell>(&badge); cell && isNumbered(cell->token) && cell->token.id == id)
            out.push_back(at);
    return out;
}

std::vector<int64_t> BlankEditorCoordinator::marks(int64_t index) const {
    // A stack of parts still open, which lets parts nest: an end closes the innermost. With "when"
    // at 2 and 5 and ends at 8 and 12, index 5 gives 5 and 8, and index 12 gives 2 and 12. An end
    // or a further arm with nothing open is ignored.
    std::vector<std::vector<int64_t>> open;
    for (const auto& [at, badge] : contents_.badges()) {
        auto cell = std::get_if<BadgeCell>(&badge);
        if (!cell) continue;
        switch (cell->token.kind) {
        case Snippet::Token::Kind::when: open.push_back({at}); break;
        case Snippet::Token::Kind::orWhen:
            if (!open.empty()) open.back().push_back(at);
            break;
        case Snippet::Token::Kind::end:
            if (!open.empty()) {
                auto group = std::move(open.back());
                open.pop_back();
                group.push_back(at);
                if (std::find(group.begin(), group.end(), index) != group.end()) return group;
            }
            break;
        default: break;
        }
    }
    // These parts were never ended. They still count as groups, but without an end mark, which
    // removePart() has to allow for.
    for (const auto& group : open)
        if (std::find(group.begin(), group.end(), index) != group.end()) return group;
    return {};
}

std::vector<std::string> BlankEditorCoordinator::markProblems(int64_t index) const {
    // Problems are placed in the source, where a badge may be many units long. So the offset is
    // measured by writing out everything before the badge: after a badge written with 10 units and
    // 4 plain letters, index 5 becomes 14.
    auto offset = utf16(BlankEditor::source(contents_.slice(0, index))).size();
    std::vector<std::string> out;
    for (const auto& problem : Snippet::choiceProblems(text_))
        if (problem.range.lower <= static_cast<int64_t>(offset) && static_cast<int64_t>(offset) < problem.range.upper)
            out.push_back(sentenceOf(problem.message()));
    return out;
}

// ---- Typing a field

namespace {

// What may stand right before an "@" that starts a field: white space or an opening mark.
bool opensAt(char16_t c) {
    // An "@" after a letter or digit, as in a mail address, must not open the list.
    switch (c) {
    case u' ': case u'\t': case u'\u00A0': case u'\n': case u'\r': case u'(': case u'[': case u'{':
    case u'"': case u'\'': case u'\u201C': case u'\u2018': return true;
    default: return false;
    }
}

bool sameWord(const std::string& a, const std::string& b) {
    // The cast matters because std::tolower is undefined for negative values, which the bytes of
    // non-ASCII text are where char is signed.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool BlankEditorCoordinator::validQuery(std::u16string_view query) {
    // Decides whether the text behind a trigger still looks like a name being typed. Single spaces
    // inside are allowed, but a leading space, two spaces in a row or another trigger character
    // mean ordinary prose.
    if (!query.empty() && query.front() == u' ') return false;
    if (query.find(u"  ") != std::u16string_view::npos) return false;
    if (query.find_first_of(u"$@") != std::u16string_view::npos) return false;
    std::size_t characters = 0;
    for (char16_t c : query)
        if (c < 0xDC00 || c >= 0xE000) ++characters;  // a low surrogate ends a character begun before
    // At most 32 characters pass, where a surrogate pair counts as one.
    return characters < 33;
}

std::optional<BlankEditorCoordinator::Trigger> BlankEditorCoordinator::trigger(int64_t caret, std::u16string_view text) {
    caret = std::clamp<int64_t>(caret, 0, static_cast<int64_t>(text.size()));
    // Looks back a limited distance, so a keystroke costs the same however long the text is.
    auto lowest = std::max<int64_t>(0, caret - 40);
    auto found = [&](int64_t at, int64_t from) -> std::optional<Trigger> {
        auto query = text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(caret - from));
        if (!validQuery(query)) return std::nullopt;
        return Trigger{at, utf8(query)};
    };
    // Walks back from the caret to the nearest opening. In "Hi @na" with the caret at 6, the "@"
    // is met at 3 and the result is location 3 with the query "na".
    for (int64_t i = caret - 1; i >= lowest; --i) {
        char16_t c = text[static_cast<std::size_t>(i)];
        // A query cannot reach across a line break, a badge or the end of an earlier source.
        if (c == u'\n' || c == u'\r' || c == BadgedText::objectCharacter || c == u'}') return std::nullopt;
        if (c == u'$') {
            // A lone dollar sign opens nothing, so the search goes on; if an "@" is then found
            // before it, validQuery() rejects the query because of the dollar sign in it.
            if (i + 1 >= caret || text[static_cast<std::size_t>(i + 1)] != u'{') continue;
            // A backslash marks the source as plain text, so no list is offered for it.
            if (i > 0 && text[static_cast<std::size_t>(i - 1)] == u'\\') return std::nullopt;
            return found(i, i + 2);
        }
        if (c == u'@') {
            if (i > 0 && !opensAt(text[static_cast<std::size_t>(i - 1)])) return std::nullopt;
            return found(i, i + 1);
        }
    }
    return std::nullopt;
}

void BlankEditorCoordinator::setFieldSources(std::function<FieldContext()> context,
                                             std::function<std::vector<std::string>()> own) {
    context_ = std::move(context);
    own_ = std::move(own);
}

const ValueCell* BlankEditorCoordinator::valueAt(int64_t index) const {
    auto badge = contents_.badge(index);
    return badge ? std::get_if<ValueCell>(badge) : nullptr;
}

bool BlankEditorCoordinator::directlyAfter(std::optional<int64_t> badge) const {
    // A badge at 7 takes one position, so the caret has to be at 8 with nothing selected.
    return badge && selection_.length == 0 && selection_.location == *badge + 1;
}

void BlankEditorCoordinator::forgetTyping() {
    // For when the contents are replaced as a whole. A fallback being entered is simply dropped
    // here, while finishEntering() would settle it in the badge and record a step.
    typing_list_.reset();
    closedTrigger_.reset();
    fresh_.reset();
    entering_.reset();
    hint_ = false;
}

void BlankEditorCoordinator::afterTextChange() {
    // Once more text has followed the field, a "|" or ":" is ordinary typing again.
    if (fresh_ && !directlyAfter(fresh_)) fresh_.reset();
    followTyping(true);
}

std::optional<std::string> BlankEditorCoordinator::guess() const {
    if (entering_) {
        auto cell = valueAt(entering_->at);
        // The hint shows only while the fallback is still empty; the first characters typed turn
        // it off.
        if (hint_ && cell) return FieldPicker::fallbackHint(cell->field.name);
        return std::nullopt;
    }
    if (!typing_list_ || typing_list_->mode != FieldTyping::Mode::names) return std::nullopt;
    const auto& t = *typing_list_;
    if (t.index < 0 || t.index >= static_cast<int64_t>(t.items.size())) return std::nullopt;
    return FieldPicker::guess(t.items[static_cast<std::size_t>(t.index)], t.query);
}

void BlankEditorCoordinator::followTyping(bool opening) {
    // During the entry of a fallback the keys belong to the badge, so text near the caret must not
    // open a list.
    if (entering_) return;
    // The list of options depends on a field and not on a query, so there is nothing to update: a
    // change to the text closes it, and caret moves are judged in selectionMoved().
    if (typing_list_ && typing_list_->mode == FieldTyping::Mode::options) {
        if (opening) closeList();
        return;
    }
    std::optional<Trigger> found;
    if (selection_.length == 0) found = trigger(selection_.location, contents_.characters());
    if (!found) {
        closedTrigger_.reset();
        closeList();
        return;
    }
    // The list was dismissed at this opening and stays closed while the caret is still in the same
    // query. It may open again once the query is left or another one begins.
    if (closedTrigger_ == found->location) return;
    closedTrigger_.reset();
    auto items = FieldPicker::matching(found->query, ownKeys());
    if (items.empty()) {
        closeList();
        return;
    }
    // Only typing opens a list. Moving the caret into an old "@na" updates a list that is already
    // showing but does not bring one up.
    if (!opening && !typing_list_) return;
    FieldTyping next{FieldTyping::Mode::names, found->location, found->query, std::move(items), {}, 0, false};
    // If the writer had moved the highlight, it follows its item by id to the item's new row;
    // otherwise the first row is highlighted again.
    if (typing_list_ && typing_list_->at == next.at && typing_list_->moved &&
        typing_list_->index < static_cast<int64_t>(typing_list_->items.size())) {
        auto id = typing_list_->items[static_cast<std::size_t>(typing_list_->index)].id();
        auto same = std::find_if(next.items.begin(), next.items.end(), [&](const PickItem& i) { return i.id() == id; });
        if (same != next.items.end()) {
            next.index = same - next.items.begin();
            next.moved = true;
        }
    }
    show(std::move(next));
}

void BlankEditorCoordinator::show(FieldTyping typing) { typing_list_ = std::move(typing); }

void BlankEditorCoordinator::closeList() { typing_list_.reset(); }

void BlankEditorCoordinator::choose(int64_t index) {
    if (!typing_list_) return;
    // A copy, because closeList() discards the list before its entries are used.
    auto t = *typing_list_;
    if (t.mode == FieldTyping::Mode::names) {
        if (index < 0 || index >= static_cast<int64_t>(t.items.size())) return;
        auto caret = selection_.location;
        closeList();
        // Spans from the opening sign to the caret, so the typed "@na" gives way to the badge. The
        // maximum keeps the range from running backwards.
        Range range{t.at, std::max(t.at, caret)};
        const auto& item = t.items[static_cast<std::size_t>(index)];
        if (auto field = item.asField()) insert(Snippet::Field(field->name), range);
        else insert(*item.asBlank(), range);
        return;
    }
    if (index < 0 || index >= static_cast<int64_t>(t.options.size())) return;
    auto cell = valueAt(t.at);
    if (!cell) return;
    closeList();
    auto before = contents_;
    auto selectionBefore = selection_;
    auto field = cell->field;
    const auto& option = t.options[static_cast<std::size_t>(index)];
    // An option that is already set, in whatever case, is not added a second time.
    if (std::none_of(field.options.begin(), field.options.end(), [&](const std::string& o) { return sameWord(o, option); }))
        field.options.push_back(option);
    setField(t.at, field);
    record("Change Field", std::move(before), selectionBefore);
    // The field counts as fresh again, so another "|" can add a further option.
    fresh_ = t.at;
}

bool BlankEditorCoordinator::typed(std::u16string_view text) {
    // A result of true means the characters were used up here and must not also go into the text.
    if (entering_) {
        appendEntering(text);
        return true;
    }
    if (text != u"|" && text != u":") return false;
    if (!directlyAfter(fresh_)) return false;
    auto cell = valueAt(*fresh_);
    if (!cell) return false;
    auto at = *fresh_;
    if (text == u"|") {
        auto entries = FieldPicker::options(cell->field, fieldContext());
        // With nothing to offer, the "|" is left to be typed as a character.
        if (entries.empty()) return false;
        FieldTyping list{FieldTyping::Mode::options, at, {}, {}, {}, 0, false};
        for (const auto& entry : entries) list.options.push_back(entry.option);
        show(std::move(list));
        return true;
    }
    auto known = TemplateFields::list().field(cell->field.name);
    // A fallback can only begin on a listed field that may turn out empty and has neither choices
    // nor a fallback yet; otherwise the ":" is typed as usual.
    if (!known || known->empty == TemplateField::Empty::never || cell->field.choices || cell->field.fallback) return false;
    closeList();
    // Kept before the field changes: was lets a cancelled entry go back, and the contents become
    // the "before" of a single undo step for the whole fallback.
    entering_ = Entering{at, cell->field, contents_, selection_};
    auto field = cell->field;
    field.fallback = std::string();
    field.choices.reset();
    setField(at, field);
    std::get<ValueCell>(*contents_.badge(at)).entering = true;
    hint_ = true;
    return true;
}

void BlankEditorCoordinator::appendEntering(std::u16string_view text) {
    auto cell = valueAt(entering_->at);
    if (!cell) return;
    std::u16string words(text);
    // The fallback stays on one line: "a", a line break and "b" become "a b".
    std::replace(words.begin(), words.end(), u'\n', u' ');
    std::replace(words.begin(), words.end(), u'\r', u' ');
    auto field = cell->field;
    field.fallback = field.fallback.value_or(std::string()) + utf8(words);
    field.choices.reset();
    setField(entering_->at, field);
    hint_ = false;
}

void BlankEditorCoordinator::backspaceEntering() {
    auto cell = valueAt(entering_->at);
    if (!cell) return;
    auto field = cell->field;
    // Backspace with nothing left to delete gives up the entry and puts the field back as it was.
    if (!field.fallback || field.fallback->empty()) {
        finishEntering(false);
        return;
    }
    // One character as the writer sees it: an accented letter or an emoji with its modifiers.
    auto characters = templatetext::characters(*field.fallback);
    field.fallback = templatetext::joined(characters, 0, characters.size() - 1);
    setField(entering_->at, field);
    hint_ = field.fallback->empty();
}

void BlankEditorCoordinator::finishEntering(bool keep) {
    if (!entering_) return;
    auto e = std::move(*entering_);
    // Cleared before setField() publishes, so a call that comes back through the callback cannot
    // finish the same entry again.
    entering_.reset();
    fresh_.reset();
    hint_ = false;
    auto cell = valueAt(e.at);
    if (!cell) return;
    // An empty fallback counts as none, even when the words are to be kept, and the former field
    // returns.
    auto final = keep && cell->field.fallback && !cell->field.fallback->empty() ? cell->field : e.was;
    setField(e.at, final);
    std::get<ValueCell>(*contents_.badge(e.at)).entering = false;
    // Goes from the state before the ":" to the finished words in one step. An entry that came to
    // nothing leaves no step.
    if (!(final == e.was)) record("Change Field", std::move(e.before), e.selectionBefore);
}

void BlankEditorCoordinator::endEditing() {
    finishEntering(true);
    closeList();
    fresh_.reset();
}

void BlankEditorCoordinator::setField(int64_t index, const Snippet::Field& field) {
    auto badge = contents_.badge(index);
    auto cell = badge ? std::get_if<ValueCell>(badge) : nullptr;
    if (!cell) return;
    // Updates the field, its written form and its flag together, then publishes. No undo step is
    // made, so callers keep their own copies and record one.
    cell->field = field;
    cell->written = field.source();
    auto problems = Snippet::fieldProblems(cell->written);
    cell->flagged = std::any_of(problems.begin(), problems.end(), [](const Snippet::FieldProblem& p) {
        // An unknown name alone does not flag the badge; other kinds of problem do.
        return p.kind != Snippet::FieldProblem::Kind::unknownName;
    });
    publish();
}

bool BlankEditorCoordinator::fixUnknown(int64_t index, UnknownFix fix, const std::string& name) {
    auto badge = contents_.badge(index);
    auto cell = badge ? std::get_if<UnknownCell>(badge) : nullptr;
    if (!cell) return false;
    form_ = Form::none;
    editingAt_.reset();
    BadgedText replacement;
    switch (fix) {
    case UnknownFix::makeBlank: {
        // Turns the name into readable words for the blank: first_name.short becomes "first name
        // short".
        auto words = cell->field.name;
        std::replace(words.begin(), words.end(), '_', ' ');
        std::replace(words.begin(), words.end(), '.', ' ');
        replacement = badgeOf(Snippet::Token::blank(moxel::nextNumber(BlankEditor::source(contents_)), words));
        break;
    }
    // The backslash keeps the source as plain text. The characters go in without a pass through
    // chipStops(), so they are not turned into a badge here.
    case UnknownFix::keepText: replacement = BadgedText::plain(std::string_view("\\" + cell->written)); break;
    case UnknownFix::use: {
        auto field = FieldOptions::changing(cell->field, name);
        // A name that is not listed is declined before the text is touched, though the form is
        // already closed by then.
        if (!TemplateFields::list().field(field.name)) return false;
        replacement = BadgedText::of(ValueCell{field, field.source(), false, false});
        break;
    }
    }
    auto before = contents_;
    auto selectionBefore = selection_;
    replaceText({index, index + 1}, replacement);
    selection_ = {index + replacement.length(), 0};
    typing_ = false;
    record("Change Field", std::move(before), selectionBefore);
    publish();
    return true;
}

std::optional<BlankEditorCoordinator::Range> BlankEditorCoordinator::chipRange(int64_t index) const {
    if (!contents_.badge(index)) return std::nullopt;
    const auto& chars = contents_.characters();
    auto at = [&](int64_t i) { return chars[static_cast<std::size_t>(i)]; };
    auto space = [&](int64_t i) { return at(i) == u' ' && !contents_.badge(i); };
    auto length = contents_.length();
    Range range{index, index + 1};
    // Picks one neighbouring space to go with the badge, so that its removal leaves no doubled or
    // stray space. At the very end of the text it is the space before the badge.
    if (index + 1 == length) {
        if (index > 0 && space(index - 1)) range.from -= 1;
    } else if (index == 0 || at(index - 1) == u'\n') {
        // At the start of a line the space after the badge goes, or the line would begin with it.
        if (space(index + 1)) range.to += 1;
    } else if (space(index - 1)) {
        // Within a line the space before goes only if a space, a line break or closing punctuation
        // follows. In "Dear", space, badge, comma, the badge is at 5 and the range is 4 to 6,
        // which leaves "Dear,".
        auto next = at(index + 1);
        if (space(index + 1) || next == u'\n' || std::u16string_view(u".,;:!?)").find(next) != std::u16string_view::npos)
            range.from -= 1;
    }
    return range;
}

std::optional<BlankEditorCoordinator::Range> BlankEditorCoordinator::removeChip(int64_t index) {
    // Unlike remove(), this takes a badge of whichever kind and judges the spaces by the text
    // around it. The range returned is in offsets from before the removal.
    auto range = chipRange(index);
    if (!range) return std::nullopt;
    form_ = Form::none;
    editingAt_.reset();
    auto before = contents_;
    auto selectionBefore = selection_;
    replaceText(*range, {});
    selection_ = {range->from, 0};
    typing_ = false;
    record("Delete", std::move(before), selectionBefore);
    publish();
    return range;
}

// ---- Dragging badges

std::optional<std::string> BlankEditorCoordinator::dragOut(int64_t index) {
    auto badge = contents_.badge(index);
    if (!badge) return std::nullopt;
    // Copied before closeForm(), which can change the contents and leave the pointer stale.
    auto written = writtenOf(*badge);
    closeForm();
    closeList();
    // Only the offset is noted; the badge stays in the text until drop() moves it, so an abandoned
    // drag changes nothing.
    moving_ = index;
    return written;
}

bool BlankEditorCoordinator::oneChip(const std::string& text) {
    auto found = BlankEditor::chips(text);
    // The source must fill the whole text, with nothing before or after it. Lengths are compared
    // in UTF-16 units, as the ranges are.
    return found.size() == 1 && found.front().range.lower == 0 &&
           found.front().range.upper == static_cast<int64_t>(utf16(text).size());
}

bool BlankEditorCoordinator::drop(const std::string& text, int64_t at, bool moving) {
    auto found = BlankEditor::chips(text);
    if (found.empty()) return false;
    closeForm();
    closeList();
    auto moved = moving ? std::exchange(moving_, std::nullopt) : std::nullopt;
    moving_.reset();
    // If no badge stands at the noted offset any more, there is nothing to take away and the drop
    // becomes a plain insertion.
    if (moved && !contents_.badge(*moved)) moved.reset();
    auto target = std::clamp<int64_t>(at, 0, contents_.length());
    // Both sides of the badge are where it already stands, so no step is recorded.
    if (moved && (target == *moved || target == *moved + 1)) return false;
    auto before = contents_;
    auto selectionBefore = selection_;
    if (moved) {
        auto range = *chipRange(*moved);
        replaceText(range, {});
        // The removal shifts what follows: with 4 to 6 taken out, a target of 12 becomes 10. A
        // target inside the removed range goes to its start.
        if (target >= range.to) target -= range.to - range.from;
        else if (target > range.from) target = range.from;
    }
    // Only the first badge found in the dropped text is used.
    auto badge = BadgedText::of(std::move(found.front().badge));
    bool value = std::holds_alternative<ValueCell>(*badge.badge(0));
    auto index = put(badge, {target, target}, BlankEditor::spaces(target, target, contents_.characters()));
    // Taking the badge out and putting it back in make one step, so one undo returns it to its old
    // place.
    record(moving ? "Move" : "Insert", std::move(before), selectionBefore);
    if (index && !moving && value) fresh_ = index;
    afterTextChange();
    return index.has_value();
}

bool BlankEditorCoordinator::handle(Command command) {
    if (entering_) {
        switch (command) {
        case Command::insertNewline:
        case Command::insertTab: finishEntering(true); return true;
        case Command::cancel: finishEntering(false); return true;
        case Command::deleteBackward: backspaceEntering(); return true;
        // Another command keeps the words entered so far and is then left to the editor, which is
        // what the false result says.
        default: finishEntering(true); return false;
        }
    }
    if (!typing_list_) return false;
    auto& t = *typing_list_;
    auto n = static_cast<int64_t>(t.mode == FieldTyping::Mode::names ? t.items.size() : t.options.size());
    switch (command) {
    case Command::moveDown:
    case Command::moveUp:
        // The highlight wraps round: among 3 rows, up from row 0 gives 2 and down from row 2 gives
        // 0.
        if (n > 0) t.index = command == Command::moveDown ? (t.index + 1) % n : (t.index + n - 1) % n;
        t.moved = true;
        return true;
    case Command::insertTab:
    case Command::insertNewline:
        // After a bare "@" with no row picked by hand, Enter and Tab keep their ordinary meaning
        // instead of inserting the first field.
        if (t.mode == FieldTyping::Mode::names && t.query.empty() && !t.moved) {
            closeList();
            return false;
        }
        choose(t.index);
        return true;
    case Command::cancel:
        // Remembered so that the next letter typed in the same query does not open the list again.
        if (t.mode == FieldTyping::Mode::names) closedTrigger_ = t.at;
        closeList();
        return true;
    default: return false;
    }
}

void BlankEditorCoordinator::selectionMoved() {
    // Leaving the badge by moving the caret keeps the fallback, just as Enter does; only an
    // explicit cancel discards it.
    if (entering_ && !directlyAfter(entering_->at)) finishEntering(true);
    if (fresh_ && !directlyAfter(fresh_)) fresh_.reset();
    if (typing_list_ && typing_list_->mode == FieldTyping::Mode::options && !directlyAfter(typing_list_->at)) closeList();
    // May update or close a list that is showing, but passes false so that moving the caret does
    // not open one.
    if (typing_list_) followTyping(false);
}

}  // namespace moxel
