#include "ExtensionStore/PhraseShelf.h"

#include <algorithm>

#include "ExtensionStore/ShelfText.h"
#include "Extensions/ExtensionPackage.h"

namespace moxel {

namespace {

std::vector<std::string> texts(const PhraseShelf::Item& item) {
    std::vector<std::string> result = {item.name, item.summary, item.domain.value_or("")};
    if (item.terms) result.insert(result.end(), item.terms->begin(), item.terms->end());
    return result;
}

}  // namespace

PhraseShelf::Shelf PhraseShelf::make(const std::vector<ExtensionPackage>& installed, const std::set<std::string>& off,
                                     const std::vector<ExtensionRegistry::Entry>& library,
                                     const std::set<std::string>& fromLibrary,
                                     const std::map<std::string, ExtensionPackage>& read, std::string_view query) {
    std::vector<std::string> names, ids;
    for (const auto& package : installed) {
        names.push_back(package.name);
        ids.push_back(package.id);
    }
    std::vector<const ExtensionPackage*> sorted;
    for (size_t i : ShelfText::nameOrder(names, ids)) sorted.push_back(&installed[i]);

    std::set<std::string> installedIDs;
    std::vector<Item> installedTiles;
    for (const ExtensionPackage* package : sorted) {
        installedIDs.insert(package->id);
        Item item;
        item.id = package->id;
        item.name = package->name;
        item.summary = package->description;
        item.domain = package->domain;
        item.terms = package->terms.value_or(std::vector<std::string>{});
        item.version = package->version;
        item.author = package->author;
        item.inUse = !off.count(package->id);
        item.local = true;
        item.fromLibrary = fromLibrary.count(package->id) > 0;
        auto entry = std::find_if(library.begin(), library.end(),
                                  [&](const ExtensionRegistry::Entry& e) { return e.id == package->id; });
        if (entry != library.end()) {
            item.entry = *entry;
            if (ExtensionRegistry::isUpdate(entry->version, package->version)) item.update = *entry;
        }
        installedTiles.push_back(std::move(item));
    }

    std::vector<Item> libraryTiles;
    for (const auto& entry : library) {
        if (installedIDs.count(entry.id)) continue;
        Item item;
        item.id = entry.id;
        item.name = entry.name;
        item.version = entry.version;
        item.author = entry.author;
        item.summary = entry.description;
        if (auto found = read.find(entry.id); found != read.end()) {
            item.domain = found->second.domain;
            item.terms = found->second.terms.value_or(std::vector<std::string>{});
        }
        item.fromLibrary = true;
        item.entry = entry;
        libraryTiles.push_back(std::move(item));
    }

    Shelf shelf;
    for (const Item& item : installedTiles) {
        if (item.inUse && matches(query, texts(item))) shelf.inUse.push_back(item);
    }
    for (const Item& item : installedTiles) {
        if (!item.inUse && matches(query, texts(item))) shelf.notInUse.push_back(item);
    }
    for (const Item& item : libraryTiles) {
        if (matches(query, texts(item))) shelf.notInUse.push_back(item);
    }
    return shelf;
}

}  // namespace moxel
