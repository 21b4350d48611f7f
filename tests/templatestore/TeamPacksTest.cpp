// Team packs and company details: fetched off the main thread, kept as tokens in the local
// folder (never the synced one), refused when older than what was kept for the membership,
// swept when the reply no longer holds them, cleared when the membership ends, and fetched one
// after another when asked twice.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "TemplateStore/TemplateFiles.h"
#include "templatestore/StoreRig.h"

using namespace moxel;
using namespace moxel::test;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Tokens are JSON here: {"lid", "version", "pack"} or {"lid", "version", "values"}; they verify
// when their lid is the membership's. The signed form belongs to the team service client.
std::string packToken(const std::string& lid, int64_t version, const TemplatePack& pack) {
    return json{{"lid", lid}, {"version", version}, {"pack", json::parse(pack.encoded())}}.dump();
}

std::string companyToken(const std::string& lid, int64_t version, std::map<std::string, std::string> values) {
    return json{{"lid", lid}, {"version", version}, {"values", values}}.dump();
}

struct TeamStandIn final : TeamService {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::optional<CompanyMembership> member = CompanyMembership{"lid-1", std::string("Fernhill"), std::nullopt};
    std::deque<std::function<std::optional<TeamTemplatesReply>()>> replies;
    std::vector<std::optional<std::string>> etags;
    bool holdRequests = false;
    int requests = 0;

    std::optional<CompanyMembership> membership() const override {
        std::lock_guard lock(mutex);
        return member;
    }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>& etag) override {
        std::function<std::optional<TeamTemplatesReply>()> reply;
        {
            std::unique_lock lock(mutex);
            etags.push_back(etag);
            ++requests;
            changed.notify_all();
            changed.wait(lock, [&] { return !holdRequests; });
            if (replies.empty()) return std::nullopt;
            reply = replies.front();
            replies.pop_front();
        }
        return reply();
    }
    std::optional<VerifiedTeamPack> teamPack(const std::string& token) const override {
        auto j = json::parse(token, nullptr, false);
        if (j.is_discarded() || !member || j.value("lid", "") != member->lid) return std::nullopt;
        try {
            return VerifiedTeamPack{TemplatePack::decode(j["pack"].dump()), j["version"].get<int64_t>(), std::nullopt};
        } catch (...) {
            return std::nullopt;
        }
    }
    std::optional<CompanyDetails> companyDetails(const std::string& token) const override {
        auto j = json::parse(token, nullptr, false);
        if (j.is_discarded() || !member || j.value("lid", "") != member->lid) return std::nullopt;
        return CompanyDetails{j["values"].get<std::map<std::string, std::string>>(), j["version"].get<int64_t>(), std::nullopt};
    }
    void release() {
        std::lock_guard lock(mutex);
        holdRequests = false;
        changed.notify_all();
    }
};

struct Counts final : TeamUseCounts {
    bool stored = true;
    std::vector<std::pair<bool, std::string>> heardList;
    int sends = 0, resets = 0;
    bool known() const override { return stored; }
    void heard(bool counting, const std::string& lid) override { heardList.emplace_back(counting, lid); }
    void send(TeamService&) override { ++sends; }
    void reset() override { ++resets; }
};

TemplatePack teamPack(const std::string& id, const std::string& name, const std::string& trigger) {
    return makePack(id, name, {makeTemplate(trigger, "team " + trigger)});
}

struct TeamRig : StoreRig {
    std::shared_ptr<TeamStandIn> team = std::make_shared<TeamStandIn>();
    std::shared_ptr<Counts> counts = std::make_shared<Counts>();
    TemplateStore& make() {
        return loaded([this](TemplateStore::Dependencies& d) {
            d.teamService = team;
            d.counts = counts;
        });
    }
    void fetch() {
        bool done = false;
        store->updateTeam([&] { done = true; });
        for (int i = 0; i < 100 && !done; ++i) queue->runNext();
        ASSERT_TRUE(done);
    }
    void reply(TeamTemplatesReply r) { team->replies.push_back([r] { return r; }); }
};

}  // namespace

