/*
 * Turns each control of a field's form into a new field value. A setter copies the held field,
 * alters the copy and hands it to `take`, which stores it and returns it for the badge. Because
 * each change starts from the stored field, successive changes build on one another. An empty
 * answer means the field was left alone, though a box's text or a view flag may still have
 * changed.
 */
#include "TemplateEditing/FieldForm.h"

#include <algorithm>

#include "Templates/FieldPicker.h"
#include "Text/SearchText.h"

namespace moxel {

namespace {

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

}  // namespace

FieldForm FieldForm::opening(const Snippet::Field& field) {
    FieldForm form;
    form.field = field;
    // The box shows the same empty text for no fallback and for an empty one; only
    // `field.fallback` keeps them apart.
    form.words = field.fallback.value_or("");
    if (field.choices)
        for (std::size_t i = 0; i < field.choices->size(); ++i) form.choices += (i ? ", " : "") + (*field.choices)[i];
    form.when = FieldOptions::when(field.options).value_or("");
    return form;
}

std::optional<TemplateField> FieldForm::schema() const { return TemplateFields::list().field(field.name); }

std::vector<Snippet::FieldProblem> FieldForm::problems() const {
    auto all = Snippet::fieldProblems(field.source());
    // Unknown names are dropped here, so the indexes given to `fixWord` and `fix` count this
    // filtered list, not the one from `fieldProblems`.
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const auto& p) { return p.kind == Snippet::FieldProblem::Kind::unknownName; }),
              all.end());
    return all;
}

std::optional<std::string> FieldForm::fixWord(std::size_t index) const {
    auto all = problems();
    if (index >= all.size() || !all[index].suggestion) return std::nullopt;
    // A near name is offered only when the schema lists it; suggestions of other kinds replace an
    // option and pass unchecked.
    if (all[index].kind == Snippet::FieldProblem::Kind::closeMiss && !TemplateFields::list().listed(*all[index].suggestion))
        return std::nullopt;
    return all[index].suggestion;
}

std::optional<std::string> FieldForm::letters() const {
    // Read from the end so the last word wins: the options "upper", "lower" answer "lower".
    for (auto word = field.options.rbegin(); word != field.options.rend(); ++word) {
        std::string lower = SearchText::fold(*word, false);
        if (lower == "upper" || lower == "lower") return lower;
    }
    return std::nullopt;
}

FieldForm::Changed FieldForm::take(Snippet::Field next) {
    field = std::move(next);
    return field;
}

FieldForm::Changed FieldForm::fix(std::size_t index) {
    auto word = fixWord(index);
    if (!word) return std::nullopt;
    auto problem = problems()[index];
    if (problem.kind == Snippet::FieldProblem::Kind::closeMiss) return take(FieldOptions::changing(field, *word));
    auto next = field;
    std::replace(next.options.begin(), next.options.end(), problem.option, *word);
    return take(std::move(next));
}

FieldForm::Changed FieldForm::setLook(const std::optional<std::string>& look) {
    auto next = field;
    next.options = FieldOptions::settingLook(look, field.options);
    return take(std::move(next));
}

FieldForm::Changed FieldForm::setForm(const std::optional<std::string>& form) {
    auto known = schema();
    if (!known) return std::nullopt;
    auto next = field;
    next.options = FieldOptions::settingForm(form, field.options, *known);
    return take(std::move(next));
}

FieldForm::Changed FieldForm::setLetters(const std::optional<std::string>& value) {
    if (value == letters()) return std::nullopt;  // turning the current item off does nothing
    auto next = field;
    next.options = FieldOptions::settingLetters(value, field.options);
    return take(std::move(next));
}

FieldForm::Changed FieldForm::setWhen(const std::string& text) {
    // Kept even when the field stays as it is, so the box can hold half-typed words that `takes`
    // rejects.
    when = text;
    auto known = schema();
    auto candidate = FieldOptions::settingWhen(text, field.options);
    std::string trimmed = text;
    auto from = trimmed.find_first_not_of(" \t\n");
    trimmed = from == std::string::npos ? std::string() : trimmed.substr(from, trimmed.find_last_not_of(" \t\n") - from + 1);
    // Blank text skips this test so the box can be cleared; other text needs a known field whose
    // schema takes the trimmed words.
    if (!trimmed.empty() && (!known || !known->takes(trimmed))) return std::nullopt;
    auto next = field;
    next.options = std::move(candidate);
    return take(std::move(next));
}

FieldForm::Changed FieldForm::ask() {
    auto next = field;
    next.fallback.reset();
    return take(std::move(next));
}

FieldForm::Changed FieldForm::type() {
    if (words.empty()) {
        // Without words there is no fallback to set yet: the box is asked to take the focus, and
        // `setWords` changes the field once something is typed.
        typingWords = true;
        return std::nullopt;
    }
    auto next = field;
    next.fallback = words;
    return take(std::move(next));
}

FieldForm::Changed FieldForm::setWords(const std::string& text) {
    words = text;
    // Clearing the box keeps the last fallback: deleting "ab" letter by letter leaves "a" in the
    // field. `typeNothing` is the way to an empty one.
    if (text.empty()) return std::nullopt;
    auto next = field;
    next.fallback = text;
    return take(std::move(next));
}

FieldForm::Changed FieldForm::typeNothing() {
    auto known = schema();
    auto next = field;
    // A field whose schema gives nothing when empty needs no fallback; others, unknown names
    // included, get an explicit empty one, which differs from none.
    if (known && known->empty == TemplateField::Empty::nothing) next.fallback.reset();
    else next.fallback = std::string();
    return take(std::move(next));
}

FieldForm::Changed FieldForm::setChoices(const std::string& text) {
    choices = text;
    auto next = field;
    next.choices = FieldOptions::choices(text);
    // Parsed choices displace the fallback; when the text yields none, the existing fallback
    // stays.
    if (next.choices) next.fallback.reset();
    return take(std::move(next));
}

FieldForm::Changed FieldForm::setCheck(bool check) {
    auto next = field;
    next.options = FieldOptions::settingCheck(check, field.options);
    return take(std::move(next));
}

FieldForm::Changed FieldForm::pick(const std::string& name) {
    picking = false;
    return take(FieldOptions::changing(field, name));
}

void FieldForm::togglePicking() {
    picking = !picking;
    query.clear();
}

std::vector<TemplateField> FieldForm::listed(const std::string& query, const std::vector<std::string>& own) {
    auto folded = SearchText::fold(query, true);
    std::vector<TemplateField> out;
    for (const auto& item : FieldPicker::all(own)) {
        auto field = item.asField();
        if (!field) continue;
        bool keep = folded.empty();
        auto label = SearchText::fold(field->label, true);
        if (!keep) keep = startsWith(label, folded);
        if (!keep) {
            auto words = SearchText::words(field->label, true);
            for (std::size_t i = 0; i < words.size() && !keep; ++i) {
                // Joins the words from `i` on, so a query can start at a later word and run across
                // spaces: "name o" finds a label "first name only".
                std::string rest;
                for (std::size_t j = i; j < words.size(); ++j) rest += (j > i ? " " : "") + words[j];
                keep = startsWith(rest, folded);
            }
        }
        if (!keep) keep = startsWith(field->name, folded);
        if (keep) out.push_back(*field);
    }
    return out;
}

}  // namespace moxel
