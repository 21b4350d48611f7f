/*
 * Reads a JSON object of usage records, one per key, into typed values and writes a single record
 * back as JSON. Decoding is all or nothing: the first missing or mistyped field throws with its
 * path, and no partial map is returned. Sample texts carrying a marked replacement are split on
 * demand, with the answers kept in a cache shared by the whole process.
 */
#include "Extensions/ExtensionUses.h"

#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Extensions/PackageDecodingError.h"
#include "Extensions/IcuPattern.h"
#include "Platform/Graphemes.h"
#include "Platform/JSONText.h"

namespace moxel {

namespace {

using json = nlohmann::json;

// The key must be present and hold a string; unlike in the optional readers, a null here is a
// wrong type.
std::string requiredText(const json& object, const char* key, const std::string& path) {
    auto found = object.find(key);
    if (found == object.end()) throw PackageDecodingError::missing(path + "." + key);
    if (!found->is_string()) throw PackageDecodingError::wrongType(path + "." + key);
    return found->get<std::string>();
}

std::optional<std::string> optionalText(const json& object, const char* key, const std::string& path) {
    auto found = object.find(key);
    // An explicit null reads the same as an absent key, but any other non-string value still
    // throws instead of being ignored.
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw PackageDecodingError::wrongType(path + "." + key);
    return found->get<std::string>();
}

std::optional<bool> optionalFlag(const json& object, const char* key, const std::string& path) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_boolean()) throw PackageDecodingError::wrongType(path + "." + key);
    return found->get<bool>();
}

// The stored optional may be empty: a text that doesn't match the pattern is remembered as such,
// so it isn't matched again.
struct PartsCache {
    std::mutex lock;
    std::unordered_map<std::string, std::optional<ExtensionUse::Parts>> read;
};

}  // namespace

// With name "Rates", asks "a bank" and sends "the currency" this gives "Rates asks a bank, sending
// the currency." The note follows after a space and supplies its own punctuation.
std::string ExtensionNetworkUse::sentence(std::string_view name) const {
    std::string out = std::string(name) + " asks " + asks + ", sending " + sends + ".";
    if (note) out += " " + *note;
    return out;
}

// True when the asks text mentions each host, ignoring case; an empty set is therefore true.
bool ExtensionNetworkUse::names(const std::set<std::string>& hosts) const {
    std::string lowered = graphemes::lowercased(asks);
    for (const std::string& host : hosts) {
        std::vector<std::string> pieces;
        std::string piece;
        // The added full stop closes the last piece, which would otherwise never be pushed.
        for (char c : graphemes::lowercased(host) + ".") {
            if (c != '.') {
                piece += c;
            } else if (!piece.empty()) {
                pieces.push_back(std::move(piece));
                piece.clear();
            }
        }
        // Only the first label goes, and only when more than two exist: "a.b.c" is looked up as
        // "b.c", while "b.c" stays whole.
        if (pieces.size() > 2) pieces.erase(pieces.begin());
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) joined += (i ? "." : "") + pieces[i];
        if (lowered.find(joined) == std::string::npos) return false;
    }
    return true;
}

// Any choose value, even an empty text, rules this out, whereas mark and fix do so only when true;
// a false flag counts like an absent one.
bool ExtensionUse::isTyped() const { return !choose && !mark.value_or(false) && !fix.value_or(false); }

std::optional<ExtensionUse::Parts> ExtensionUse::parts() const { return partsOf(text); }

std::optional<ExtensionUse::Parts> ExtensionUse::partsOf(const std::string& text) {
    // "Hi [[old => new]] you" splits into "Hi ", "old", "new" and " you". The second part needs at
    // least one character, the third may be empty, and [\s\S] lets every part span line feeds.
    static const IcuPattern pattern("^([\\s\\S]*?)\\[\\[([\\s\\S]+?) => ([\\s\\S]*?)\\]\\]([\\s\\S]*)$");
    static PartsCache cache;
    // Held through the lookup, the match and the insert, so threads take turns; the result is
    // copied out before the lock is released.
    std::lock_guard guard(cache.lock);
    if (auto found = cache.read.find(text); found != cache.read.end()) return found->second;
    std::optional<Parts> answer;
    if (auto match = pattern.find(text); match && match->groups.size() == 4) {
        answer = Parts{match->groups[0].value_or(""), match->groups[1].value_or(""), match->groups[2].value_or(""),
                       match->groups[3].value_or("")};
    }
    // Bounds the memory by dropping everything at once. Callers hold copies, so clearing
    // invalidates nothing they were given.
    if (cache.read.size() > 2000) cache.read.clear();
    cache.read.emplace(text, answer);
    return answer;
}

