#pragma once
// The template editor's logic, without a view: it owns the badged text and the selection,
// takes every edit through one gateway (keys, paste, drop, input-method commits), turns template
// syntax typed or pasted into badges, inserts blanks, choices, optional parts, the caret mark
// and fields as badges, keeps the problem flags of optional-part marks, opens and closes the
// forms of badges and records every change as one named undo step. It publishes the template
// text after each change. Main thread only; a view draws `contents()` and forwards edits.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TemplateEditing/BadgedText.h"
#include "Templates/FieldPicker.h"
#include "Templates/Template.h"

namespace moxel {

class BlankEditorCoordinator {
public:
    // The inline list of blanks and fields open at the caret: the names matching what was typed
    // after "${" or "@", or the ways to write the field badge just inserted.
    struct FieldTyping {
        enum class Mode { names, options };
        Mode mode = Mode::names;
        int64_t at = 0;     // the trigger's "$" or "@", or the field badge
        std::string query;  // names: what was typed after the trigger up to the caret
        std::vector<PickItem> items;
        std::vector<std::string> options;
        int64_t index = 0;
        bool moved = false;  // the highlight was moved with an arrow key at this trigger
        bool operator==(const FieldTyping&) const = default;
    };
    struct Selection {
        int64_t location = 0;
        int64_t length = 0;
        bool operator==(const Selection&) const = default;
    };
    struct Range {
        int64_t from = 0;
        int64_t to = 0;
    };
    // Told the template text after each change that altered it.
    using Publish = std::function<void(const std::string&)>;
    // Told the number and the described sort of a date, number, paragraph or optional blank.
    using MadeBlank = std::function<void(int64_t, Template::Blank::Kind)>;

    explicit BlankEditorCoordinator(const std::string& text = {}, Publish publish = {}, MadeBlank madeBlank = {});

    const BadgedText& contents() const { return contents_; }
    const std::string& text() const { return text_; }
    Selection selection() const { return selection_; }
    void select(Selection selection);

    // The bound text changed from outside (another template loaded): rebadged unless it is the
    // text this editor published. Clears the undo steps.
    void setText(const std::string& text);

    // ---- The gateway
    // Replaces the selection by typed characters; consecutive typing is one undo step. Template
    // syntax the edit completes becomes badges, as a step of its own.
    void type(std::u16string_view characters);
    // Replaces [from, to) by characters a text view or an input method put there; the same
    // step rules as typing.
    void edit(int64_t from, int64_t to, std::u16string_view characters);
    // Deletes the selection, or the character before the caret when it is empty.
    void deleteBackward();
    // Replaces the selection by pasted template text, its syntax turned into badges: one step.
    void paste(const std::string& templateText);
    // The selection written as template text (what copy puts on the clipboard).
    std::string copied() const;
    // Rewrites the whole text (the fix that adds spaces by glued blanks): one step named `name`.
    void rewrite(const std::string& templateText, std::string name);
    // Moves the badge at `from` to offset `to` of the text as it is now, as a drag of it would
    // (`dragOut`, then `drop`): one step named "Move".
    bool move(int64_t from, int64_t to);

    // ---- Inserting; each is one undo step
    // A new blank sort at the range (the selection when absent). For every sort but the caret
    // mark and words its form opens; the answer is the badge's index.
    std::optional<int64_t> insert(BlankKind kind, std::optional<Range> replacing = std::nullopt);
    std::optional<int64_t> insert(const Snippet::Field& field, std::optional<Range> replacing = std::nullopt);
    // An empty optional part after the last choice with words (yes / no after a new number when
    // there is none); its words form opens.
    std::optional<int64_t> insertWords(std::optional<Range> replacing = std::nullopt);

