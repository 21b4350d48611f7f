// A team refresh of the template store: a reply of 50 signed team pack tokens (each pack of 20
// templates) verified one by one, written to the local folder and loaded back, through the
// company's service over a reply in memory (no network), timed from the request to the packs
// in the store.
#include <benchmark/benchmark.h>

#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "Team/CompanyTeamService.h"
#include "TemplateStore/TemplateStore.h"
#include "models/FeedKeys.h"
#include "support/TeamTokens.h"

using namespace moxel;
using namespace moxel::test;

namespace {

// Answers at once from memory, so the timed part holds no waiting for a server. The template call
// ignores its arguments and gives the same tokens each time, which makes every iteration equal.
struct CannedService final : TeamServiceAPI {
    std::vector<std::string> tokens;
    std::optional<TeamTemplatesReply> teamTemplates(const std::string&, const std::string&,
                                                    const std::optional<std::string>&) override {
        return TeamTemplatesReply{tokens, {}, std::nullopt, false, std::nullopt};
    }
    TemplateCountsAnswer templateCounts(const std::string&, const std::string&, const std::string&,
                                        const std::map<std::string, int64_t>&) override {
        return TemplateCountsAnswer::counted;
    }
    std::string sendTemplate(const std::string&, const std::string&, const std::string&,
                             const std::optional<std::string>&) override {
        return "s";
    }
};

// Uses only the low four bits, so a byte takes two calls: hex(n >> 4) and then hex(n).
char hex(int n) { return "0123456789abcdef"[n & 15]; }

TemplatePack pack(int p) {
    std::vector<Template> list;
    for (int t = 0; t < 20; ++t) {
        Template x;
        // The fixed part has 32 characters and the four hex digits added below complete a
        // 36-character UUID. Pack 49 and template 19 end in "3113" (0x31, 0x13). The ids stay
        // unique as long as both numbers are below 256.
        std::string id = "3f2504e0-4f89-41d3-9a0c-0305e82c";
        id += hex(p >> 4);
        id += hex(p);
        id += hex(t >> 4);
        id += hex(t);
        x.id = id;
        x.trigger = "team" + std::to_string(p) + "x" + std::to_string(t);
        x.text = "Hello ${1:name}, thanks for the order " + std::to_string(t) + " from pack " + std::to_string(p) + ".";
        list.push_back(x);
    }
    return TemplatePack("team.bench" + std::to_string(p), "Bench " + std::to_string(p), "1.0.0", "Admins", "", std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(list));
}

// Keys, tokens and service are made once; each iteration then refreshes a new store over an empty
// folder.
void TeamRefreshOf50Packs(benchmark::State& state) {
    TemporaryFolder folder;
    FeedKey key = FeedKey::make(folder.path(), "company");
    auto canned = std::make_shared<CannedService>();
    // Signing happens before the loop, so only verification is timed. The key pair and "lid-1"
    // must be the same ones the service is given below, as the tokens are made out for them.
    for (int p = 0; p < 50; ++p) canned->tokens.push_back(TeamPackSigning::sign(pack(p), "lid-1", 1, key.privatePEM));
    auto service = std::make_shared<CompanyTeamService>(CompanyTeamService::Inputs{
        canned, [] { return std::optional<std::string>("token"); }, "device", key.publicKey,
        CompanyMembership{"lid-1", std::string("Bench"), std::nullopt}, {}});
    // Runs tasks only when asked, which lets this thread drive the refresh to its end without an
    // event loop.
    auto queue = std::make_shared<ManualMainQueue>();
    for (auto _ : state) {
        state.PauseTiming();
        // Removes what the last iteration wrote, so each refresh starts with no packs on disk and
        // has all 50 to write.
        std::filesystem::remove_all(folder.path() / "store");
        std::filesystem::create_directories(folder.path() / "store");
        // A new store with new preferences, so nothing remembered from the last refresh can
        // shorten this one.
        TemplateStore store(TemplateStore::Dependencies{std::make_shared<MemoryPreferences>(), folder.path() / "store", queue,
                                                        nullptr, {}, service, nullptr, nullptr, nullptr,
                                                        folder.path() / "no-shipped"});
        state.ResumeTiming();
        bool done = false;
        // The callback sets a local flag by reference, and the loop below runs queued tasks until
        // it is set. The time therefore covers everything up to the store's own report that it is
        // done.
        store.updateTeam([&] { done = true; });
        while (!done) queue->runNext();
        // Checks that all 50 packs reached the store; with fewer, less work was done and the time
        // would not be comparable. The iteration still goes on to the cleanup below.
        if (store.team().size() != 50) state.SkipWithError("not every pack was kept");
        state.PauseTiming();
        // Stops the store and then runs the tasks still queued while it exists. The queue outlives
        // the store, so tasks left in it would otherwise run in the next iteration.
        store.stop();
        queue->drain();
        state.ResumeTiming();
    }
}
// Five iterations are enough for a figure here, as each one verifies, writes and loads 50 packs,
// or 1,000 templates.
BENCHMARK(TeamRefreshOf50Packs)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
