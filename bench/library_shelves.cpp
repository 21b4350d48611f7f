// The library's costs that the user feels: the extensions gallery rebuilt for every key of its
// search, the phrasebook list likewise, the entry search, and opening a large signed index
// (signature check and reading) as each refresh does per shelf.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "Library/ExtensionRegistry.h"
#include "ExtensionStore/ExtensionShelf.h"
#include "ExtensionStore/PhraseShelf.h"
#include "Library/LibrarySearch.h"
#include "Library/SignedFile.h"
#include "models/FeedKeys.h"

namespace {

using namespace moxel;

std::vector<ExtensionRegistry::Entry> entries(int count) {
    std::vector<ExtensionRegistry::Entry> list;
    for (int i = 0; i < count; ++i) {
        ExtensionRegistry::Entry e;
        e.id = "lib.pack" + std::to_string(i);
        e.name = "Pack " + std::to_string(i) + (i % 3 ? " Écriture" : " Writing");
        e.description = "Helps with writing replies, summaries and notes number " + std::to_string(i);
        e.author = "Amber Moxel";
        e.version = "1." + std::to_string(i % 10) + ".0";
        e.path = "extensions/library/extensions/" + e.id + ".js";
        e.tags = std::vector<std::string>{i % 2 ? "writing" : "mail", i % 5 ? "fun" : "work"};
        list.push_back(std::move(e));
    }
    return list;
}

std::vector<ExtensionPackage> installed(int count) {
    std::vector<ExtensionPackage> list;
    for (int i = 0; i < count; ++i) {
        ExtensionPackage p;
        p.id = "lib.pack" + std::to_string(i * 7);
        p.name = "Installed " + std::to_string(i);
        p.version = "1.0.0";
        p.author = "Ana";
        p.description = "Something installed that writes";
        p.terms = std::vector<std::string>{"tort", "Lien", "habeas corpus", "mens rea", "estoppel"};
        list.push_back(std::move(p));
    }
    return list;
}

// One key of a search typed after another: "w", "wr", "wri", … over 500 library entries.
void ExtensionShelfPerKey(benchmark::State& state) {
    ExtensionShelf::Inputs inputs;
    inputs.installed = installed(50);
    inputs.library = entries(int(state.range(0)));
    const std::string query = "writing replies";
    size_t typed = 0;
    for (auto _ : state) {
        typed = typed % query.size() + 1;
        ExtensionShelf::Shelf shelf = ExtensionShelf::make(inputs, query.substr(0, typed));
        benchmark::DoNotOptimize(ExtensionShelf::chips(shelf, ExtensionShelf::Filter::all()));
    }
}
BENCHMARK(ExtensionShelfPerKey)->Arg(100)->Arg(500);

void PhraseShelfPerKey(benchmark::State& state) {
    std::vector<ExtensionPackage> books = installed(50);
    for (auto& book : books) book.schemaVersion = ExtensionPackage::phrasebookSchema;
    std::vector<ExtensionRegistry::Entry> library = entries(int(state.range(0)));
    const std::string query = "habeas corpus";
    size_t typed = 0;
    for (auto _ : state) {
        typed = typed % query.size() + 1;
        benchmark::DoNotOptimize(PhraseShelf::make(books, {}, library, {}, {}, query.substr(0, typed)));
    }
}
BENCHMARK(PhraseShelfPerKey)->Arg(500);

void RegistrySearch(benchmark::State& state) {
    std::vector<ExtensionRegistry::Entry> list = entries(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ExtensionRegistry::search("ecriture notes", list));
}
BENCHMARK(RegistrySearch)->Arg(500);

// A signed index of about 2 MB (the largest accepted), opened with its key and read.
void OpenLargeIndex(benchmark::State& state) {
    test::TemporaryFolder folder;
    test::FeedKey key = test::FeedKey::make(folder.path(), "bench");
    nlohmann::json packages = nlohmann::json::array();
    for (const auto& e : entries(4800)) packages.push_back(ExtensionRegistry::json(e));
    nlohmann::json document = {{"schemaVersion", 2}, {"source", "library"}, {"shelf", "extensions"},
                               {"published", "2026-10-26T12:00:00Z"}, {"packages", packages}};
    const std::string sealed = SignedFile::seal(document.dump(), "bench", key.key);
    state.counters["bytes"] = double(sealed.size());
    for (auto _ : state) {
        auto index = ExtensionRegistry::open(sealed, ExtensionRegistry::Shelf::extensions,
                                             ExtensionRegistry::Source::library, key.publicKey);
        benchmark::DoNotOptimize(index.packages.size());
    }
}
BENCHMARK(OpenLargeIndex)->Unit(benchmark::kMillisecond);

// The template library's search for one query: every previewed template of `range` packs (30
// templates each) ranked, packs kept in shelf order. The lines are built once, as the catalogue
// keeps them.
void LibraryPackSearch(benchmark::State& state) {
    std::vector<ExtensionRegistry::Entry> shelf = entries(int(state.range(0)));
    std::vector<SearchLine> lines;
    for (const auto& entry : shelf) {
        for (int t = 0; t < 30; ++t) {
            Template templ;
            templ.id = std::to_string(t);
            templ.trigger = "reply" + std::to_string(t);
            templ.title = t % 4 ? "Late payment reminder" : "Réponse rapide";
            templ.category = "Billing";
            templ.text = "Dear ${1:name}, your invoice ${2:number} is now overdue. Kind regards.";
            lines.push_back(SearchLine::of({entry.id, entry.name, templ}));
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(LibraryFind::packs("invoice overdue", shelf, lines));
}
BENCHMARK(LibraryPackSearch)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
