/*
 * Supplies what a picker of blanks and fields lists, and the words that describe a field once it
 * is in a template. The blank kinds come from a fixed table and the fields from the schema in
 * TemplateFields::list(); both become PickItems, which are ranked against the typed query and can
 * complete it. For a field in a template, now() works out what it would type from the values and
 * moment in the FieldContext, and the option previews and the tip are built on that answer. Titles
 * and queries are folded before they are compared, so case, accents and the style of apostrophe
 * don't matter.
 */
#include "Templates/FieldPicker.h"

#include <algorithm>

#include "Text/TemplateText.h"

namespace moxel {

namespace {

struct KindRow {
    BlankKind kind;
    const char* raw;
    const char* title;
    const char* symbol;  // empty: none
};

// The rows must stand in the order of the BlankKind values, because row() uses the value as an
// index. The same order is the one in which the picker lists the kinds.
constexpr KindRow kindRows[] = {
    {BlankKind::blank, "blank", "Blank", ""},
    {BlankKind::choice, "choice", "Choice", "list.bullet"},
    {BlankKind::date, "date", "Date", "calendar"},
    {BlankKind::number, "number", "Number", "number"},
    {BlankKind::paragraph, "paragraph", "Paragraph", "text.alignleft"},
    {BlankKind::optional, "optional", "Optional words", ""},
    {BlankKind::words, "words", "Words for a choice", "arrow.triangle.branch"},
    {BlankKind::caret, "caret", "Where the cursor ends", "text.cursor"},
};

const KindRow& row(BlankKind kind) { return kindRows[static_cast<int>(kind)]; }

// The search goes on after the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty, or the loop would never end.
std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Case and diacritics folded, the typographic apostrophe read as the ASCII one.
std::string folded(std::string_view text) { return replacedAll(templatetext::folded(text), "\u2019", "'"); }

// substr stops at the end of the text, so a text shorter than start simply compares as different.
bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Words at every space and hyphen, empty pieces dropped.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '-') {
            if (!word.empty()) out.push_back(std::move(word));
            // A moved-from string has no guaranteed content, so it is cleared before the next word
            // is gathered.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// The limit counts characters, not bytes, and includes the ellipsis: with a limit of 24, a text of
// 30 characters becomes its first 23 and "…".
std::string cut(std::string_view text, std::size_t limit) {
    auto characters = templatetext::characters(text);
    if (characters.size() <= limit) return std::string(text);
    return templatetext::joined(characters, 0, limit == 0 ? 0 : limit - 1) + "\u2026";
}

}  // namespace

std::string rawValue(BlankKind kind) { return row(kind).raw; }

// The way back from rawValue(). The spelling must match exactly, case included.
std::optional<BlankKind> blankKindNamed(std::string_view raw) {
    for (const auto& r : kindRows)
        if (raw == r.raw) return r.kind;
    return std::nullopt;
}

std::string title(BlankKind kind) { return row(kind).title; }

// The table marks a missing symbol with an empty string, which becomes an empty optional here.
std::optional<std::string> symbol(BlankKind kind) {
    std::string s = row(kind).symbol;
    if (s.empty()) return std::nullopt;
    return s;
}

// Built from the table on the first call and kept, so the returned reference stays valid.
const std::vector<BlankKind>& allBlankKinds() {
    static const std::vector<BlankKind> kinds = [] {
        std::vector<BlankKind> out;
        for (const auto& r : kindRows) out.push_back(r.kind);
        return out;
    }();
    return kinds;
}

// A field is known by its name and a blank by its kind with a prefix, for example "blank.date". An
// item that is not a field is taken to be a blank.
std::string PickItem::id() const {
    if (auto field = asField()) return field->name;
    return "blank." + rawValue(*asBlank());
}

std::string PickItem::title() const {
    if (auto field = asField()) return field->label;
    return moxel::title(*asBlank());
}

// Empty or concealed content removes the entry, which also clears what an earlier copy left there.
// now() then has no clipboard value to show.
void FieldContext::setClipboard(const std::optional<std::string>& text, bool concealed) {
    if (!text || text->empty() || concealed) values.erase("clipboard");
    else values["clipboard"] = *text;
}

// Groups and their fields keep the order of the schema, and a group without fields is still
// returned.
std::vector<FieldPicker::Group> FieldPicker::groups(const std::vector<std::string>& own) {
    const auto& schema = TemplateFields::list();
    std::vector<Group> out;
    for (const auto& group : schema.groups) {
        Group g{group, {}};
        for (const auto& field : schema.fields)
            if (field.group == group.group) g.fields.push_back(field);
        // The writer's own details are added after the built-in ones of this group. A key the
        // schema can't resolve under "me." is left out.
        if (group.group == "me")
            for (const auto& key : own)
                if (auto field = schema.field("me." + key)) g.fields.push_back(*field);
        out.push_back(std::move(g));
    }
    return out;
}

// Blanks come first, then the fields group by group. matching() uses this order to settle equal
// ranks.
std::vector<PickItem> FieldPicker::all(const std::vector<std::string>& own) {
    std::vector<PickItem> out;
    for (auto kind : allBlankKinds()) out.push_back(PickItem::blank(kind));
    for (auto& group : groups(own))
        for (auto& field : group.fields) out.push_back(PickItem::field(std::move(field)));
    return out;
}

// Lower is better: 0 for a title that starts with the query, 1 for a match from a later word, 2
// for the start of the field's name, and empty for no match. An empty query gives every item 0, so
// the whole list is shown.
std::optional<int> FieldPicker::rank(const PickItem& item, std::string_view query) {
    auto q = folded(query);
    if (q.empty()) return 0;
    auto title = folded(item.title());
    if (startsWith(title, q)) return 0;
    auto pieces = words(title);
    // The title is tried from each word to its end, so a query may span words: "cursor e" finds
    // "Where the cursor ends" through the rest "cursor ends". Starting at the first word matters
    // too, because hyphens have become spaces by now.
    for (std::size_t from = 0; from < pieces.size(); ++from) {
        std::string rest;
        for (std::size_t i = from; i < pieces.size(); ++i) {
            if (i > from) rest += ' ';
            rest += pieces[i];
        }
        if (startsWith(rest, q)) return 1;
    }
    // Only the query is folded here; the name is compared as the schema writes it.
    if (auto field = item.asField(); field && startsWith(field->name, q)) return 2;
    return std::nullopt;
}

std::vector<PickItem> FieldPicker::matching(std::string_view query, const std::vector<std::string>& own) {
    struct Ranked {
        int rank;
        std::size_t position;
        PickItem item;
    };
    std::vector<Ranked> ranked;
    auto items = all(own);
    // The position is kept beside the rank, as the item itself is moved out of the list.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (auto r = rank(items[i], query)) ranked.push_back({*r, i, std::move(items[i])});
    // No two items share a position, so the order is fully determined and a plain sort is enough.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.position < b.position;
    });
    std::vector<PickItem> out;
    for (auto& r : ranked) out.push_back(std::move(r.item));
    return out;
}