    // ---- Forms: changes apply at once; the undo step is registered when the form closes
    enum class Form { none, blank, mark, field, words, unknown };
    Form openForm() const { return form_; }
    // Opens the form that fits the badge at an index; false for the caret mark or plain text.
    bool open(int64_t index);
    // Opens the form of the one badge selected (Return on a selected badge).
    bool openSelected();
    // Gives every place of a number a new token (the blank form's change).
    void retoken(int64_t id, const Snippet::Token& token);
    // Gives a mark badge a new token (the mark form's change).
    void remark(int64_t index, const Snippet::Token& token);
    // Gives a value badge a new field (the field form's change).
    void refield(int64_t index, const Snippet::Field& field);
    // Rebuilds the optional part inserted last to follow another choice (its words form).
    void refollow(int64_t id, const std::vector<std::string>& options);
    // Closes the open form: "Change Blank", "Change Words for a Choice" or "Change Field" when
    // it changed something; a new choice left without words goes again.
    void closeForm();
    // Removes a blank or choice badge (a fresh one with the spaces put around it).
    void remove(int64_t index);
    // Removes the arm of a mark, or the whole optional part at its end mark or only arm.
    void removePart(int64_t index);

    // The blank and choice badges of a number, in text order.
    std::vector<int64_t> places(int64_t id) const;
    // The marks of the optional part a mark belongs to, in text order.
    std::vector<int64_t> marks(int64_t index) const;
    // The choice problems that cover the mark at an index, as sentences.
    std::vector<std::string> markProblems(int64_t index) const;
    // The number of the blank or choice whose form is open.
    std::optional<int64_t> editingID() const;
    // The index of the badge whose form is open (the first mark of new words for a choice).
    std::optional<int64_t> formAt() const;
    // The choices with words in the text, in the order a parse lists them.
    std::vector<std::pair<int64_t, std::vector<std::string>>> choicesWithWords() const;
    // One above the highest number the text's tokens use.
    int64_t nextNumber() const;

    // ---- Typing a field
    struct Trigger {
        int64_t location = 0;
        std::string query;
        bool operator==(const Trigger&) const = default;
    };
    // The "${" or "@" being typed in front of the caret and what follows it; nothing when the
    // caret is not in such a token.
    static std::optional<Trigger> trigger(int64_t caret, std::u16string_view text);
    // A query the list follows: no leading space, no two spaces, no "$" or "@", under 33 characters.
    static bool validQuery(std::u16string_view query);
    // The key commands the list and the fallback words take.
    enum class Command { moveUp, moveDown, insertTab, insertNewline, cancel, deleteBackward, other };

    // What the list shows and the field's values now; the own details' keys.
    void setFieldSources(std::function<FieldContext()> context, std::function<std::vector<std::string>()> own);
    FieldContext fieldContext() const { return context_ ? context_() : FieldContext{}; }
    const std::optional<FieldTyping>& typing() const { return typing_list_; }
    // The field badge just inserted, while the caret stays right after it.
    std::optional<int64_t> fresh() const { return fresh_; }
    // The badge whose fallback words are being typed.
    std::optional<int64_t> entering() const { return entering_ ? std::optional<int64_t>(entering_->at) : std::nullopt; }
    // The grey text after the caret: the rest of the highlighted title, or the fallback hint.
    std::optional<std::string> guess() const;
    // Opens, refilters or closes the list after a text change (opening) or a caret move.
    void followTyping(bool opening);
    void closeList();
    // Takes row `index` of the open list: a badge in place of the typed token, or an option.
    void choose(int64_t index);
    // Text about to be typed: "|" and ":" after a fresh field, anything while fallback words
    // are entered. True when it was taken and must not be inserted.
    bool typed(std::u16string_view text);
    // A key command; true when the list or the fallback words took it.
    bool handle(Command command);
    void finishEntering(bool keep);
    // The text lost the keyboard focus: fallback words being typed are kept, the list closes and
    // no badge is fresh any more.
    void endEditing();
    // The ways out of the form of a name the schema does not know.
    enum class UnknownFix { makeBlank, keepText, use };
    // Replaces the unknown badge at `index` by a new numbered blank, by its text escaped so it
    // is typed as written, or by the known field `name`: one step.
    bool fixUnknown(int64_t index, UnknownFix fix, const std::string& name = {});
    // Removes the badge at `index` with one neighbouring space, so no double space or space
    // before punctuation is left: one step; the removed range, or nothing.
    std::optional<Range> removeChip(int64_t index);
    // Gives a value badge a new field, flagged when it has a problem besides its name.
    void setField(int64_t index, const Snippet::Field& field);

