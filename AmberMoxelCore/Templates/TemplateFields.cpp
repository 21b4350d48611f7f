/*
 * Reads the document of template fields strictly into groups, kinds, options and fields, writes it
 * back, and looks fields up by name. The shared copy from list() is decoded on first use, and a
 * document that does not read ends the program. Lookups go from exact to loose: listed() wants the
 * very name, field() can also make up a field under a group that allows own keys, and closest()
 * and glued() find what a mistyped name may have meant. Pointers returned by lookups point into
 * the object's own vectors, so they last only as long as those stay unchanged.
 */
#include "Templates/TemplateFields.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Platform/JSONText.h"
#include "Text/TemplateText.h"

namespace moxel {

using nlohmann::json;

// The spelling used in the document both ways: encoded() writes it and kindFrom() searches by it,
// so a kind added here must also join the list there.
std::string rawValue(TemplateField::Kind kind) {
    switch (kind) {
    case TemplateField::Kind::name: return "name";
    case TemplateField::Kind::words: return "words";
    case TemplateField::Kind::multiline: return "multiline";
    case TemplateField::Kind::date: return "date";
    case TemplateField::Kind::time: return "time";
    }
    return "words";
}

std::string rawValue(TemplateField::Empty empty) {
    switch (empty) {
    case TemplateField::Empty::askOnce: return "ask-once";
    case TemplateField::Empty::ask: return "ask";
    case TemplateField::Empty::nothing: return "nothing";
    case TemplateField::Empty::never: return "never";
    }
    return "nothing";
}

namespace {

// ---- Strict reading: a required key missing or null fails, a wrong type fails, unknown keys
// are passed over.
[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    // Gives messages such as "document.version: missing". Because it never returns, callers can
    // use a pointer or end a function right after it without another branch.
    throw std::runtime_error(path + ": " + why);
}

const json& object(const json& value, const std::string& path) {
    if (!value.is_object()) refuse(path, "not an object");
    return value;
}

const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    // Null is treated as absent. Optional readers then give nothing and required ones report
    // "missing", with no separate case for null.
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string text(const json& object, const char* key, const std::string& path) {
    const json* value = member(object, key);
    if (!value) refuse(path + "." + key, "missing");
    if (!value->is_string()) refuse(path + "." + key, "not a string");
    return value->get<std::string>();
}

std::optional<std::string> optionalText(const json& object, const char* key, const std::string& path) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) refuse(path + "." + key, "not a string");
    return value->get<std::string>();
}

// Returns a reference into the parsed document, so loops over it run without a copy and the
// document must outlive them.
const json& array(const json& object, const char* key, const std::string& path) {
    const json* value = member(object, key);
    if (!value) refuse(path + "." + key, "missing");
    if (!value->is_array()) refuse(path + "." + key, "not an array");
    return *value;
}

TemplateField::Kind kindFrom(const std::string& raw, const std::string& path) {
    for (auto k : {TemplateField::Kind::name, TemplateField::Kind::words, TemplateField::Kind::multiline,
                   TemplateField::Kind::date, TemplateField::Kind::time}) {
        if (rawValue(k) == raw) return k;
    }
    // The unknown word goes into the message, so the entry can be found in the document.
    refuse(path, "no kind \"" + raw + "\"");
}

TemplateField::Empty emptyFrom(const std::string& raw, const std::string& path) {
    for (auto e : {TemplateField::Empty::askOnce, TemplateField::Empty::ask, TemplateField::Empty::nothing,
                   TemplateField::Empty::never}) {
        if (rawValue(e) == raw) return e;
    }
    refuse(path, "no empty rule \"" + raw + "\"");
}

TemplateFields::Option optionFrom(const json& value, const std::string& path) {
    object(value, path);
    // The braces evaluate from left to right, so a missing option is reported before a missing
    // label.
    return {text(value, "option", path), text(value, "label", path), optionalText(value, "about", path)};
}

void put(json& out, const char* key, const std::optional<std::string>& value) {
    if (value) out[key] = *value;
}

json optionJSON(const TemplateFields::Option& o) {
    json out = {{"option", o.option}, {"label", o.label}};
    put(out, "about", o.about);
    return out;
}

}  // namespace

