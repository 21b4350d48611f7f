// Editing the own pack (saving with its checks, updating, deleting, moving, copying, the
// category operations and the category index) and the history of earlier versions.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "TemplateStore/TemplateFiles.h"
#include "Platform/JSONText.h"
#include "TemplateStore/TemplateStore.h"
#include "Settings/CoreSettings.h"
#include "Templates/MomentSource.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

const char* const open = "\xE2\x80\x9C";
const char* const close = "\xE2\x80\x9D";

// The stored template with what an edit may change: trigger, title, text, "when", category
// and the blank descriptions.
Template edited(const Template& stored, const Template& given, const std::optional<std::string>& category,
                std::optional<std::map<std::string, Template::Blank>> blanks) {
    // Starting from the stored template keeps its id and whatever else is not set below; the id in
    // given is ignored.
    Template next = stored;
    next.trigger = given.trigger;
    next.title = given.title;
    next.text = given.text;
    next.when = given.when;
    next.category = category;
    next.blanks = std::move(blanks);
    return next;
}

}  // namespace

// Gives the first objection as a sentence for the user, or nothing when the template may be saved.
// When editing is set, it holds the trigger the template has now, so keeping that trigger does not
// count as a clash with itself.
std::optional<std::string> TemplateStore::problem(const std::string& trigger, const std::string& text,
                                                  const std::optional<std::string>& editing) const {
    if (!TemplatePack::isValid(trigger)) return "A shortcut is 1\xE2\x80\x93" "40 lowercase letters, digits or hyphens.";
    if (!editing || *editing != trigger) {
        for (const auto& t : mine_.templates) {
            if (t.trigger == trigger) return std::string("You already have a template named ") + open + trigger + close + ".";
        }
    }
    if (templatetext::trimWhiteSpaceAndLineBreaks(text).empty()) return "The template needs some text.";
    if (templatetext::count(text) > 4000) return "A template is at most 4000 characters.";
    // The limit applies only to a new template, so a full pack can still be edited.
    if (!editing && mine_.templates.size() >= TemplatePack::maximumTemplates)
        return "You can keep up to 300 templates of your own.";
    return std::nullopt;
}

// An empty result has two meanings, told apart by refused: false means the template has no
// category, true means the name was turned down and onError has already had the sentence. Callers
// must check refused before they use the result.
std::optional<std::string> TemplateStore::tidyCategory(const std::optional<std::string>& category, bool& refused) {
    refused = false;
    if (!category) return std::nullopt;
    std::string name = templatetext::trimHorizontal(*category);
    if (name.empty()) return std::nullopt;
    for (const auto& existing : mine_.categoryNames()) {
        // The spelling in the pack wins: with "Work" there, typing "work" gives "Work" rather than
        // a second category. This comes before categoryProblem, so choosing an existing name is
        // never refused.
        if (templatetext::equalIgnoringCase(existing, name)) return existing;
    }
    if (auto sentence = mine_.categoryProblem(name)) {
        if (onError) onError(*sentence);
        refused = true;
        return std::nullopt;
    }
    return name;
}

// Drops descriptions whose blank is no longer in the text. The keys are hole numbers written as
// text: if the text has holes 1 and 3, descriptions "1" and "3" stay and "2" goes.
std::optional<std::map<std::string, Template::Blank>> TemplateStore::keptBlanks(
    const std::optional<std::map<std::string, Template::Blank>>& blanks, const std::string& text) const {
    if (!blanks) return std::nullopt;
    std::set<std::string> numbers;
    for (const auto& h : Snippet::parse(text, {}, MomentSource::now()).holes) numbers.insert(std::to_string(h.id));
    std::map<std::string, Template::Blank> kept;
    for (const auto& [key, blank] : *blanks) {
        if (numbers.count(key)) kept[key] = blank;
    }
    // No descriptions left is stored as no map at all, so there is one form for that case instead
    // of two.
    if (kept.empty()) return std::nullopt;
    return kept;
}

