/*
 * Reads, checks, writes and edits template packs stored as JSON. decode() runs in stages: limits
 * on the raw bytes, the shape and keys of the JSON, conversion by typed(), then the content checks
 * in rules(); the first problem ends it with an exception, and unreadable() words conversion
 * errors. encoded() writes the same keys back. The category methods work on the merged list from
 * categoryNames(), compare names by fold(), and store that list again when they change it.
 */
#include "Templates/TemplatePack.h"

#include <algorithm>
#include <cmath>

#include "Errors/ExtensionError.h"
#include "Platform/JSONText.h"
#include "Text/TemplateText.h"
#include "Platform/JSONNesting.h"
#include "Templates/TypedJSON.h"

namespace moxel {

using nlohmann::json;

TemplatePack::TemplatePack(std::string id, std::string name, std::string version, std::string author,
                           std::string description, std::optional<std::vector<std::string>> tags,
                           std::optional<std::vector<std::string>> categories, std::optional<std::string> role,
                           std::optional<std::string> phrasebook, std::optional<std::string> language,
                           std::optional<bool> remember, std::vector<Template> templates)
    : id(std::move(id)), name(std::move(name)), version(std::move(version)), author(std::move(author)),
      description(std::move(description)), tags(std::move(tags)), categories(std::move(categories)),
      role(std::move(role)), phrasebook(std::move(phrasebook)), language(std::move(language)), remember(remember),
      templates(std::move(templates)) {}

namespace {

// Plain equality is tried first as the cheap case; only differing bytes go to the Unicode
// comparison.
bool same(const std::string& a, const std::string& b) { return a == b || templatetext::equivalent(a, b); }
// An unset value equals only another unset one, so unset and empty are different. The list version
// below holds to the same rule.
bool same(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}
bool same(const std::optional<std::vector<std::string>>& a, const std::optional<std::vector<std::string>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->size() == b->size() && std::equal(a->begin(), a->end(), b->begin(),
                                                [](const std::string& x, const std::string& y) { return same(x, y); });
}

const char* const notAPack = "This is not a template pack this version of Amber Moxel reads.";
const char* const open = "\xE2\x80\x9C";
const char* const close = "\xE2\x80\x9D";

// Marked as not returning, so code after a call may rely on the check having passed.
[[noreturn]] void refuse(const std::string& sentence) { throw ExtensionError::invalid(sentence); }

std::size_t length(const std::string& text) { return templatetext::count(text); }

// Accepts a float without a fraction: 1.0 gives 1, while 1.5 is refused. When the result is false,
// out is left untouched.
bool isInteger(const json& v, int64_t* out) {
    if (v.is_number_integer()) {
        *out = v.get<int64_t>();
        return true;
    }
    if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>()) {
        *out = static_cast<int64_t>(v.get<double>());
        return true;
    }
    return false;
}

// Converts the JSON to a pack and throws DecodingError at the first value that does not fit, so
// the order of reading decides which problem gets reported. The path passed along with each value
// is what unreadable() later turns into words. A new field needs a line here, in packKeys(), in
// encoded() and in operator==.
TemplatePack typed(const json& root) {
    using namespace typedjson;
    Path top;
    auto at = [](const char* key) { return Path{std::string(key)}; };
    TemplatePack pack;
    pack.schemaVersion = integer(required(root, "schemaVersion", top), at("schemaVersion"));
    pack.id = text(required(root, "id", top), at("id"));
    pack.name = text(required(root, "name", top), at("name"));
    pack.version = text(required(root, "version", top), at("version"));
    pack.author = text(required(root, "author", top), at("author"));
    pack.description = text(required(root, "description", top), at("description"));
    if (auto v = optional(root, "tags")) pack.tags = texts(*v, at("tags"));
    if (auto v = optional(root, "categories")) pack.categories = texts(*v, at("categories"));
    if (auto v = optional(root, "role")) pack.role = text(*v, at("role"));
    if (auto v = optional(root, "phrasebook")) pack.phrasebook = text(*v, at("phrasebook"));
    if (auto v = optional(root, "language")) pack.language = text(*v, at("language"));
    if (auto v = optional(root, "remember")) pack.remember = boolean(*v, at("remember"));
    const json& list = required(root, "templates", top);
    if (!list.is_array()) throw DecodingError(DecodingError::Kind::typeMismatch, at("templates"));
    int64_t index = 0;
    for (const auto& item : list) {
        // Positions in the path count from 0; unreadable() adds 1 when it names a template by
        // number.
        Path here{std::string("templates"), index++};
        pack.templates.push_back(Template::fromJSON(item, here));
    }
    return pack;
}

// Checks what types alone cannot express. It returns normally only for an acceptable pack, and
// otherwise refuses with the first problem in the order below.
void rules(const TemplatePack& pack) {
    auto tooLong = [](const std::string& t, std::size_t most) { return length(t) > most; };
    bool identity = templatetext::matches(templatetext::Pattern::packID, pack.id) && length(pack.id) <= 100 &&
                    length(pack.name) >= 1 && length(pack.name) <= 80 && !tooLong(pack.author, 100) &&
                    !tooLong(pack.description, 160) && templatetext::matches(templatetext::Pattern::version, pack.version);
    if (pack.tags) {
        identity = identity && pack.tags->size() <= 8;
        for (const auto& tag : *pack.tags) identity = identity && length(tag) >= 1 && length(tag) <= 24;
    }
    // The identity checks share one general sentence, except an overlong description, which is
    // tested again to get its own.
    if (!identity) {
        if (tooLong(pack.description, 160)) refuse("A description is at most 160 characters, about two lines.");
        refuse("Invalid package identity or version.");
    }
    // The user's own pack may be empty, as it is before the first template is written; other packs
    // need at least one.
    std::size_t least = pack.isMine() ? 0 : 1;
    if (pack.templates.size() < least || pack.templates.size() > TemplatePack::maximumTemplates)
        refuse("A template pack holds 1\xE2\x80\x93" "300 templates.");
    if (pack.language && !Template::isLanguageTag(*pack.language))
        refuse("A pack's language is a language tag such as en-GB.");
    std::set<std::string> triggers, ids;
    for (const auto& t : pack.templates) {
        if (auto problem = t.problem()) refuse(*problem);
        // This extra check applies only to packs other than the user's own.
        if (!pack.isMine()) {
            if (auto problem = t.choiceProblem()) refuse(*problem);
        }
        if (pack.language && t.locales) {
            for (const auto& [tag, wording] : *t.locales) {
                // The pack's language already names the language of the main text, so a version
                // under the same tag would give two wordings for one language. Tags are compared
                // without case: en-gb clashes with en-GB.
                if (templatetext::equalIgnoringCase(tag, *pack.language))
                    refuse(open + t.trigger + close + " has a version in " + tag +
                           ", the language the pack's text is in already.");
            }
        }
        // insert() reports false for a value already present, so one call both tests and records.
        // Triggers and ids must be unique within the pack.
        if (!triggers.insert(t.trigger).second) refuse(open + t.trigger + close + " is used twice.");
        if (!ids.insert(t.id).second) refuse("Two templates have the id " + t.id + ".");
    }
    bool categoriesFine = !pack.categories || pack.categories->size() <= TemplatePack::maximumCategories;
    std::set<std::string> folded;
    if (pack.categories) {
        for (const auto& c : *pack.categories) {
            // The insert comes last in the chain, so it runs only for names of valid length. It
            // compares folded names, because the other category methods would treat two that fold
            // alike as one.
            categoriesFine = categoriesFine && length(c) >= 1 && length(c) <= 40 && folded.insert(TemplatePack::fold(c)).second;
        }
    }
    // A template may name a category the pack does not list; only its length is checked here.
    // categoryNames() adds such names to the list.
    for (const auto& t : pack.templates) {
        if (t.category) categoriesFine = categoriesFine && length(*t.category) >= 1 && length(*t.category) <= 40;
    }
    if (!categoriesFine) refuse("Categories are up to 40, each 1\xE2\x80\x93" "40 characters and named once.");
    if (pack.role && (length(*pack.role) < 1 || length(*pack.role) > 40))
        refuse("A pack's role is up to 40 characters.");
    if (pack.phrasebook &&
        (!templatetext::matches(templatetext::Pattern::packID, *pack.phrasebook) || length(*pack.phrasebook) > 100))
        refuse("A pack names its phrasebook by the phrasebook's id, such as community.sales.");
    // Pointers avoid copying the strings. They point into pack, which does not change while they
    // are in use.
    std::vector<const std::string*> texts = {&pack.name, &pack.author, &pack.description};
    if (pack.tags) {
        for (const auto& tag : *pack.tags) texts.push_back(&tag);
    }
    if (pack.categories) {
        for (const auto& c : *pack.categories) texts.push_back(&c);
    }
    for (const auto& t : pack.templates) {
        if (t.category) texts.push_back(&*t.category);
    }
    if (pack.role) texts.push_back(&*pack.role);
    for (const auto* text : texts) {
        if (templatetext::hasControl(*text)) refuse("Package text may not contain control characters.");
    }
}

}  // namespace