TEST(TeamPacks, KeepsTheReplyInTheLocalFolder) {
    PinnedMoment pinned;
    TeamRig rig;
    auto& store = rig.make();
    rig.reply({{packToken("lid-1", 3, teamPack("team.support", "Support", "hi")),
                packToken("lid-1", 1, teamPack("team.alpha", "Alpha", "yo")), packToken("other", 1, teamPack("team.x", "X", "x"))},
               {"admin@fernhill.example"},
               companyToken("lid-1", 2, {{"name", "Fernhill"}}),
               true,
               std::string("etag-1")});
    rig.fetch();
    ASSERT_EQ(store.team().size(), 2u);
    EXPECT_EQ(store.team()[0].name, "Alpha");
    EXPECT_TRUE(fs::exists(rig.storage() / "TeamTemplates" / "team.support.amt1"));
    EXPECT_FALSE(fs::exists(rig.storage() / "TeamTemplates" / "team.x.amt1"));
    EXPECT_EQ(store.company()->value("name"), "Fernhill");
    EXPECT_EQ(store.admins(), std::vector<std::string>{"admin@fernhill.example"});
    EXPECT_EQ(rig.preferences->string("teamTemplatesETag"), "etag-1");
    EXPECT_EQ(rig.counts->heardList.back(), (std::pair<bool, std::string>{true, "lid-1"}));
    EXPECT_EQ(rig.counts->sends, 1);
    EXPECT_EQ(rig.team->etags.back(), std::nullopt);
    EXPECT_EQ(store.expanding("hi")->template_.text, "team hi");

    // An older version of a kept pack leaves the kept file; the same version is written again.
    rig.reply({{packToken("lid-1", 2, teamPack("team.support", "Support", "old")),
                packToken("lid-1", 1, teamPack("team.alpha", "Alpha", "yo"))},
               {"admin@fernhill.example"}, companyToken("lid-1", 1, {{"name", "Older"}}), true, std::nullopt});
    rig.fetch();
    EXPECT_EQ(rig.team->etags.back(), "etag-1");
    EXPECT_EQ(store.expanding("hi")->template_.text, "team hi");
    EXPECT_EQ(store.company()->value("name"), "Fernhill");
    EXPECT_FALSE(rig.preferences->string("teamTemplatesETag"));

    // A reply without packs sweeps them; a reply without company details deletes them.
    rig.reply({{}, {}, std::nullopt, false, std::nullopt});
    rig.fetch();
    EXPECT_TRUE(store.team().empty());
    EXPECT_FALSE(store.teamSaved());
    EXPECT_FALSE(store.company());
    EXPECT_FALSE(fs::exists(rig.storage() / "TeamTemplates" / "company.amc1"));

    // A new membership starts with fresh version guards.
    rig.team->member = CompanyMembership{"lid-2", std::nullopt, std::nullopt};
    rig.reply({{packToken("lid-2", 1, teamPack("team.support", "Support", "fresh"))}, {}, std::nullopt, false, std::nullopt});
    rig.fetch();
    EXPECT_EQ(store.expanding("fresh")->template_.text, "team fresh");
}

TEST(TeamPacks, StaysInTheLocalFolderWhenTemplatesAreSynced) {
    PinnedMoment pinned;
    TeamRig rig;
    auto& store = rig.make();
    ASSERT_TRUE(store.setInICloud(true, (rig.folder.path() / "Sync").string()));
    rig.reply({{packToken("lid-1", 1, teamPack("team.support", "Support", "hi"))}, {}, std::nullopt, false, std::nullopt});
    rig.fetch();
    EXPECT_TRUE(fs::exists(rig.storage() / "TeamTemplates" / "team.support.amt1"));
    EXPECT_FALSE(fs::exists(rig.folder.path() / "Sync" / "TeamTemplates"));
}