TemplateFields TemplateFields::decode(const std::string& bytes) {
    json root;
    try {
        root = JSONText::parse(bytes);
    } catch (const json::exception& e) {
        // Parser errors become runtime_error, the same type refuse() throws, so a caller can
        // handle bad syntax and bad content alike.
        throw std::runtime_error(e.what());
    }
    object(root, "document");
    TemplateFields doc;
    doc.about = text(root, "about", "document");
    const json* version = member(root, "version");
    if (!version) refuse("document.version", "missing");
    if (version->is_number_integer()) {
        doc.version = version->get<int64_t>();
    } else if (version->is_number_float() && std::floor(version->get<double>()) == version->get<double>()) {
        doc.version = static_cast<int64_t>(version->get<double>());
    } else {
        refuse("document.version", "not a whole number");
    }
    const json* sample = member(root, "sample");
    if (!sample) refuse("document.sample", "missing");
    object(*sample, "document.sample");
    doc.sample = {text(*sample, "about", "sample"), text(*sample, "now", "sample"), text(*sample, "timeZone", "sample"),
                  text(*sample, "locale", "sample")};
    for (const auto& g : array(root, "groups", "document")) {
        object(g, "group");
        Group group{text(g, "group", "group"), text(g, "label", "group"), optionalText(g, "prefix", "group"),
                    std::nullopt, text(g, "from", "group")};
        // Left unset when absent, so encoded() can omit it again instead of writing false. field()
        // treats unset as false.
        if (const json* own = member(g, "own")) {
            if (!own->is_boolean()) refuse("group.own", "not a boolean");
            group.own = own->get<bool>();
        }
        doc.groups.push_back(std::move(group));
    }
    for (const auto& k : array(root, "kinds", "document")) {
        object(k, "kind");
        Kind kind;
        kind.kind = kindFrom(text(k, "kind", "kind"), "kind.kind");
        kind.label = text(k, "label", "kind");
        for (const auto& o : array(k, "options", "kind")) kind.options.push_back(optionFrom(o, "kind.options"));
        kind.day = optionalText(k, "day", "kind");
        kind.offset = optionalText(k, "offset", "kind");
        kind.pattern = optionalText(k, "pattern", "kind");
        doc.kinds.push_back(std::move(kind));
    }
    for (const auto& o : array(root, "options", "document")) doc.options.push_back(optionFrom(o, "options"));
    for (const auto& f : array(root, "fields", "document")) {
        object(f, "field");
        TemplateField field;
        // The name is read first because the path is built from it: for a field named abc, a later
        // error reads "field abc.label: missing". Only a missing name has to be reported as plain
        // "field".
        field.name = text(f, "name", "field");
        std::string path = "field " + field.name;
        field.group = text(f, "group", path);
        field.label = text(f, "label", path);
        // The member has a trailing underscore because short is a reserved word; the JSON key has
        // none.
        field.short_ = optionalText(f, "short", path);
        field.symbol = text(f, "symbol", path);
        field.kind = kindFrom(text(f, "kind", path), path + ".kind");
        field.example = text(f, "example", path);
        for (const auto& e : array(f, "options", path)) {
            object(e, path + ".options");
            field.options.push_back({text(e, "option", path), text(e, "example", path)});
        }
        field.empty = emptyFrom(text(f, "empty", path), path + ".empty");
        // An empty needs object still sets the member, with both parts unset, and encoded() writes
        // it back as {}.
        if (const json* needs = member(f, "needs")) {
            object(*needs, path + ".needs");
            field.needs = TemplateField::Needs{optionalText(*needs, "permission", path),
                                               optionalText(*needs, "setting", path)};
        }
        field.since = text(f, "since", path);
        doc.fields.push_back(std::move(field));
    }
    return doc;
}