// Texts count as equal when they are canonically equivalent, so a pack does not differ merely
// because an accent is encoded another way.
bool TemplatePack::operator==(const TemplatePack& o) const {
    return schemaVersion == o.schemaVersion && same(id, o.id) && same(name, o.name) && same(version, o.version) &&
           same(author, o.author) && same(description, o.description) && same(tags, o.tags) &&
           same(categories, o.categories) && same(role, o.role) && same(phrasebook, o.phrasebook) &&
           same(language, o.language) && remember == o.remember && templates == o.templates;
}

// The complete list of keys allowed at the top level: decode() refuses a pack with a key that is
// not here, so a key that encoded() writes must be listed or the pack could not be read back.
const std::set<std::string>& TemplatePack::packKeys() {
    static const std::set<std::string> keys = {"schemaVersion", "id",         "name",       "version", "author",
                                               "description",   "tags",       "categories", "role",    "phrasebook",
                                               "language",      "remember",   "templates"};
    return keys;
}

const std::set<std::string>& TemplatePack::templateKeys() {
    static const std::set<std::string> keys(Template::codingKeys().begin(), Template::codingKeys().end());
    return keys;
}

const std::set<std::string>& TemplatePack::blankKeys() {
    static const std::set<std::string> keys(Template::blankCodingKeys().begin(), Template::blankCodingKeys().end());
    return keys;
}