// With replacing set, the template that has that trigger is overwritten; without it, or when no
// template matches, given is added as a new one. All changes are made in a copy of the pack that
// is handed to writeMine at the end.
bool TemplateStore::save(const Template& given, const std::optional<std::string>& replacing) {
    if (!policy().personalTemplates) return false;
    if (auto sentence = problem(given.trigger, given.text, replacing)) {
        if (onError) onError(*sentence);
        return false;
    }
    bool refused = false;
    auto category = tidyCategory(given.category, refused);
    if (refused) return false;
    TemplatePack pack = mine_;
    // This iterator points into the local copy of the pack, so it must not be used after the
    // push_back below, which can move the elements.
    auto stored = replacing ? std::find_if(pack.templates.begin(), pack.templates.end(),
                                           [&](const Template& t) { return t.trigger == *replacing; })
                            : pack.templates.end();
    if (stored == pack.templates.end()) {
        Template added = given;
        added.category = category;
        pack.templates.push_back(added.touched(now()));
    } else {
        // The descriptions come from the stored template here, not from given; update takes them
        // from the copy it is passed.
        Template replacement = edited(*stored, given, category, keptBlanks(stored->blanks, given.text));
        // The comparison comes before touched, so a save that changes nothing leaves no history
        // entry. The old version has to be kept before it is overwritten.
        if (!(replacement == *stored)) keepVersion(*stored);
        *stored = replacement.touched(now());
    }
    return writeMine(pack);
}

// Finds the template by id rather than by trigger, so the trigger itself can be changed. An id
// that is not in the pack gives false without a message.
bool TemplateStore::update(const Template& copy, bool keepingVersion) {
    if (!policy().personalTemplates) return false;
    TemplatePack pack = mine_;
    auto stored = std::find_if(pack.templates.begin(), pack.templates.end(),
                               [&](const Template& t) { return t.id == copy.id; });
    if (stored == pack.templates.end()) return false;
    // The stored trigger is passed as the one being edited, so an unchanged trigger passes and a
    // changed one is checked against the other templates.
    if (auto sentence = problem(copy.trigger, copy.text, stored->trigger)) {
        if (onError) onError(*sentence);
        return false;
    }
    bool refused = false;
    auto category = tidyCategory(copy.category, refused);
    if (refused) return false;
    Template next = edited(*stored, copy, category, keptBlanks(copy.blanks, copy.text));
    // Nothing changed counts as success, with no history entry, no new stamp and no write.
    if (next == *stored) return true;
    if (keepingVersion) keepVersion(*stored);
    *stored = next.touched(now());
    return writeMine(pack);
}

void TemplateStore::deleteTemplate(const std::string& trigger) {
    if (!policy().personalTemplates) return;
    // The ids are collected before the erase because deletions are recorded by id, and afterwards
    // the templates are no longer there to ask.
    TemplatePack pack = mine_;
    std::vector<std::string> gone;
    for (const auto& t : pack.templates) {
        if (t.trigger == trigger) gone.push_back(t.id);
    }
    pack.templates.erase(std::remove_if(pack.templates.begin(), pack.templates.end(),
                                        [&](const Template& t) { return t.trigger == trigger; }),
                         pack.templates.end());
    // The deletion is noted only once the pack is written; noted earlier, a failed write would
    // leave a template in the pack that is also listed as deleted.
    if (writeMine(pack)) noteDeleted(gone);
}

bool TemplateStore::move(const std::string& trigger, const std::optional<std::string>& category) {
    if (!policy().personalTemplates) return false;
    if (category) {
        if (auto sentence = mine_.categoryProblem(*category)) {
            auto names = mine_.categoryNames();
            // An objection from categoryProblem counts only for a new name. A category that
            // already exists, whatever its case, is a valid place to move to.
            bool existing = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return templatetext::equalIgnoringCase(n, *category);
            });
            if (!existing) {
                if (onError) onError(*sentence);
                return false;
            }
        }
    }
    TemplatePack pack = mine_;
    if (!pack.move(trigger, category)) return false;
    for (auto& t : pack.templates) {
        if (t.trigger == trigger) {
            t = t.touched(now());
            break;
        }
    }
    return writeMine(pack);
}

