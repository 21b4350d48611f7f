#include "AddOns/AddOnsTexts.h"

#include <QString>
#include <algorithm>
#include <unordered_set>

#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "ExtensionStore/PhraseShelf.h"
#include "Kit/NameOrder.h"
#include "Library/LibraryCatalog.h"
#include "Models/ModelUpdateWords.h"

namespace moxel {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Without white space or line breaks at either end, Unicode's included (no-break and wide spaces,
// line and paragraph separators).
std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

std::vector<std::string> split(const std::string& text, bool anySpace) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (anySpace ? isSpace(c) : c == ' ') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

const std::vector<std::string>& AddOns::featured() {
    static const std::vector<std::string> ids{"community.date",       "community.money", "community.timer",
                                              "community.calculator", "community.unit",  "community.translate"};
    return ids;
}

std::vector<AddOns::Card> AddOns::cards(const std::vector<ExtensionPackage>& installed,
                                        const std::set<std::string>& builtIn, const std::set<std::string>& off,
                                        const std::vector<ExtensionRegistry::Entry>& library,
                                        const std::map<std::string, ExtensionUses>& uses,
                                        const std::function<std::vector<std::string>(const ExtensionPackage&)>& commands,
                                        const std::function<bool(const ExtensionPackage&)>& actions, int count) {
    std::vector<const ExtensionPackage*> own;
    std::unordered_set<std::string> ownIDs, libraryIDs;
    for (const auto& package : installed) {
        if (builtIn.count(package.id)) continue;
        own.push_back(&package);
        ownIDs.insert(package.id);
    }
    for (const auto& entry : library) libraryIDs.insert(entry.id);

    std::vector<std::string> ids;
    for (const auto& id : featured())
        if (ownIDs.count(id) || libraryIDs.count(id)) ids.push_back(id);

    const auto& featuredIDs = featured();
    std::vector<const ExtensionPackage*> rest;
    for (const auto* package : own)
        if (std::find(featuredIDs.begin(), featuredIDs.end(), package->id) == featuredIDs.end()) rest.push_back(package);
    std::stable_sort(rest.begin(), rest.end(), [](const ExtensionPackage* a, const ExtensionPackage* b) {
        return NameOrder::compare(a->name, b->name) < 0;
    });

    const size_t wanted = size_t(std::max(count, 1));
    for (const auto* package : rest) {
        if (ids.size() < wanted) {
            ids.push_back(package->id);
            continue;
        }
        // Take the place of the last featured extension that only the library offers.
        auto freed = std::find_if(ids.rbegin(), ids.rend(), [&](const std::string& id) { return !ownIDs.count(id); });
        if (freed == ids.rend()) break;
        ids.erase(std::next(freed).base());
        ids.push_back(package->id);
    }
    if (ids.size() > wanted) ids.resize(wanted);

    std::vector<Card> out;
    for (const auto& id : ids) {
        auto package = std::find_if(installed.begin(), installed.end(), [&](const auto& p) { return p.id == id; });
        if (package != installed.end()) {
            Card card{id, package->name, firstSentence(package->description), Card::Use::none(),
                      off.count(id) ? Card::State::off : Card::State::added};
            const auto names = commands(*package);
            if (!names.empty()) card.use = Card::Use::slash(names.front());
            else if (actions(*package)) card.use = Card::Use::actions();
            out.push_back(std::move(card));
            continue;
        }
        auto entry = std::find_if(library.begin(), library.end(), [&](const auto& e) { return e.id == id; });
        if (entry == library.end()) continue;
        auto found = uses.find(id);
        out.push_back(Card{id, entry->name, firstSentence(entry->description),
                           use(*entry, found == uses.end() ? nullptr : &found->second), Card::State::add});
    }
    return out;
}

std::string AddOns::firstSentence(const std::string& text) {
    const std::string whole = trimmed(text);
    for (size_t i = 0; i < whole.size(); ++i) {
        const char c = whole[i];
        if (c != '.' && c != '!' && c != '?') continue;
        if (i + 1 == whole.size() || whole[i + 1] == ' ') return whole.substr(0, i + 1);
    }
    return whole;
}

std::optional<AddOns::Card::Use> AddOns::command(const ExtensionUses* uses) {
    if (!uses) return std::nullopt;
    auto typed = std::find_if(uses->uses.begin(), uses->uses.end(), [](const ExtensionUse& u) { return u.isTyped(); });
    if (typed == uses->uses.end()) return std::nullopt;
    const auto parts = typed->parts();
    if (!parts) return std::nullopt;
    const auto words = split(parts->typed, true);
    if (words.empty() || !startsWith(words.front(), "/")) return std::nullopt;
    if (startsWith(words.front(), "//")) return Card::Use::slash(ExtensionPackage::doubleSlash);
    return Card::Use::slash(words.front().substr(1));
}

AddOns::Card::Use AddOns::use(const ExtensionRegistry::Entry& entry, const ExtensionUses* uses) {
    if (auto typed = command(uses)) return *typed;
    if (uses && std::any_of(uses->uses.begin(), uses->uses.end(), [](const auto& u) { return u.choose.has_value(); }))
        return Card::Use::actions();
    if (std::any_of(entry.capabilities.begin(), entry.capabilities.end(),
                    [](const std::string& c) { return c.find("action") != std::string::npos; }))
        return Card::Use::actions();
    return Card::Use::none();
}

std::optional<std::string> AddOns::addedNote(const std::set<std::string>& installed,
                                             const std::vector<ExtensionRegistry::Entry>& library) {
    if (library.empty()) return std::nullopt;
    const auto known = std::count_if(library.begin(), library.end(), [&](const auto& e) { return installed.count(e.id) > 0; });
    return "Moxel knows " + std::to_string(known) + " of " + std::to_string(library.size());
}

std::optional<std::string> AddOns::renamed(const std::string& typed, const std::vector<std::string>& names) {
    const auto pieces = split(typed, false);
    if (pieces.empty() || !startsWith(pieces.front(), "/")) return std::nullopt;
    const auto has = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    // What follows the slash name, counted from where the name stands (after any spaces).
    const size_t start = typed.find(pieces.front());
    if (startsWith(pieces.front(), "//")) {
        if (has(ExtensionPackage::doubleSlash)) return typed;
        if (names.empty()) return std::nullopt;
        return "/" + names.front() + " " + typed.substr(start + 2);
    }
    const std::string name = pieces.front().substr(1);
    if (names.empty() || has(name)) return typed;
    return "/" + names.front() + typed.substr(start + pieces.front().size());
}

std::string AddOns::tryExample(const std::string& id, const std::string& command, ExtensionServices& extensions) {
    auto& store = extensions.store();
    std::vector<std::string> names{command};
    const auto& installed = store.installed();
    auto package = std::find_if(installed.begin(), installed.end(), [&](const auto& p) { return p.id == id; });
    if (package != installed.end()) {
        names.clear();
        for (const auto& entry : package->slashCommands(store.values(*package))) names.push_back(entry.name);
    }
    const auto& uses = extensions.catalog().uses();
    if (auto found = uses.find(id); found != uses.end()) {
        for (const auto& example : found->second.uses) {
            if (!example.isTyped()) continue;
            const auto parts = example.parts();
            if (!parts) continue;
            if (auto text = renamed(parts->typed, names)) return *text;
        }
    }
    return command == ExtensionPackage::doubleSlash ? std::string("//") : "/" + command;
}

std::string AddOns::sentence(const std::vector<std::string>& items) {
    if (items.empty()) return {};
    if (items.size() == 1) return items.front();
    std::string out;
    for (size_t i = 0; i + 1 < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + " and " + items.back();
}

std::string AddOns::sizes(const BuiltInModel& model, const std::string& joiner) {
    if (model.instructionsID)
        return ModelUpdateWords::fileSize(model.bytes) + ", plus a " + ModelUpdateWords::fileSize(model.instructions().bytes) +
               " model for instructions";
    std::string line = ModelUpdateWords::fileSize(model.downloadBytes());
    if (model.memoryGB >= 9) line += joiner + "needs " + std::to_string(model.memoryGB) + " GB of memory";
    return line;
}

AddOns::PhrasebookNote AddOns::phrasebookNote(const std::vector<ExtensionPackage>& on) {
    if (on.empty())
        return {"Moxel tells its model your field, and its suggestions use a phrasebook\u2019s words when they fit.", {}};
    std::vector<std::vector<std::string>> showcases;
    size_t longest = 0;
    std::vector<std::string> names;
    for (const auto& package : on) {
        showcases.push_back(PhraseShelf::showcase(package.terms.value_or(std::vector<std::string>{}), 3));
        longest = std::max(longest, showcases.back().size());
        names.push_back(package.name);
    }
    std::vector<std::string> words;
    for (size_t pass = 0; pass < longest; ++pass)
        for (const auto& terms : showcases)
            if (pass < terms.size() && words.size() < 3) words.push_back(terms[pass]);
    if (words.empty()) return {"Using " + sentence(names) + ".", {}};
    return {"Using " + sentence(names) + ", so suggestions use words like " + sentence(words) + " when they fit.", words};
}

}  // namespace moxel