// The stages run from cheap to detailed, and later ones rely on earlier ones: the loops over rows
// need templates to be an array of objects, and rules() needs a fully typed pack. Throws on
// failure and never returns a partial pack.
TemplatePack TemplatePack::decode(const std::string& bytes) {
    // Size and nesting are checked on the raw bytes, before the parser allocates anything for
    // them.
    if (bytes.size() > maximumBytes) refuse("Package exceeds 256 KB.");
    // Reading copies values level by level: a deeper package is refused before it is parsed.
    if (!jsonNestsWithin(bytes, maximumNesting)) refuse("Package nests its values more than 32 deep.");
    json root = JSONText::parse(bytes);  // a reading error passes unchanged
    // A lone value such as 5 is reported as unreadable data, while an array is sound JSON of the
    // wrong shape and gets the sentence below.
    if (!root.is_object() && !root.is_array())
        throw std::runtime_error("The data couldn't be read because it isn't in the correct format.");
    if (!root.is_object()) refuse("The package is not a JSON object.");

    int64_t schemaVersion = 0;
    auto sv = root.find("schemaVersion");
    // The version is checked before the keys, and a missing, fractional or different one is
    // refused alike.
    if (sv == root.end() || !isInteger(*sv, &schemaVersion) || schemaVersion != schema) refuse(notAPack);
    // Unknown keys are refused and not skipped: typed() would ignore them, and their content would
    // vanish the next time the pack is written.
    for (const auto& [key, value] : root.items()) {
        if (!packKeys().count(key)) refuse(notAPack);
    }
    auto list = root.find("templates");
    if (list == root.end() || !list->is_array()) refuse(notAPack);
    // These copies outlive the checks because unreadable() needs them to name a template by its
    // trigger.
    std::vector<json> rows;
    for (const auto& item : *list) {
        if (!item.is_object()) refuse(notAPack);
        rows.push_back(item);
    }
    for (const auto& row : rows) {
        for (const auto& [key, value] : row.items()) {
            if (!templateKeys().count(key)) refuse(notAPack);
        }
    }
    for (const auto& row : rows) {
        auto blanks = row.find("blanks");
        // Blanks that are absent or not an object are passed over here; this loop looks only for
        // unknown keys.
        if (blanks == row.end() || !blanks->is_object()) continue;
        for (const auto& [number, blank] : blanks->items()) {
            if (!blank.is_object()) refuse(notAPack);
            for (const auto& [key, value] : blank.items()) {
                if (!blankKeys().count(key)) refuse(notAPack);
            }
        }
    }
    for (const auto& row : rows) {
        auto id = row.find("id");
        // Checked ahead of typed() so that a missing id gets this plain sentence and not one built
        // from a path.
        if (id == row.end() || !id->is_string()) refuse("Every template has an id.");
    }

    TemplatePack pack;
    try {
        pack = typed(root);
    } catch (const DecodingError& error) {
        refuse(unreadable(error, rows));
    }
    rules(pack);
    return pack;
}