// Returns the trigger the copy ended up with, which can differ from the one in given, or nothing
// when no copy was made. A team template needs the policy's copyTeamTemplates as well as
// personalTemplates.
std::optional<std::string> TemplateStore::copy(const Template& given, const std::optional<std::string>& category,
                                               TemplateSource from) {
    CompanyPolicy p = policy();
    if (!p.personalTemplates || (from == TemplateSource::team && !p.copyTeamTemplates)) return std::nullopt;
    if (mine_.templates.size() >= TemplatePack::maximumTemplates) {
        if (onError) onError("You can keep up to 300 templates of your own.");
        return std::nullopt;
    }
    auto taken = [&](const std::string& trigger) {
        return std::any_of(mine_.templates.begin(), mine_.templates.end(),
                           [&](const Template& t) { return t.trigger == trigger; });
    };
    std::string trigger = given.trigger;
    if (taken(trigger)) {
        auto chars = templatetext::characters(given.trigger);
        // Cutting the stem to 36 characters leaves room for a hyphen and three digits within the
        // 40 a shortcut may have. If "reply" and "reply-2" are taken, the loop stops at "reply-3".
        std::string stem = templatetext::joined(chars, 0, std::min<std::size_t>(36, chars.size()));
        for (int n = 2;; ++n) {
            trigger = stem + "-" + std::to_string(n);
            if (!taken(trigger)) break;
        }
    }
    Template made = given;
    // A new id keeps the copy apart from its source in the history and in the list of deletions,
    // which both go by id.
    made.id = Template::newID();
    made.trigger = trigger;
    made.category = category;
    TemplatePack pack = mine_;
    pack.templates.push_back(made.touched(now()));
    if (!writeMine(pack)) return std::nullopt;
    return trigger;
}

bool TemplateStore::addCategory(const std::string& name) {
    if (!policy().personalTemplates) return false;
    if (auto sentence = mine_.categoryProblem(name)) {
        if (onError) onError(*sentence);
        return false;
    }
    TemplatePack pack = mine_;
    pack.addCategory(name);
    return writeMine(pack);
}

bool TemplateStore::renameCategory(const std::string& old, const std::string& name) {
    if (!policy().personalTemplates) return false;
    if (auto sentence = mine_.categoryProblem(name, old)) {
        if (onError) onError(*sentence);
        return false;
    }
    TemplatePack pack = mine_;
    // When the pack reports that it renamed nothing, no file is written.
    if (!pack.renameCategory(old, name)) return false;
    return writeMine(pack);
}

void TemplateStore::deleteCategory(const std::string& name) {
    if (!policy().personalTemplates) return;
    TemplatePack pack = mine_;
    pack.deleteCategory(name);
    writeMine(pack);
}

void TemplateStore::moveCategory(const std::string& name, int64_t offset) {
    if (!policy().personalTemplates) return;
    TemplatePack pack = mine_;
    if (pack.moveCategory(name, offset)) writeMine(pack);
}

// Builds the index on first use and then returns the cached one. The reference points into
// categoryCache_, so it must not be held across a change that resets or rebuilds the cache.
const TemplateStore::CategoryIndex& TemplateStore::categories() {
    if (categoryCache_) return *categoryCache_;
    CategoryIndex index;
    index.names = mine_.categoryNames();
    index.all = mine_.templates;
    // Sorting once here is enough: the groups and the loose list are filled in this order, so they
    // come out sorted too. Equal triggers keep their order in the pack.
    std::stable_sort(index.all.begin(), index.all.end(),
                     [](const Template& a, const Template& b) { return templatetext::standardLess(a.trigger, b.trigger); });
    for (const auto& t : index.all) {
        // Groups are keyed by the folded name, so a lookup has to fold the category name the same
        // way.
        if (t.category) index.groups[TemplatePack::fold(*t.category)].push_back(t);
        else index.loose.push_back(t);
    }
    categoryCache_ = std::move(index);
    return *categoryCache_;
}

// ---- Deletions that stay deleted

std::map<std::string, std::string> TemplateStore::deletedTemplates() const {
    // Maps template ids to the stamp of their deletion. Entries whose value is not text are passed
    // over.
    std::map<std::string, std::string> out;
    if (auto table = CoreSettings::deletedTemplates(*preferences_)) {
        for (const auto& [id, v] : *table) {
            if (const auto* text = v.text()) out[id] = *text;
        }
    }
    return out;
}

