/*
 * Holds an editable copy of a template beside the copy last read back from the store, and moves
 * the first into the second. Setters change the draft and call changed, which sets a due time; the
 * owner has to call fireDue for that save to happen, or leave when the page closes. save, leave
 * and state all rely on same and problem, so they agree on what counts as changed and as storable.
 * KeptDrafts holds drafts by template id until they are taken.
 */
#include "TemplateEditing/TemplateDraft.h"

#include "TemplateStore/TemplateStore.h"
#include "Templates/Templates.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

std::string firstCharacters(const std::string& text, std::size_t count) {
    auto characters = templatetext::characters(text);
    if (characters.size() <= count) return text;
    return templatetext::joined(characters, 0, count);
}

std::string withoutLineBreaks(const std::string& text) {
    std::string out;
    for (auto character : templatetext::characters(text))
        if (!templatetext::isLineBreak(character)) out += character;
    return out;
}

}  // namespace

TemplateDraft::TemplateDraft(Template t, bool isNew, TemplateStore& store, std::shared_ptr<Clock> clock,
                             std::function<void(const Template&)> created)
    : draft_(t), isNew_(isNew), store_(store), clock_(clock ? std::move(clock) : Clock::continuous()),
      created_(std::move(created)) {
    if (!isNew) saved_ = t;
    // Only a new template without a shortcut starts as unwritten, so an existing shortcut is never
    // replaced by one made from the title.
    shortcutWritten_ = !(isNew && t.trigger.empty());
}

// ---- Edits

void TemplateDraft::setTitle(const std::string& title) {
    draft_.title = title;
    if (!shortcutWritten_) draft_.trigger = Templates::suggestedTrigger(title);
    changed();
}

void TemplateDraft::setTrigger(const std::string& trigger) {
    shortcutWritten_ = true;
    draft_.trigger = trigger;
    changed();
}

void TemplateDraft::setText(const std::string& text) {
    // Setting equal text returns early, so it neither schedules a save nor pushes back one that is
    // pending.
    if (draft_.text == text) return;
    draft_.text = text;
    changed();
}

void TemplateDraft::setCategory(const std::optional<std::string>& category) {
    draft_.category = category;
    changed();
}

void TemplateDraft::setWhen(const std::string& when) {
    draft_.when = when;
    changed();
}

void TemplateDraft::setKind(Template::Blank::Kind kind, int64_t number) {
    auto blanks = draft_.blanks.value_or(std::map<std::string, Template::Blank>{});
    // The index operator creates a description if the number has none, and only its type is set,
    // so an existing hint stays.
    blanks[std::to_string(number)].type = kind;
    draft_.blanks = std::move(blanks);
    changed();
}

void TemplateDraft::setHint(int64_t number, const std::optional<std::string>& hint) {
    auto blanks = draft_.blanks.value_or(std::map<std::string, Template::Blank>{});
    auto key = std::to_string(number);
    auto blank = blanks.count(key) ? blanks[key] : Template::Blank{};
    blank.hint = hint && !hint->empty() ? std::optional<std::string>(firstCharacters(*hint, 80)) : std::nullopt;
    // A description equal to a default one says nothing, so its entry goes; one that still has a
    // type set stays without its hint.
    if (blank == Template::Blank{}) blanks.erase(key);
    else blanks[key] = blank;
    draft_.blanks = blanks.empty() ? std::nullopt : std::optional<std::map<std::string, Template::Blank>>(std::move(blanks));
    changed();
}

void TemplateDraft::restore(const Template& draft) {
    draft_ = draft;
    // The flag is only ever raised here: a restored shortcut counts as written, and restoring a
    // draft without one does not make the title drive it again.
    shortcutWritten_ = shortcutWritten_ || !draft.trigger.empty();
    changed();
}

// ---- Saving

void TemplateDraft::changed() { due_ = clock_->now() + duration(saveDelay); }

void TemplateDraft::fireDue() {
    if (due_ && clock_->now() >= *due_) save();
}

std::optional<Template> TemplateDraft::stored(const std::string& id) const {
    for (const auto& t : store_.mine().templates)
        if (t.id == id) return t;
    return std::nullopt;
}

void TemplateDraft::save() {
    // Cleared before any early return, so a draft that can't be stored is not tried again at every
    // fireDue, but only after the next change or a direct call.
    due_.reset();
    if (same(draft_, saved_)) return;
    if (problem()) return;
    auto t = cleaned(draft_);
    if (!saved_) {
        if (!store_.save(t, std::nullopt)) return;
        saved_ = stored(t.id);
        if (saved_ && created_) created_(*saved_);
    } else {
        // The second argument is true until an update succeeds and false afterwards. The flag is
        // set only after success, so a failed first update does not use up the visit's one kept
        // version.
        if (!store_.update(t, !keptVersion_)) return;
        keptVersion_ = true;
        // Read back from the store, so later comparisons run against what it really holds.
        saved_ = stored(t.id);
    }
}