std::map<std::string, ExtensionUses> ExtensionUses::decode(std::string_view bytes) {
    json top = JSONText::parseOrDiscarded(bytes);
    if (top.is_discarded()) throw PackageDecodingError::notJSON();
    if (!top.is_object()) throw PackageDecodingError::wrongType("");
    std::map<std::string, ExtensionUses> all;
    for (auto it = top.begin(); it != top.end(); ++it) {
        const std::string path = it.key();
        const json& value = it.value();
        if (!value.is_object()) throw PackageDecodingError::wrongType(path);
        ExtensionUses record;
        auto uses = value.find("uses");
        if (uses == value.end()) throw PackageDecodingError::missing(path + ".uses");
        if (!uses->is_array()) throw PackageDecodingError::wrongType(path + ".uses");
        for (std::size_t i = 0; i < uses->size(); ++i) {
            const json& item = (*uses)[i];
            // Names the element in errors, so a bad title in the first use of key "x" is reported
            // at "x.uses[0].title".
            std::string at = path + ".uses[" + std::to_string(i) + "]";
            if (!item.is_object()) throw PackageDecodingError::wrongType(at);
            // The values are matched to the struct's fields by position, so reordering those
            // fields could swap texts without a compile error. Braces also fix the evaluation
            // order: with several bad keys, "where" is reported first.
            record.uses.push_back(ExtensionUse{requiredText(item, "where", at), requiredText(item, "title", at),
                                               requiredText(item, "text", at), optionalText(item, "choose", at),
                                               optionalFlag(item, "mark", at), optionalFlag(item, "fix", at),
                                               optionalText(item, "menubar", at)});
        }
        record.about = optionalText(value, "about", path);
        // A null network counts as none, while a present one must hold both asks and sends.
        if (auto network = value.find("network"); network != value.end() && !network->is_null()) {
            if (!network->is_object()) throw PackageDecodingError::wrongType(path + ".network");
            record.network = ExtensionNetworkUse{requiredText(*network, "asks", path + ".network"),
                                                 requiredText(*network, "sends", path + ".network"),
                                                 optionalText(*network, "note", path + ".network")};
        }
        record.steady = optionalFlag(value, "steady", path);
        record.now = optionalText(value, "now", path);
        record.zone = optionalText(value, "zone", path);
        all.emplace(path, std::move(record));
    }
    return all;
}

// Writes the record without its key in the outer object, which the caller has to add before decode
// can read it again.
nlohmann::ordered_json ExtensionUses::toJSON() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ExtensionUse& use : uses) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["where"] = use.place;
        item["title"] = use.title;
        item["text"] = use.text;
        // These tests ask whether a value is present, not whether it is true: a mark of false is
        // written as false, and an absent one is left out, so decode restores the same difference.
        if (use.choose) item["choose"] = *use.choose;
        if (use.mark) item["mark"] = *use.mark;
        if (use.fix) item["fix"] = *use.fix;
        if (use.menubar) item["menubar"] = *use.menubar;
        list.push_back(std::move(item));
    }
    out["uses"] = std::move(list);
    if (about) out["about"] = *about;
    if (network) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["asks"] = network->asks;
        item["sends"] = network->sends;
        if (network->note) item["note"] = *network->note;
        out["network"] = std::move(item);
    }
    if (steady) out["steady"] = *steady;
    if (now) out["now"] = *now;
    if (zone) out["zone"] = *zone;
    return out;
}

}  // namespace moxel