// The counterpart of decode(): a key added in one must be added in the other, or it is lost on the
// way through. Unset optionals are omitted, and list order is kept.
std::string TemplateFields::encoded() const {
    json root;
    root["about"] = about;
    root["version"] = version;
    root["sample"] = {{"about", sample.about}, {"now", sample.now}, {"timeZone", sample.timeZone}, {"locale", sample.locale}};
    // Set to an array up front, as are the other lists. With no entries the value would otherwise
    // be null, which decode() reports as missing.
    root["groups"] = json::array();
    for (const auto& g : groups) {
        json out = {{"group", g.group}, {"label", g.label}, {"from", g.from}};
        put(out, "prefix", g.prefix);
        if (g.own) out["own"] = *g.own;
        root["groups"].push_back(out);
    }
    root["kinds"] = json::array();
    for (const auto& k : kinds) {
        json out = {{"kind", rawValue(k.kind)}, {"label", k.label}, {"options", json::array()}};
        for (const auto& o : k.options) out["options"].push_back(optionJSON(o));
        put(out, "day", k.day);
        put(out, "offset", k.offset);
        put(out, "pattern", k.pattern);
        root["kinds"].push_back(out);
    }
    root["options"] = json::array();
    for (const auto& o : options) root["options"].push_back(optionJSON(o));
    root["fields"] = json::array();
    for (const auto& f : fields) {
        json out = {{"name", f.name},        {"group", f.group},     {"label", f.label},
                    {"symbol", f.symbol},    {"kind", rawValue(f.kind)}, {"example", f.example},
                    {"options", json::array()}, {"empty", rawValue(f.empty)}, {"since", f.since}};
        put(out, "short", f.short_);
        for (const auto& e : f.options) out["options"].push_back({{"option", e.option}, {"example", e.example}});
        if (f.needs) {
            json needs = json::object();
            put(needs, "permission", f.needs->permission);
            put(needs, "setting", f.needs->setting);
            out["needs"] = needs;
        }
        root["fields"].push_back(out);
    }
    return JSONText::print(root, 2);
}