std::optional<std::string> TemplateDraft::leave() {
    save();
    // save reports no result, so comparing again is how a failed or refused save is noticed.
    if (same(draft_, saved_)) return std::nullopt;
    // A new page nobody wrote in has nothing to keep.
    if (isNew_ && !saved_ && draft_.trigger.empty() && templatetext::trimWhiteSpaceAndLineBreaks(draft_.text).empty())
        return std::nullopt;
    if (auto why = problem()) return why;
    return std::string("The template could not be stored.");
}

void TemplateDraft::merge(const Template& stored) {
    if (!saved_ || same(stored, saved_)) return;
    const auto& was = *saved_;
    // Each field is compared with the old stored value: if the title was changed here and the text
    // elsewhere, the draft keeps its title and takes the new text. "was" refers into saved_, so
    // saved_ must not be overwritten until these comparisons are done.
    if (draft_.trigger == was.trigger) draft_.trigger = stored.trigger;
    if (draft_.title == was.title) draft_.title = stored.title;
    if (draft_.text == was.text) draft_.text = stored.text;
    if (draft_.category == was.category) draft_.category = stored.category;
    if (draft_.when == was.when) draft_.when = stored.when;
    if (draft_.blanks == was.blanks) draft_.blanks = stored.blanks;
    saved_ = stored;
    changed();
}

std::optional<std::string> TemplateDraft::problem() const { return problem(draft_, saved_, store_); }

std::optional<std::string> TemplateDraft::problem(const Template& draft, const std::optional<Template>& saved,
                                                  const TemplateStore& store) {
    if (draft.trigger.empty()) return std::string("Give it a shortcut to save it.");
    if (templatetext::trimWhiteSpaceAndLineBreaks(draft.text).empty()) return std::string("Write what it types to save it.");
    // The shortcut passed is the stored one, not the draft's, so the store can tell the template's
    // own entry from another's.
    if (auto sentence = store.problem(draft.trigger, draft.text, saved ? std::optional<std::string>(saved->trigger) : std::nullopt))
        return sentence;
    if (draft.category) {
        auto names = store.mine().categoryNames();
        bool known = std::any_of(names.begin(), names.end(),
                                 [&](const std::string& name) { return templatetext::equalIgnoringCase(name, *draft.category); });
        if (!known) return store.mine().categoryProblem(*draft.category, std::nullopt);
    }
    return std::nullopt;
}

TemplateDraft::State TemplateDraft::state() const {
    bool same = TemplateDraft::same(draft_, saved_);
    // A new page with neither text nor shortcut falls through to notSavedYet, so it does not open
    // with a complaint.
    if (problem() && !same && (!isNew_ || !draft_.text.empty() || !draft_.trigger.empty())) return State::problem;
    if (isNew_ && !saved_) return State::notSavedYet;
    if (same) return State::saved;
    return State::waiting;
}

Template TemplateDraft::cleaned(const Template& t) {
    Template out = t;
    if (t.title) {
        auto title = templatetext::trimHorizontal(*t.title);
        out.title = title.empty() ? std::nullopt : std::optional<std::string>(firstCharacters(title, 60));
    }
    if (t.when) {
        // Line breaks go first and the cut comes last, so neither they nor the outer spaces use up
        // any of the 160 characters.
        auto when = templatetext::trimHorizontal(withoutLineBreaks(*t.when));
        out.when = when.empty() ? std::nullopt : std::optional<std::string>(firstCharacters(when, 160));
    }
    return out;
}

bool TemplateDraft::same(const Template& draft, const std::optional<Template>& saved) {
    // With no stored copy the draft always counts as different, which lets save reach the first
    // store.
    if (!saved) return false;
    auto a = cleaned(draft);
    auto b = cleaned(*saved);
    // A missing table and an empty one compare as equal, so that difference alone does not cause a
    // save.
    auto blanks = [](const Template& t) { return t.blanks.value_or(std::map<std::string, Template::Blank>{}); };
    return a.trigger == b.trigger && a.title == b.title && templatetext::equivalent(a.text, b.text) &&
           a.category == b.category && a.when == b.when && blanks(a) == blanks(b);
}

// ---- Kept drafts

void KeptDrafts::keep(const Template& draft, std::string why) { kept_[draft.id] = Kept{draft, std::move(why)}; }

std::optional<KeptDrafts::Kept> KeptDrafts::take(const std::string& id) {
    auto found = kept_.find(id);
    if (found == kept_.end()) return std::nullopt;
    // Moved out before the erase, which destroys the map's entry.
    auto kept = std::move(found->second);
    kept_.erase(found);
    return kept;
}

}  // namespace moxel