// Completes from the start of the title only, so an item found by a later word or by its name gets
// no guess. Typing "da" on "Date" gives "te".
std::optional<std::string> FieldPicker::guess(const PickItem& item, std::string_view typed) {
    if (typed.empty()) return std::nullopt;
    auto title = item.title();
    if (!startsWith(folded(title), folded(typed))) return std::nullopt;
    auto characters = templatetext::characters(title);
    auto count = templatetext::count(typed);
    // Once the title is typed in full, nothing is left to add.
    if (count >= characters.size()) return std::nullopt;
    return templatetext::joined(characters, count, characters.size());
}

// Line breaks become spaces, and the result is at most 24 characters, ellipsis included.
std::string FieldPicker::shortened(std::string_view text) {
    std::string joined;
    for (const auto& line : templatetext::lines(text)) {
        if (!joined.empty()) joined += ' ';
        joined += line;
    }
    return cut(joined, 24);
}

// Blank lines are dropped and the rest are trimmed and joined with commas, so "1 High Street", an
// empty line and "Leeds" become "1 High Street, Leeds". The limit is applied after joining.
std::string FieldPicker::oneLine(std::string_view text, std::size_t limit) {
    std::string joined;
    for (const auto& line : templatetext::lines(text)) {
        auto trimmed = templatetext::trimHorizontal(line);
        if (trimmed.empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined += trimmed;
    }
    return cut(joined, limit);
}

// The words come from the field's day if it has one, then from the schema's label, and for an
// unknown field from its name as written.
FieldPicker::Chip FieldPicker::chip(const Snippet::Field& field) {
    Chip chip;
    if (auto day = field.day()) {
        auto characters = templatetext::characters(*day);
        // Only the first character is put in upper case, so "friday" shows as "Friday". An empty
        // day has no first character to take and is used as it is.
        chip.words = characters.empty() ? *day
                                        : templatetext::uppercased(characters[0], "") +
                                              templatetext::joined(characters, 1, characters.size());
    } else if (auto known = TemplateFields::list().field(field.name)) {
        chip.words = known->label;
    } else {
        chip.words = field.name;
    }
    // The first choice goes before the fallback. A fallback that is present but empty means that
    // nothing is typed, and the chip says so.
    if (field.choices && !field.choices->empty()) chip.aside = "or " + shortened(field.choices->front());
    else if (field.fallback) chip.aside = field.fallback->empty() ? std::string("or nothing") : "or " + shortened(*field.fallback);
    return chip;
}

// The order of the checks matters. Selection, screen and guessed fields are answered before the
// value is looked up, because what they type is settled only at the time of use, even if the
// context holds a value for them.
FieldNow FieldPicker::now(const Snippet::Field& field, const FieldContext& context) {
    auto known = TemplateFields::list().field(field.name);
    if (!known) return FieldNow::later("Typed as written");
    if (known->group == "doing" && known->name == "selection") return FieldNow::later("What\u2019s selected then");
    if (known->group == "doing" && known->name == "screen") return FieldNow::later("The text around the field");
    if (known->group == "them" && context.guesses) return FieldNow::later("Moxel\u2019s guess");
    if (auto value = field.value(context.values, context.moment)) return FieldNow::types(oneLine(*value, 60));
    // Only these two groups can be "not set". The flag tells the writer's own details from the
    // company's.
    if (known->group == "me") return FieldNow::notSet(true);
    if (known->group == "company") return FieldNow::notSet(false);
    // setClipboard() removes empty and concealed content, so either one ends here.
    if (known->name == "clipboard") return FieldNow::later("Nothing copied");
    return FieldNow::later("Nothing yet");
}

// Lists the options a field can take, each with a preview of what it would type now. An unknown
// field has none.
std::vector<FieldPicker::Option> FieldPicker::options(const Snippet::Field& field, const FieldContext& context) {
    const auto& schema = TemplateFields::list();
    auto known = schema.field(field.name);
    if (!known) return {};
    const auto* kind = schema.kind(known->kind);
    std::vector<std::string> names;
    for (const auto& example : known->options) names.push_back(example.option);
    // The field's own options take precedence; those of its kind are used only when it lists none.
    if (names.empty() && kind)
        for (const auto& option : kind->options) names.push_back(option.option);
    // A "check" already on the field is carried into each preview, in the spelling it was written
    // with.
    std::vector<std::string> checks;
    for (const auto& option : field.options)
        if (templatetext::equalIgnoringCase(option, "check")) checks.push_back(option);
    std::vector<Option> out;
    for (const auto& name : names) {
        // The name stands in as the label when the kind doesn't describe the option.
        std::string label = name;
        if (kind)
            for (const auto& option : kind->options)
                if (option.option == name) label = option.label;
        std::vector<std::string> look{name};
        look.insert(look.end(), checks.begin(), checks.end());
        // The preview field has the same name but only this option and any "check". The other
        // options, the fallback and the choices are not carried over.
        out.push_back({name, label, now(Snippet::Field(field.name, look), context)});
    }
    // Offered last, and only while the field doesn't have it yet.
    if (!field.checks())
        for (const auto& option : schema.options)
            if (option.option == "check") {
                out.push_back({option.option, option.label, FieldNow::later("The card shows it first")});
                break;
            }
    return out;
}

// An unknown name gets the same hint as a detail that may not be set.
std::string FieldPicker::fallbackHint(const std::string& name) {
    auto known = TemplateFields::list().field(name);
    if (known && known->group == "them") return "words if Moxel can\u2019t tell";
    if (known && known->group == "doing") return "words if there\u2019s nothing";
    return "words if it isn\u2019t set";
}

std::string FieldPicker::source(const std::string& name) {
    auto known = TemplateFields::list().field(name);
    if (!known) return "Not a field Moxel knows";
    if (known->group == "me") return "From Your details";
    if (known->group == "company") return "From your company\u2019s details";
    if (known->group == "when") return "From the computer\u2019s clock";
    if (known->group == "them") return "Moxel\u2019s guess, from the conversation on screen";
    if (known->name == "clipboard") return "From what you\u2019ve copied";
    if (known->name == "selection") return "From what\u2019s selected when you use it";
    // Reached by any known field that none of the lines above caught, so a new group in the schema
    // needs its own line before this one.
    return "From the text around the field";
}

// The first line tells what the field does now, the second where its words come from. Fallback and
// choices are looked at only when now() answers "not set".
std::string FieldPicker::tip(const Snippet::Field& field, const FieldContext& context) {
    auto state = now(field, context);
    std::string first;
    switch (state.kind) {
    case FieldNow::Kind::types: first = "Types \u201c" + state.text + "\u201d now."; break;
    case FieldNow::Kind::later: first = state.text + "."; break;
    case FieldNow::Kind::notSet: {
        // An empty fallback gives the same sentence as having none, rather than a pair of empty
        // quotes.
        auto typesWords = [](const std::string& words) {
            return words.empty() ? std::string("Not set, so it types nothing.")
                                 : "Not set, so it types \u201c" + oneLine(words, 60) + "\u201d.";
        };
        auto known = TemplateFields::list().field(field.name);
        // Here the fallback goes before the choices, the other way round from chip(). Asking once
        // is mentioned only when the field has neither.
        if (field.fallback) first = typesWords(*field.fallback);
        else if (field.choices && !field.choices->empty()) first = typesWords(field.choices->front());
        else if (known && known->empty == TemplateField::Empty::askOnce)
            first = "Not set yet: Moxel asks once, then remembers.";
        else first = "Not set, so it types nothing.";
        break;
    }
    }
    return first + "\n" + source(field.name) + ".";
}

}  // namespace moxel