// Builds a sentence from the error's path. With the path templates, 2 and a missing key text, it
// gives "Template 3 has no text.", or the trigger in quotation marks in place of the number if
// that row has one.
std::string TemplatePack::unreadable(const DecodingError& error, const std::vector<json>& rows) {
    std::vector<DecodingError::Component> path = error.path;
    bool missing = error.kind == DecodingError::Kind::valueNotFound || error.kind == DecodingError::Kind::keyNotFound;
    // For a missing key the path ends at the object that lacks it, so the key is added to be named
    // like the others.
    if (error.kind == DecodingError::Kind::keyNotFound) path.push_back(error.key);
    std::optional<std::string> key;
    for (const auto& c : path) {
        // The last string wins, which is the innermost key; array positions are passed over.
        if (auto* k = std::get_if<std::string>(&c)) key = *k;
    }
    if (!key) return notAPack;
    std::string subject = "the pack";
    // Three components are the least that lead inside a template: the list, the position and a
    // key. Shorter paths are blamed on the pack.
    if (path.size() >= 3 && std::get_if<std::string>(&path[0]) && *std::get_if<std::string>(&path[0]) == "templates" &&
        std::get_if<int64_t>(&path[1])) {
        int64_t i = *std::get_if<int64_t>(&path[1]);
        const json* row = i >= 0 && i < static_cast<int64_t>(rows.size()) ? &rows[static_cast<std::size_t>(i)] : nullptr;
        auto trigger = row ? row->find("trigger") : json::const_iterator();
        // The row is tested first, so the iterator is not used when the position lies outside
        // rows.
        if (row && trigger != row->end() && trigger->is_string()) subject = open + trigger->get<std::string>() + close;
        else subject = "template " + std::to_string(i + 1);
        // Five components lead inside a blank, giving a subject such as "blank 1 of template 3".
        if (path.size() >= 5 && std::get_if<std::string>(&path[2]) && *std::get_if<std::string>(&path[2]) == "blanks") {
            std::string blank = std::get_if<std::string>(&path[3]) ? *std::get_if<std::string>(&path[3])
                                                                    : std::to_string(*std::get_if<int64_t>(&path[3]));
            subject = "blank " + blank + " of " + subject;
        }
    }
    // Capitalises an ASCII letter by its distance of 32. A subject that opens with a quotation
    // mark stays as it is, since a trigger must be shown exactly as written.
    if (!subject.empty() && subject[0] >= 'a' && subject[0] <= 'z') subject[0] = char(subject[0] - 32);
    if (missing) return subject + " has no " + *key + ".";
    return subject + " has a value for " + open + *key + close + " that this version of Amber Moxel does not read.";
}

// Optional fields are written only when set, so unset and empty survive a round trip as different
// values. The template list is written even when empty, because decode() requires it.
std::string TemplatePack::encoded() const {
    json out = {{"schemaVersion", schemaVersion}, {"id", id},         {"name", name}, {"version", version},
                {"author", author},               {"description", description}};
    if (tags) out["tags"] = *tags;
    if (categories) out["categories"] = *categories;
    if (role) out["role"] = *role;
    if (phrasebook) out["phrasebook"] = *phrasebook;
    if (language) out["language"] = *language;
    if (remember) out["remember"] = *remember;
    out["templates"] = json::array();
    for (const auto& t : templates) out["templates"].push_back(t.toJSON());
    return JSONText::print(out, 2);
}