const TemplateFields& TemplateFields::list() {
    // Initialised once, even when several threads call first. The object is never deleted, so the
    // reference stays valid during program exit too.
    static const TemplateFields* schema = [] {
        try {
            return new TemplateFields(decode(document()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "library/schema/fields.json does not read: %s\n", e.what());
            // No caller gets an empty or partial schema: the reason is printed and the program
            // stops.
            std::abort();
        }
    }();
    return *schema;
}

const TemplateField* TemplateFields::listed(const std::string& name) const {
    for (const auto& f : fields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

std::optional<TemplateField> TemplateFields::field(const std::string& name) const {
    // Listed fields come first, so a made-up field can't hide a real one with the same name. The
    // result is a copy, since a made-up field has no place in the list.
    if (const TemplateField* found = listed(name)) return *found;
    const Group* owner = nullptr;
    for (const auto& g : groups) {
        // rfind with position 0 tests only the start of the name. The first group that fits is
        // taken, so group order decides where prefixes overlap.
        if (g.own.value_or(false) && g.prefix && name.rfind(*g.prefix, 0) == 0) {
            owner = &g;
            break;
        }
    }
    if (!owner) return std::nullopt;
    // The group's first field is the model for symbol, empty rule, needs and since. A group
    // without fields therefore gives no own fields, and reordering fields can change what is made
    // up.
    const TemplateField* basis = nullptr;
    for (const auto& f : fields) {
        if (f.group == owner->group) {
            basis = &f;
            break;
        }
    }
    if (!basis) return std::nullopt;
    std::string key = name.substr(owner->prefix->size());
    if (!isOwnKey(key)) return std::nullopt;
    std::string words = key;
    for (char& c : words) {
        if (c == '-') c = ' ';
    }
    // Only the first word of the model's label is kept. With a label "My name" and the key
    // work-phone, the new label is "My work phone" and the short one "Work phone".
    std::string first;
    for (const auto& w : templatetext::whiteSpaceWords(basis->label)) {
        first = w;
        break;
    }
    TemplateField made;
    made.name = name;
    made.group = owner->group;
    made.label = first.empty() ? words : first + " " + words;
    std::string shortLabel = words;
    // Only a to z is raised, by the ASCII gap of 32; a first character outside that range stays as
    // it is.
    if (!shortLabel.empty() && shortLabel[0] >= 'a' && shortLabel[0] <= 'z') shortLabel[0] = char(shortLabel[0] - 32);
    made.short_ = shortLabel;
    made.symbol = basis->symbol;
    made.kind = TemplateField::Kind::words;
    made.empty = basis->empty;
    made.needs = basis->needs;
    made.since = basis->since;
    return made;
}

const TemplateFields::Kind* TemplateFields::kind(TemplateField::Kind k) const {
    for (const auto& entry : kinds) {
        if (entry.kind == k) return &entry;
    }
    return nullptr;
}

const TemplateFields::Group* TemplateFields::group(const std::string& id) const {
    for (const auto& g : groups) {
        if (g.group == id) return &g;
    }
    return nullptr;
}

bool TemplateFields::isOwnKey(const std::string& text) { return templatetext::matches(templatetext::Pattern::ownKey, text); }

// Counts the insertions, deletions, replacements and swaps of neighbours that turn one text into
// the other. Cell d[i][j] holds the count for the first i characters of a and the first j of b.
int64_t TemplateFields::distance(const std::string& a, const std::string& b) {
    auto x = templatetext::characters(a);
    auto y = templatetext::characters(b);
    const std::size_t n = x.size(), m = y.size();
    if (n == 0) return static_cast<int64_t>(m);
    if (m == 0) return static_cast<int64_t>(n);
    std::vector<std::vector<int64_t>> d(n + 1, std::vector<int64_t>(m + 1, 0));
    // Reaching an empty text costs one deletion per character, and starting from one costs one
    // insertion each. These edges must be filled before the loops read them.
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int64_t>(i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int64_t>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            int64_t cost = x[i - 1] == y[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of two neighbours costs 1, not 2: for "naem" and "name" the last cell takes
            // d[2][2] + 1 = 1. The index tests keep i - 2 and j - 2 from passing below zero.
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

// Tries three readings in order: the name as a label, as a bare name within "me", and as a
// misspelling. The first two return at once, without the distance limit.
const TemplateField* TemplateFields::closest(const std::string& name, const std::optional<std::string>& inGroup) const {
    std::vector<const TemplateField*> candidates;
    for (const auto& f : fields) {
        if (!inGroup || f.group == *inGroup) candidates.push_back(&f);
    }
    std::string lower = templatetext::lowercased(name);
    std::string key;
    for (char c : lower) {
        // Labels are words, so the name is brought to that form: "my-name" becomes "my name".
        // Straight apostrophes are dropped here and curly ones from the label below, so both sides
        // lose them.
        if (c == '\'') continue;
        key += (c == '-' || c == '_') ? ' ' : c;
    }
    static const std::string rightQuote = "\xE2\x80\x99";
    for (const auto* f : candidates) {
        std::string label = templatetext::lowercased(f->label);
        // The search resumes at the same position because erasing moves the rest of the label
        // there.
        for (std::size_t at = label.find(rightQuote); at != std::string::npos; at = label.find(rightQuote, at))
            label.erase(at, rightQuote.size());
        if (label == key) return f;
    }
    // A name with a dot already states its group, so the prefix is only added when there is none:
    // "email" can match "me.email".
    if (lower.find('.') == std::string::npos) {
        for (const auto* f : candidates) {
            if (f->group == "me" && f->name == "me." + lower) return f;
        }
    }
    const TemplateField* best = nullptr;
    int64_t bestDistance = 0;
    for (const auto* f : candidates) {
        int64_t d = distance(lower, f->name);
        // Strictly less, so among equally close fields the first listed one wins.
        if (!best || d < bestDistance) {
            best = f;
            bestDistance = d;
        }
    }
    // An exact name needs no suggestion. One that differs only in capitals still gets one, since
    // the distance was taken from the lowercased form and is 0.
    if (!best || best->name == name) return nullptr;
    std::size_t length = templatetext::count(name);
    // Short names allow fewer edits, as two changes in five characters could reach an unrelated
    // field. "me.emial" has 8 characters and is one swap from "me.email", so it passes.
    if ((length > 5 && bestDistance > 2) || (length <= 5 && bestDistance > 1)) return nullptr;
    return best;
}

const TemplateField* TemplateFields::glued(const std::string& name) const {
    // Splits at the first sign and keeps the sign with the second part: "abc+1" is looked up as
    // abc and asks whether that field takes "+1".
    std::size_t sign = name.find_first_of("+-");
    if (sign == std::string::npos) return nullptr;
    const TemplateField* f = listed(name.substr(0, sign));
    if (!f) return nullptr;
    // Only date and time fields can carry such a tail; for another kind takes() isn't even asked.
    if ((f->kind == TemplateField::Kind::date || f->kind == TemplateField::Kind::time) && f->takes(name.substr(sign)))
        return f;
    return nullptr;
}

}  // namespace moxel
