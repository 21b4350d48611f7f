#pragma once
// What the template editor can insert and how it words it: the blank sorts (`BlankKind`), one
// pickable item (`PickItem`), what a named field would type now (`FieldNow`, from a
// `FieldContext`), and stateless functions that list, rank and predict items and word a field
// for chips, hints and tips. Pure computation over the field schema; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Templates/Snippet.h"
#include "Templates/TemplateFields.h"

namespace moxel {

enum class BlankKind { blank, choice, date, number, paragraph, optional, words, caret };

std::string rawValue(BlankKind kind);
std::optional<BlankKind> blankKindNamed(std::string_view raw);
// "Blank", "Choice", …, "Where the cursor ends".
std::string title(BlankKind kind);
// The symbol name, none for a plain blank and optional words.
std::optional<std::string> symbol(BlankKind kind);
// Every kind in declaration order.
const std::vector<BlankKind>& allBlankKinds();

struct PickItem {
    std::variant<BlankKind, TemplateField> what;

    static PickItem blank(BlankKind kind) { return PickItem{kind}; }
    static PickItem field(TemplateField field) { return PickItem{std::move(field)}; }
    bool isField() const { return std::holds_alternative<TemplateField>(what); }
    const TemplateField* asField() const { return std::get_if<TemplateField>(&what); }
    const BlankKind* asBlank() const { return std::get_if<BlankKind>(&what); }
    // "me.first" for a field, "blank.date" for a blank sort.
    std::string id() const;
    // The field's label or the kind's title.
    std::string title() const;
    bool operator==(const PickItem&) const = default;
};

struct FieldNow {
    enum class Kind { types, notSet, later };
    Kind kind = Kind::later;
    std::string text;       // types, later
    bool settable = false;  // notSet: the user's own details can be set, the company's cannot

    static FieldNow types(std::string text) { return {Kind::types, std::move(text), false}; }
    static FieldNow notSet(bool settable) { return {Kind::notSet, {}, settable}; }
    static FieldNow later(std::string text) { return {Kind::later, std::move(text), false}; }
    bool operator==(const FieldNow&) const = default;
};

struct FieldContext {
    // The user's and the company's details, and "clipboard" while a page shows copied text.
    SnippetValues values;
    SnippetMoment moment;
    std::optional<std::string> company;
    // Moxel's guesses of values are offered: a field of the people written to previews as
    // Moxel's guess; without them it previews as any other field that has no value.
    bool guesses = true;

    // Copied text under "clipboard": left out when nothing (or only empty text) is copied, and
    // when the clipboard is marked concealed, so a password never shows in a preview.
    void setClipboard(const std::optional<std::string>& text, bool concealed);
};

namespace FieldPicker {

struct Group {
    TemplateFields::Group group;
    std::vector<TemplateField> fields;
};

struct Chip {
    std::string words;
    std::optional<std::string> aside;
    bool operator==(const Chip&) const = default;
};

struct Option {
    std::string option;
    std::string label;
    FieldNow now;
    bool operator==(const Option&) const = default;
};

// The schema's groups in order with their fields; "me" ends with one field per own detail key.
std::vector<Group> groups(const std::vector<std::string>& own);
// The blank sorts, then every field group after group: the list order.
std::vector<PickItem> all(const std::vector<std::string>& own);
// 0 for a title starting with the query, 1 for a later word starting it, 2 for a field name
// starting it; nothing when it does not match. Words split at spaces and hyphens.
std::optional<int> rank(const PickItem& item, std::string_view query);
// The items that match, best first, equal ranks in list order.
std::vector<PickItem> matching(std::string_view query, const std::vector<std::string>& own);
// The rest of the item's title after what was typed; nothing when it does not start it.
std::optional<std::string> guess(const PickItem& item, std::string_view typed);

Chip chip(const Snippet::Field& field);
// A chip-sized one-line text: its lines joined with single spaces, cut to 23 characters and
// "…" when longer than 24.
std::string shortened(std::string_view text);
// Trimmed non-empty lines joined with ", ", cut to limit − 1 characters and "…" when longer.
std::string oneLine(std::string_view text, std::size_t limit);

FieldNow now(const Snippet::Field& field, const FieldContext& context);
std::vector<Option> options(const Snippet::Field& field, const FieldContext& context);
std::string fallbackHint(const std::string& name);
std::string source(const std::string& name);
// Two lines: what the field does now, then where its value comes from.
std::string tip(const Snippet::Field& field, const FieldContext& context);

}  // namespace FieldPicker
}  // namespace moxel