// A quick guess at whether the bytes are meant as a pack: a JSON object with a templates key.
// Bytes that do not parse give false and no exception; a true result does not mean decode() will
// accept them.
bool TemplatePack::looks(const std::string& bytes) {
    try {
        json root = JSONText::parse(bytes);
        return root.is_object() && root.contains("templates");
    } catch (const std::exception&) {
        return false;
    }
}

// The identity texts are fixed, and tags, role, phrasebook, language and remember stay unset. An
// empty list is fine, since rules() makes an exception for the user's own pack.
TemplatePack TemplatePack::mine(std::vector<Template> list, std::optional<std::vector<std::string>> categories) {
    return TemplatePack(mineID, "My templates", "1.0.0", "You", "Templates you wrote.", std::nullopt,
                        std::move(categories), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(list));
}

bool TemplatePack::isValid(const std::string& trigger) { return templatetext::matches(templatetext::Pattern::trigger, trigger); }

// The same test rules() applies to a pack's id, so the two must change together.
bool TemplatePack::isValidID(const std::string& id) {
    return templatetext::matches(templatetext::Pattern::packID, id) && length(id) <= 100;
}

// ---- Categories and selections

namespace {

std::string trimName(const std::string& name) { return templatetext::trimHorizontal(name); }

}  // namespace

// The key for comparing category names. It is used for comparison alone; the spelling as given is
// what gets stored and shown.
std::string TemplatePack::fold(const std::string& name) { return templatetext::folded(name); }

// Listed categories come first, in their order, followed by those found only on templates. The
// first spelling wins: with Sales listed and templates in Support and Sales, the result is Sales,
// Support.
std::vector<std::string> TemplatePack::categoryNames() const {
    std::vector<std::string> names;
    std::set<std::string> seen;
    auto take = [&](const std::string& name) {
        if (seen.insert(fold(name)).second) names.push_back(name);
    };
    if (categories) {
        for (const auto& c : *categories) take(c);
    }
    for (const auto& t : templates) {
        if (t.category) take(*t.category);
    }
    return names;
}

// Without a category this returns the templates that have none, not all of them.
std::vector<Template> TemplatePack::templatesIn(const std::optional<std::string>& category) const {
    std::vector<Template> out;
    std::string key = category ? fold(*category) : std::string();
    for (const auto& t : templates) {
        if (category ? (t.category && fold(*t.category) == key) : !t.category) out.push_back(t);
    }
    return out;
}

// Requested triggers are lowercased and duplicates collapse in the set, so asking for "Sig", "sig"
// and "bye" when only sig exists gives one template and one missing. The subtraction relies on
// triggers being unique in the pack. The result follows the pack's order, not the request's.
TemplatePack::Picked TemplatePack::picked(const std::vector<std::string>& triggers) const {
    std::set<std::string> wanted;
    for (const auto& t : triggers) wanted.insert(templatetext::lowercased(t));
    Picked out;
    for (const auto& t : templates) {
        if (wanted.count(t.trigger)) out.templates.push_back(t);
    }
    out.missing = static_cast<int64_t>(wanted.size()) - static_cast<int64_t>(out.templates.size());
    return out;
}

// Copies the pack with just the chosen templates, and returns nothing if no id matches. Listed
// categories that no kept template uses are dropped, and a list left empty becomes unset.
std::optional<TemplatePack> TemplatePack::keeping(const std::set<std::string>& ids) const {
    TemplatePack copy = *this;
    copy.templates.clear();
    std::set<std::string> keptCategories;
    for (const auto& t : templates) {
        if (!ids.count(t.id)) continue;
        copy.templates.push_back(t);
        if (t.category) keptCategories.insert(fold(*t.category));
    }
    if (copy.templates.empty()) return std::nullopt;
    if (categories) {
        std::vector<std::string> kept;
        for (const auto& c : *categories) {
            if (keptCategories.count(fold(c))) kept.push_back(c);
        }
        copy.categories = kept.empty() ? std::nullopt : std::optional<std::vector<std::string>>(kept);
    }
    return copy;
}

