/*
 * Works out which phrasebook and template packs belong together, reading the link from the pack's
 * side. The look-ups from a pack all start from phrasebookID, while packs goes the other way,
 * testing each learned pack with it and then adding library entries. Results are copies made from
 * the model's stores and catalogue at the time of the call. Only open changes the model.
 */
#include "LibraryBrowser/Kits.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "App/AppModel.h"
#include "Kit/NameOrder.h"
#include "ExtensionStore/ExtensionServices.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel::Kits {

std::optional<std::string> phrasebookID(const std::string& packID, const AppModel& model) {
    for (const auto& pack : model.templates().packs())
        if (pack.id == packID) {
            if (pack.phrasebook) return pack.phrasebook;
            // A learned pack that names no phrasebook does not settle the matter: the library
            // entry with the same id is asked next.
            break;
        }
    for (const auto& entry : model.extensions().catalog().templates())
        if (entry.id == packID) return entry.phrasebook;
    return std::nullopt;
}

std::optional<std::string> phrasebookName(const std::string& packID, const AppModel& model) {
    auto id = phrasebookID(packID, model);
    if (!id) return std::nullopt;
    // The installed phrasebook's name comes first, so it wins if the library lists the same id
    // under another name.
    for (const auto& book : model.extensions().store().phrasebooks())
        if (book.id == *id) return book.name;
    for (const auto& entry : model.extensions().catalog().phrases())
        if (entry.id == *id) return entry.name;
    return std::nullopt;
}

std::optional<PhraseShelf::Item> phrasebook(const std::string& packID, const AppModel& model) {
    auto id = phrasebookID(packID, model);
    if (!id) return std::nullopt;
    const ExtensionStore& store = model.extensions().store();
    const LibraryCatalog& catalog = model.extensions().catalog();
    PhraseShelf::Shelf shelf = PhraseShelf::make(store.phrasebooks(), store.disabled(), catalog.phrases(),
                                                 store.fromLibrary(), catalog.phrasePackages(), "");
    for (const auto* items : {&shelf.inUse, &shelf.notInUse})
        for (const auto& item : *items)
            if (item.id == *id) return item;
    return std::nullopt;
}

std::vector<Pack> packs(const std::string& book, const AppModel& model) {
    const auto& shelf = model.extensions().catalog().templates();
    auto entryOf = [&](const std::string& id) -> std::optional<ExtensionRegistry::Entry> {
        for (const auto& e : shelf)
            if (e.id == id) return e;
        return std::nullopt;
    };
    std::vector<Pack> list;
    std::set<std::string> learned;
    for (const auto& pack : model.templates().packs()) {
        // Collected before the filter, so it holds every learned pack. If learned pack "a" names
        // phrasebook "x" and the library's "a" names "y", the list for "y" leaves "a" out.
        learned.insert(pack.id);
        // A pack without any phrasebook gives an empty optional, which equals no id and is skipped
        // too.
        if (pack.isMine() || phrasebookID(pack.id, model) != book) continue;
        list.push_back({pack.id, pack.name, pack.description, true, entryOf(pack.id)});
    }
    for (const auto& e : shelf)
        if (e.phrasebook == book && !learned.count(e.id)) list.push_back({e.id, e.name, e.description, false, e});
    // The sort has to be stable: learned packs were pushed first, and that alone keeps them ahead
    // of library packs of equal name.
    std::stable_sort(list.begin(), list.end(),
                     [](const Pack& a, const Pack& b) { return NameOrder::compare(a.name, b.name) < 0; });
    return list;
}

void open(const Pack& pack, const std::string& phrasebook, AppModel& model) {
    model.templates().setQuery("");
    Destination destination;
    destination.tab = MainTab::templates;
    TemplatesRoute route;
    if (pack.known) {
        route.scope = {TemplateScope::Kind::pack, pack.id};
        destination.templates = route;
        model.show(destination);
        return;
    }
    // Stored before the onboarding check, so the link is in the model even when no page is shown
    // yet, and before show, so it is in place when the library opens.
    model.libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, pack.id, std::nullopt};
    model.libraryLinkFrom = "the " + phrasebook + " phrasebook";
    if (!model.onboardingComplete()) return;
    route.scope = {TemplateScope::Kind::library, ""};
    destination.templates = route;
    model.show(destination);
}

std::string helps(const std::optional<std::string>& domain) {
    std::string words = "its words";
    if (domain) {
        std::string field = *domain;
        // Only a capital followed by a small letter is lowered: "Medicine" gives "the words of
        // medicine", while "IT" keeps its capitals. The casts matter because these functions are
        // undefined for negative char values.
        if (field.size() >= 2 && std::isupper(static_cast<unsigned char>(field[0])) &&
            std::islower(static_cast<unsigned char>(field[1])))
            field[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(field[0])));
        words = "the words of " + field;
    }
    return "While it\u2019s in use, Moxel\u2019s suggestions use " + words + " where they fit, in what you write between templates.";
}

}  // namespace moxel::Kits
