// Templates: parsing and rendering a large set of templates, the template offer look-up per
// typed key (which must stay flat as the number of templates grows), and a store load of 20
// packs from a real folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/MomentSource.h"
#include "Templates/TemplateOffers.h"

using namespace moxel;

namespace {

SnippetMoment moment() {
    return SnippetMoment{dateFromSeconds(1792242300), Calendar{"Europe/London", "en_GB"}, "en_GB"};
}

const char* const words[] = {"thanks", "order",  "delivery", "refund", "meeting", "invoice", "welcome", "support",
                             "account", "update", "schedule", "project", "review",  "payment", "contract", "visit"};

// A template of a few lines with blanks, a choice, a section and fields, different for each n.
Template make(int n) {
    std::mt19937 random(static_cast<unsigned>(n));
    auto word = [&] { return std::string(words[random() % 16]); };
    Template t;
    t.id = Template::newID();
    t.trigger = "t" + std::to_string(n);
    t.text = "Thank you for your " + word() + " " + word() + " number " + std::to_string(n) + ", ${1:customer}.\n" +
             "We will ${2|send,bring|} it ${2=send:by post|bring:in person} on ${date|+3bd|long}.\n" + "Kind " +
             word() + " from ${me.name|first}, " + word() + " " + word() + " team$0";
    return t;
}

std::vector<TemplatePack> packs(int count) {
    std::vector<TemplatePack> out;
    for (int start = 0; start < count; start += 250) {
        std::vector<Template> list;
        for (int n = start; n < std::min(count, start + 250); ++n) list.push_back(make(n));
        out.push_back(TemplatePack("library.bench" + std::to_string(start), "Bench", "1.0.0", "Bench", "", std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(list)));
    }
    return out;
}

void ParseAndRender2000(benchmark::State& state) {
    auto all = packs(2000);
    SnippetValues values = {{"me.name", "Ned Farrow"}};
    for (auto _ : state) {
        int64_t length = 0;
        for (const auto& pack : all) {
            for (const auto& t : pack.templates) {
                Snippet s = Snippet::parse(t.text, values, moment());
                length += static_cast<int64_t>(s.render({{1, "Lia"}}, {}, {{2, {"bring"}}}).text.size());
            }
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(ParseAndRender2000)->Unit(benchmark::kMillisecond);

// One look-up per typed key of a line, over indexes of 250 to 2,000 templates.
void OfferPerKey(benchmark::State& state) {
    MomentSource::setShared(std::make_shared<FixedMomentSource>(moment()));
    TemplateOffers offers(packs(static_cast<int>(state.range(0))), {}, moment().now);
    // Every key of the first line of one template, once it is long enough to be looked up (four
    // words and 15 characters): each key finds lines and weighs up to 50 of them.
    const std::string text = make(137).text;
    const std::string line = text.substr(0, text.find('$'));
    std::vector<std::string> typed;
    for (std::size_t key = 20; key <= line.size(); ++key) typed.push_back(line.substr(0, key));
    std::size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(offers.offer(typed[at], moment()));
        at = (at + 1) % typed.size();
    }
    state.counters["templates"] = static_cast<double>(state.range(0));
}
BENCHMARK(OfferPerKey)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// One look-up whose best line is a template's single line of 4,000 characters, the most a text
// holds. Argument 1: the line begins with an escaped backslash, so the rendered line never begins
// with the typed words and every prefix of it is compared.
void OfferOnALongLine(benchmark::State& state) {
    MomentSource::setShared(std::make_shared<FixedMomentSource>(moment()));
    const bool escaped = state.range(0) == 1;
    Template t;
    t.id = Template::newID();
    t.trigger = "long";
    t.text = escaped ? "Thank you for your \\\\order" : "Thank you for your order";
    for (int n = 0; t.text.size() < 3990; ++n) t.text += std::string(" ") + words[n % 16];
    TemplateOffers offers({TemplatePack("library.long", "Long", "1.0.0", "Bench", "", std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, {t})},
                          {}, moment().now);
    const std::string typed = escaped ? "Thank you for your \\\\or" : "Thank you for your or";
    for (auto _ : state) benchmark::DoNotOptimize(offers.offer(typed, moment()));
}
BENCHMARK(OfferOnALongLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BuildOffers2000(benchmark::State& state) {
    auto all = packs(2000);
    for (auto _ : state) benchmark::DoNotOptimize(TemplateOffers(all, {}, moment().now));
}
BENCHMARK(BuildOffers2000)->Unit(benchmark::kMillisecond);

void StoreLoad20Packs(benchmark::State& state) {
    auto folder = std::filesystem::temp_directory_path() / ("moxel-bench-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Templates");
    std::vector<Template> all;
    for (auto& pack : packs(2000)) all.insert(all.end(), pack.templates.begin(), pack.templates.end());
    for (int p = 0; p < 20; ++p) {
        TemplatePack pack("library.bench" + std::to_string(p), "Bench", "1.0.0", "Bench", "", std::nullopt, std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                          std::vector<Template>(all.begin() + p * 100, all.begin() + p * 100 + 100));
        std::ofstream(folder / "Templates" / (pack.id + ".json")) << pack.encoded();
    }
    TemplateStore::Dependencies d;
    d.preferences = std::make_shared<MemoryPreferences>();
    d.storageRoot = folder;
    d.mainQueue = std::make_shared<ManualMainQueue>();
    TemplateStore store(std::move(d));
    for (auto _ : state) {
        store.load();
        benchmark::DoNotOptimize(store.packs().size());
    }
    state.counters["packs"] = static_cast<double>(store.packs().size());
    std::filesystem::remove_all(folder);
}
BENCHMARK(StoreLoad20Packs)->Unit(benchmark::kMillisecond);

}  // namespace