    // ---- Dragging badges
    // A drag of the badge at `index` begins: the form and the list close and the badge is the
    // one moving until the next drop. Its template text, or nothing when no badge is there.
    std::optional<std::string> dragOut(int64_t index);
    std::optional<int64_t> moving() const { return moving_; }
    // The template text of one chip dropped at offset `at`: the chip as a badge with the spaces
    // it wants around it, one step named "Insert", or, when `moving`, the badge dragged out of
    // this text taken away with one neighbouring space first, one step named "Move". A dropped
    // field is fresh. False when the text holds no chip, or a badge is dropped on its own place.
    bool drop(const std::string& text, int64_t at, bool moving);
    // Whether a dropped text is one chip and nothing else (else it is dropped as text).
    static bool oneChip(const std::string& text);

    // ---- Undo
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    std::string undoName() const;
    std::string redoName() const;
    void undo();
    void redo();

private:
    struct Step {
        std::string name;
        BadgedText before, after;
        Selection selectionBefore, selectionAfter;
    };
    struct Editing {
        int64_t id = 0;
        Snippet::Token was;
        bool fresh = false;
        BlankEditor::Spaces spaced;
    };

    Range selected() const { return {selection_.location, selection_.location + selection_.length}; }
    void replaceText(Range range, const BadgedText& with);
    // Turns syntax in the plain text touching [from, to) into badges; true when any was.
    bool chipStops(Range edited);
    std::optional<int64_t> put(const BadgedText& badges, Range range, BlankEditor::Spaces spaces);
    void publish();
    void flagMarks();
    void record(std::string name, BadgedText before, Selection selectionBefore, bool coalesce = false);
    void restore(const BadgedText& text, Selection selection);

    BadgedText contents_;
    std::string text_;
    Selection selection_;
    Publish publish_;
    MadeBlank madeBlank_;

    std::vector<Step> undo_, redo_;
    bool typing_ = false;  // the last step is typing that the next key may join

    Form form_ = Form::none;
    BadgedText formOpened_;  // the text when the form opened
    Selection formSelection_;
    std::optional<Editing> editing_;
    std::optional<int64_t> editingAt_;  // mark or value badge whose form is open
    std::optional<std::pair<int64_t, int64_t>> freshWords_;  // at, count

    struct Entering {
        int64_t at = 0;
        Snippet::Field was;
        BadgedText before;
        Selection selectionBefore;
    };
    void selectionMoved();
    void forgetTyping();
    void afterTextChange();
    void show(FieldTyping typing);
    void appendEntering(std::u16string_view text);
    void backspaceEntering();
    const ValueCell* valueAt(int64_t index) const;
    bool directlyAfter(std::optional<int64_t> badge) const;
    std::vector<std::string> ownKeys() const { return own_ ? own_() : std::vector<std::string>{}; }

    std::function<FieldContext()> context_;
    std::function<std::vector<std::string>()> own_;
    std::optional<FieldTyping> typing_list_;
    std::optional<int64_t> closedTrigger_;
    std::optional<int64_t> fresh_;
    std::optional<Entering> entering_;
    bool hint_ = false;  // the fallback hint shows
    std::optional<int64_t> moving_;  // the badge dragged out, until the next drop
    // What removing the badge at an index takes with it: the badge and one neighbouring space.
    std::optional<Range> chipRange(int64_t index) const;
};

}  // namespace moxel