// A policy that turns the synced folder off brings the templates kept there back to this
// computer, both when the store starts under it and when a membership carrying it arrives later.
TEST(TeamPacks, APolicyWithoutTheSyncedFolderBringsTheTemplatesBack) {
    CompanyPolicy noSync = CompanyPolicy::open();
    noSync.iCloudSync = false;
    struct Case {
        const char* name;
        std::optional<CompanyPolicy> policy;
        bool atStart;  // the membership is there when the store starts, else it comes later
        bool staysSynced;
    };
    const std::vector<Case> cases = {
        {"no policy, at start", std::nullopt, true, true},
        {"open policy, later", CompanyPolicy::open(), false, true},
        {"no synced folder, at start", noSync, true, false},
        {"no synced folder, later", noSync, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PinnedMoment pinned;
        TeamRig rig;
        const fs::path sync = rig.folder.path() / "Sync";
        rig.team->member = std::nullopt;
        {
            auto& store = rig.make();
            writeText(rig.storage() / "MyTemplates.json",
                      TemplatePack::mine({makeTemplate("sig", "Best, Ned")}, std::nullopt).encoded());
            store.load();
            ASSERT_TRUE(store.setInICloud(true, sync.string()));
            store.stop();
        }
        if (c.atStart) rig.team->member = CompanyMembership{"lid-1", std::string("Fernhill"), c.policy};
        auto& store = rig.StoreRig::make([&](TemplateStore::Dependencies& d) {
            d.teamService = rig.team;
            d.counts = rig.counts;
        });
        rig.started();
        EXPECT_EQ(store.inICloud(), !c.atStart || c.staysSynced);
        if (!c.atStart) {
            rig.team->member = CompanyMembership{"lid-1", std::string("Fernhill"), c.policy};
            rig.fetch();
        }
        EXPECT_EQ(store.inICloud(), c.staysSynced);
        EXPECT_EQ(store.root(), c.staysSynced ? sync : rig.storage());
        EXPECT_EQ(triggersOf(store.mine()), std::vector<std::string>{"sig"}) << "nothing is lost on the way";
    }
}

TEST(TeamPacks, ClearsWhenTheMembershipEnds) {
    PinnedMoment pinned;
    TeamRig rig;
    auto& store = rig.make();
    rig.reply({{packToken("lid-1", 1, teamPack("team.support", "Support", "hi"))}, {"a@b.example"},
               companyToken("lid-1", 1, {{"name", "Fernhill"}}), true, std::string("e")});
    rig.fetch();
    ASSERT_FALSE(store.team().empty());

    rig.team->replies.push_back([]() -> std::optional<TeamTemplatesReply> {
        throw TeamServiceError(TeamServiceError::Kind::unreachable);
    });
    rig.fetch();
    EXPECT_FALSE(store.team().empty());
    EXPECT_EQ(rig.counts->sends, 1);

    rig.team->replies.push_back([]() -> std::optional<TeamTemplatesReply> {
        throw TeamServiceError(TeamServiceError::Kind::refused, "lapsed");
    });
    rig.fetch();
    EXPECT_TRUE(store.team().empty());
    EXPECT_FALSE(store.company());
    EXPECT_TRUE(store.admins().empty());
    EXPECT_FALSE(rig.preferences->object("teamTemplatesETag"));
    EXPECT_EQ(rig.counts->resets, 1);
    EXPECT_FALSE(fs::exists(rig.storage() / "TeamTemplates"));

    // No membership: cleared again, nothing asked.
    rig.team->member.reset();
    int asked = rig.team->requests;
    rig.fetch();
    EXPECT_EQ(rig.team->requests, asked);
}

TEST(TeamPacks, RunsOneFetchAfterAnother) {
    PinnedMoment pinned;
    TeamRig rig;
    auto& store = rig.make();
    rig.team->holdRequests = true;
    rig.reply({{}, {}, std::nullopt, false, std::nullopt});
    rig.reply({{}, {}, std::nullopt, false, std::nullopt});
    int done = 0;
    store.updateTeam([&] { ++done; });
    store.updateTeam([&] { ++done; });
    {
        std::unique_lock lock(rig.team->mutex);
        rig.team->changed.wait(lock, [&] { return rig.team->requests == 1; });
    }
    EXPECT_EQ(rig.team->requests, 1);
    rig.team->release();
    for (int i = 0; i < 100 && done < 2; ++i) rig.queue->runNext();
    EXPECT_EQ(done, 2);
    EXPECT_EQ(rig.team->requests, 2);
}