void TemplateStore::noteDeleted(const std::vector<std::string>& ids) {
    if (ids.empty()) return;
    auto deleted = deletedTemplates();
    std::string stamp = Template::timestamp(now());
    // Deleting an id that is already listed renews its stamp, so it counts as recent when the list
    // is trimmed.
    for (const auto& id : ids) deleted[id] = stamp;
    // The 1000 latest are enough for copies that come back within the sync tool's reach.
    while (deleted.size() > 1000) {
        // Stamps are compared as text and the smallest goes first; with 1003 entries, three rounds
        // bring the list down to 1000.
        auto oldest = std::min_element(deleted.begin(), deleted.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
        deleted.erase(oldest);
    }
    PreferenceTable table;
    for (const auto& [id, when] : deleted) table[id] = PreferenceValue(when);
    // Stored before writeState, so that deletedTemplates, which reads the preferences, already
    // includes the new ids.
    CoreSettings::setDeletedTemplates(*preferences_, table);
    writeState();
}

// Adds ids deleted on other computers to this one's list. An id already listed keeps the stamp it
// has here, since emplace does not overwrite.
void TemplateStore::noteDeletedElsewhere(const std::map<std::string, std::string>& elsewhere) {
    if (elsewhere.empty()) return;
    auto deleted = deletedTemplates();
    bool grew = false;
    // The emplace must stay on the left of the "or": on the right, it would be skipped for every
    // id after the first new one.
    for (const auto& [id, when] : elsewhere) grew = deleted.emplace(id, when).second || grew;
    if (!grew) return;
    PreferenceTable table;
    for (const auto& [id, when] : deleted) table[id] = PreferenceValue(when);
    CoreSettings::setDeletedTemplates(*preferences_, table);
}

// ---- History

namespace {

// The history in the file's bytes, or nothing when they do not decode.
std::optional<std::map<std::string, std::vector<Template>>> decodedHistory(const std::string& data) {
    // All or nothing: one entry of the wrong shape, or one version that throws, rejects the whole
    // history, so a caller never takes part of a file for all of it.
    std::map<std::string, std::vector<Template>> history;
    try {
        auto json = JSONText::parse(data);
        if (!json.is_object()) return std::nullopt;
        for (const auto& [id, versions] : json.items()) {
            if (!versions.is_array()) return std::nullopt;
            std::vector<Template> list;
            for (const auto& v : versions) list.push_back(Template::fromJSON(v));
            history[id] = std::move(list);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return history;
}

}  // namespace

// Missing data and data that does not decode both give an empty history. That is enough for
// reading, but a writer could not tell them apart, which is why keepVersion reads the file itself.
std::map<std::string, std::vector<Template>> TemplateStore::readHistory() const {
    auto data = TemplateFiles::read(root() / "TemplateHistory.json", TemplateFiles::recordLimit);
    if (!data) return {};
    return decodedHistory(*data).value_or(std::map<std::string, std::vector<Template>>{});
}

// Puts the version at the front of its template's list. Nothing is returned, so an edit goes on
// even when its history cannot be kept.
void TemplateStore::keepVersion(const Template& version) {
    const std::filesystem::path file = root() / "TemplateHistory.json";
    // A history too large to read, or there and unreadable, is left as it is rather than
    // written over; one that does not decode is kept aside first, so that no earlier version
    // of any template is lost with it.
    auto got = TemplateFiles::readAtMost(file, TemplateFiles::recordLimit);
    if (got.tooLarge) return;
    std::error_code error;
    if (!got.data && std::filesystem::exists(file, error)) return;
    std::map<std::string, std::vector<Template>> history;
    if (got.data) {
        if (auto decoded = decodedHistory(*got.data)) history = std::move(*decoded);
        else if (!TemplateFiles::keepAside(file, TemplateFiles::recordLimit)) return;
    }
    auto& list = history[version.id];
    list.insert(list.begin(), version);
    // The newest is first, so cutting the end drops the oldest: a 21st version pushes out the one
    // at the back.
    if (list.size() > 20) list.resize(20);
    // Histories of templates no longer in the own pack are dropped here. mine_ still holds the
    // pack from before the edit, so the template being changed is found by its id and keeps its
    // list.
    std::set<std::string> own;
    for (const auto& t : mine_.templates) own.insert(t.id);
    for (auto it = history.begin(); it != history.end();) {
        if (own.count(it->first)) ++it;
        else it = history.erase(it);
    }
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [id, versions] : history) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& v : versions) list.push_back(v.toJSON());
        out[id] = list;
    }
    try {
        TemplateFiles::write(JSONText::print(out), file);
    } catch (const std::exception&) {
    }
}

// Looks up the template by id because its trigger may have changed since that version, then passes
// the present trigger as the one to replace. Going through save applies the usual checks and puts
// the present state in the history, so a restore can itself be undone.
bool TemplateStore::restore(const Template& version) {
    for (const auto& t : mine_.templates) {
        if (t.id == version.id) return save(version, t.trigger);
    }
    // A template that has left the pack is not brought back from its history.
    return false;
}

}  // namespace moxel