// Returns the sentence to show, or nothing if the name can be used. With renaming set, the name is
// meant to replace that existing category.
std::optional<std::string> TemplatePack::categoryProblem(const std::string& name,
                                                         const std::optional<std::string>& renaming) const {
    std::string n = trimName(name);
    if (n.empty()) return "A category needs a name.";
    if (length(n) > maximumCategoryName) return "A category name is at most 40 characters.";
    if (templatetext::hasControl(n)) return "A category name is one line.";
    auto names = categoryNames();
    for (const auto& c : names) {
        if (fold(c) != fold(n)) continue;
        // The category being renamed does not clash with itself, so a change of spelling that
        // folds the same is allowed.
        if (renaming && fold(c) == fold(*renaming)) continue;
        return std::string("You already have a category called ") + open + n + close + ".";
    }
    // Renaming does not add a category, so the limit does not apply and a full list can still be
    // edited.
    if (renaming) return std::nullopt;
    if (names.size() >= maximumCategories) return "You can keep up to 40 categories.";
    return std::nullopt;
}

// Stores the merged list, so categories that were known only from templates become listed ones
// too. Nothing changes when the name is refused.
bool TemplatePack::addCategory(const std::string& name) {
    std::string n = trimName(name);
    if (categoryProblem(n)) return false;
    auto names = categoryNames();
    names.push_back(n);
    categories = names;
    return true;
}

// Both checks come before the first write, so a false result leaves the pack as it was.
bool TemplatePack::renameCategory(const std::string& old, const std::string& name) {
    std::string n = trimName(name);
    auto names = categoryNames();
    auto found = std::find_if(names.begin(), names.end(), [&](const std::string& c) { return fold(c) == fold(old); });
    if (found == names.end()) return false;
    if (categoryProblem(n, old)) return false;
    *found = n;
    categories = names;
    // The templates must follow, or categoryNames() would bring the old name back from them.
    for (auto& t : templates) {
        if (t.category && fold(*t.category) == fold(old)) t.category = n;
    }
    return true;
}

// Moves by offset places, negative towards the front. A target outside the list is refused, not
// clamped.
bool TemplatePack::moveCategory(const std::string& name, int64_t offset) {
    auto names = categoryNames();
    if (names.empty()) return false;
    auto found = std::find_if(names.begin(), names.end(), [&](const std::string& c) { return fold(c) == fold(name); });
    if (found == names.end()) return false;
    int64_t i = found - names.begin();
    int64_t target = i + offset;
    if (target < 0 || target >= static_cast<int64_t>(names.size())) return false;
    // Copied first, because erase() destroys the element. The target needs no correction
    // afterwards: moving A by 2 in A, B, C erases to B, C and inserts at 2, giving B, C, A.
    std::string moving = *found;
    names.erase(found);
    names.insert(names.begin() + target, moving);
    categories = names;
    return true;
}

// Templates in the category are kept and merely lose it. Clearing it there is necessary, since
// categoryNames() also collects names from templates.
void TemplatePack::deleteCategory(const std::string& name) {
    std::vector<std::string> kept;
    for (const auto& c : categoryNames()) {
        if (fold(c) != fold(name)) kept.push_back(c);
    }
    categories = kept;
    for (auto& t : templates) {
        if (t.category && fold(*t.category) == fold(name)) t.category.reset();
    }
}

// Puts a template into a category, creating it if needed. No category, or a name that is blank
// after trimming, takes the template out of its present one. False means an unknown trigger or a
// name that was refused.
bool TemplatePack::move(const std::string& trigger, const std::optional<std::string>& category) {
    auto found = std::find_if(templates.begin(), templates.end(), [&](const Template& t) { return t.trigger == trigger; });
    if (found == templates.end()) return false;
    std::string n = category ? trimName(*category) : std::string();
    if (n.empty()) {
        found->category.reset();
        return true;
    }
    for (const auto& c : categoryNames()) {
        if (fold(c) == fold(n)) {
            // Takes the existing spelling, so one category does not appear under two.
            found->category = c;
            return true;
        }
    }
    std::size_t index = static_cast<std::size_t>(found - templates.begin());
    // The category is added before the template is touched, so a refused name leaves the template
    // where it was.
    if (!addCategory(n)) return false;
    templates[index].category = n;
    return true;
}

}  // namespace moxel
