// The counts model: kept in the preferences, counting only once the user was told, the
// company's and this computer's switches and IT's block, and sending passes week by week.
#include <gtest/gtest.h>

#include <deque>

#include "Platform/MemoryPreferences.h"
#include "Team/TeamCounts.h"

using namespace moxel;

namespace {

// The model and the expected values share this one calendar, so both place a moment in the same
// week.
Calendar utc() { return Calendar{}; }

// A scripted service: it notes what it is sent, then answers or throws as the test laid down. The
// other requests give nothing, as sending counts is what these tests need.
struct Service final : TeamService {
    // One outcome per request, in order; none left: counted.
    std::deque<std::function<TemplateCountsAnswer()>> outcomes;
    std::vector<std::pair<std::string, std::map<std::string, int64_t>>> sent;
    std::optional<CompanyMembership> membership() const override { return std::nullopt; }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override { return std::nullopt; }
    std::optional<VerifiedTeamPack> teamPack(const std::string&) const override { return std::nullopt; }
    std::optional<CompanyDetails> companyDetails(const std::string&) const override { return std::nullopt; }
    TemplateCountsAnswer sendTemplateCounts(const std::string& week, const std::map<std::string, int64_t>& uses) override {
        // Noted before the outcome runs, so a request that ends in a throw still shows up in the
        // number of requests.
        sent.emplace_back(week, uses);
        if (outcomes.empty()) return TemplateCountsAnswer::counted;
        // Copied and taken off the queue before it is called. An outcome that throws would
        // otherwise stay in front and answer the next request too.
        auto next = outcomes.front();
        outcomes.pop_front();
        return next();
    }
};

// The order of the members matters: make() reads preferences and clock, so both stand above
// counts. The model's clock function holds this rig's address, so a rig has to stay where it was
// built for as long as its model is in use.
struct CountsRig {
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    // Wednesday 5 March 2025 at 10:00, in the week that starts on Monday 3 March.
    Date clock = *utc().date(2025, 3, 5) + std::chrono::hours(10);  // a Wednesday
    std::unique_ptr<TeamCounts> counts = make();
    // Another model on the same preferences and clock. What it knows can come only from what an
    // earlier model stored.
    std::unique_ptr<TeamCounts> make() {
        return std::make_unique<TeamCounts>(preferences, [this] { return clock; }, utc());
    }
    void weeksLater(int n) { clock += std::chrono::days(7 * n); }
};

// The declared return type lets a lambda that just throws convert to a function returning
// TemplateCountsAnswer, which a lambda returning void would not.
TemplateCountsAnswer throws(TeamServiceError error) { throw error; }

}  // namespace

TEST(TeamCounts, NothingIsCountedBeforeTheUserIsTold) {
    CountsRig rig;
    rig.counts->heard(true, "lid-1");
    EXPECT_TRUE(rig.counts->noteDue());
    // A use before the user is told is dropped, not saved up: after told() below, one more use
    // makes the count 1 and not 2.
    rig.counts->typed("team.a");
    EXPECT_TRUE(rig.counts->state().weeks.empty());
    // The first pass after the reply sends nothing: not told.
    Service service;
    rig.counts->send(service);
    EXPECT_TRUE(service.sent.empty());
    rig.counts->told();
    // Typed with capitals, counted as "team.a": identifiers are folded to lower case before they
    // become keys.
    rig.counts->typed("Team.A");
    EXPECT_EQ(rig.counts->state().thisWeek(rig.clock, utc()), (TemplateCounts::Uses{{"team.a", 1}}));
    // The same reply again changes nothing; the note stays until closed.
    rig.counts->heard(true, "lid-1");
    EXPECT_TRUE(rig.counts->state().told.has_value());
    rig.counts->closeNote();
    EXPECT_FALSE(rig.counts->noteDue());
    // A model made again reads it all back.
    auto again = rig.make();
    // The whole state is compared, so a field that is not stored and read back fails here.
    EXPECT_EQ(again->state(), rig.counts->state());
    EXPECT_TRUE(again->known());
}

// Text blocks when it reads no, false or 0 in any mix of cases, once spaces and tabs around it are
// gone: " NO " blocks. Line breaks are not trimmed, so "\n0\n" does not, and neither does the
// number 0, as it is neither text nor a Boolean.
TEST(TeamCounts, ITBlocksWithFalseLikeValues) {
    struct Case {
        const char* what;
        std::optional<PreferenceValue> value;
        bool blocked;
    } cases[] = {
        {"absent", std::nullopt, false},
        {"Boolean false", PreferenceValue(false), true},
        {"Boolean true", PreferenceValue(true), false},
        {"NO with spaces", PreferenceValue(" NO "), true},
        {"False", PreferenceValue("False"), true},
        {"0 with a tab", PreferenceValue("\t0"), true},
        {"no and more words", PreferenceValue("no thanks"), false},
        {"0 in line breaks", PreferenceValue("\n0\n"), false},
        {"a number", PreferenceValue(int64_t(0)), false},
    };
    for (const Case& c : cases) {
        CountsRig rig;
        // The model was made a line earlier, so it has to notice a block that arrives after its
        // construction.
        if (c.value) rig.preferences->set(*c.value, TeamCounts::blockKey);
        rig.counts->heard(true, "lid-1");
        EXPECT_EQ(rig.counts->blocked(), c.blocked) << c.what;
        EXPECT_EQ(rig.counts->noteDue(), !c.blocked) << c.what;
        // Telling is done in the blocked cases too. Counting then stays off because of the block,
        // not because the user was not told.
        rig.counts->told();
        EXPECT_EQ(rig.counts->counting(), !c.blocked) << c.what;
    }
}

TEST(TeamCounts, AnotherTeamStartsAfreshAndTheCompanySwitchingOffStops) {
    CountsRig rig;
    rig.counts->heard(true, "lid-1");
    rig.counts->closeNote();
    rig.counts->typed("team.a");
    TemplateCounts before = rig.counts->state();
    before.sent = TemplateCounts::Sent{"2025-02-24", rig.clock, {{"team.a", 2}}};
    rig.counts->reset();
    EXPECT_EQ(rig.counts->state(), TemplateCounts());
    rig.counts->heard(true, "lid-1");
    rig.counts->closeNote();
    rig.counts->typed("team.a");
    // A reply naming another team throws away what was kept for lid-1: the uses, the telling and
    // the closed note. Comparing with a state that has just a team and a switch shows that nothing
    // is carried over, and the note is due again.
    rig.counts->heard(true, "lid-2");
    TemplateCounts fresh;
    fresh.team = "lid-2";
    fresh.on = true;
    EXPECT_EQ(rig.counts->state(), fresh);
    EXPECT_TRUE(rig.counts->noteDue());
    rig.counts->heard(false, "lid-2");
    fresh.on = false;
    EXPECT_EQ(rig.counts->state(), fresh);
}

TEST(TeamCounts, CountThisMacOffDropsTheWeekAndOnAgainDoesNotTellAgain) {
    CountsRig rig;
    rig.counts->heard(true, "lid-1");
    rig.counts->told();
    rig.counts->typed("team.a");
    // Kept to compare with later: switching off and on must leave this same moment, not set a new
    // one.
    auto told = rig.counts->state().told;
    rig.counts->setThisMac(false);
    EXPECT_TRUE(rig.counts->state().weeks.empty());
    EXPECT_FALSE(rig.counts->noteDue());
    rig.counts->typed("team.a");
    EXPECT_TRUE(rig.counts->state().weeks.empty());
    // This computer's choice has its own preference key, beside the one the counts are stored
    // under.
    EXPECT_EQ(rig.preferences->object(TeamCounts::thisMacKey), PreferenceValue(false));
    rig.counts->setThisMac(true);
    EXPECT_EQ(rig.counts->state().told, told);
    // The use of team.a dropped at switching off does not come back, and the one typed while off
    // was not counted, so team.b stands alone below.
    EXPECT_TRUE(rig.counts->state().weeks.empty());
    rig.counts->typed("team.b");
    EXPECT_EQ(rig.counts->state().thisWeek(rig.clock, utc()), (TemplateCounts::Uses{{"team.b", 1}}));
    // closeNote() is not called in this test, yet a model read afresh from the preferences has no
    // note to show.
    EXPECT_FALSE(rig.make()->noteDue());
}

// Three past weeks wait, the middle one without uses, and the clock stands in the week of 24
// March. Counted, already, settled and invalid_week each take their week off the list and go on;
// unreachable and rate_limited stop the pass and keep the week for later; counts_off stops it,
// empties the list and switches counting off. Only a counted answer moves the week shown as sent.
TEST(TeamCounts, SendingPassesWeekByWeek) {
    struct Case {
        const char* what;
        std::vector<std::function<TemplateCountsAnswer()>> outcomes;
        std::size_t requests;
        std::vector<std::string> left;
        std::optional<std::string> sentWeek;
        bool on;
    } cases[] = {
        {"all counted", {}, 3, {"2025-03-24"}, "2025-03-17", true},
        {"invalid week in the middle", {[] { return TemplateCountsAnswer::counted; }, [] { return throws(TeamServiceError::refused("invalid_week")); }},
         3, {"2025-03-24"}, "2025-03-17", true},
        {"unreachable in the middle", {[] { return TemplateCountsAnswer::counted; }, [] { return throws(TeamServiceError::unreachable()); }},
         2, {"2025-03-10", "2025-03-17", "2025-03-24"}, "2025-03-03", true},
        {"rate limited first", {[] { return throws(TeamServiceError::refused("rate_limited")); }},
         1, {"2025-03-03", "2025-03-10", "2025-03-17", "2025-03-24"}, std::nullopt, true},
        {"already and settled keep the earlier sent week",
         {[] { return TemplateCountsAnswer::counted; }, [] { return TemplateCountsAnswer::already; }, [] { return TemplateCountsAnswer::settled; }},
         3, {"2025-03-24"}, "2025-03-03", true},
        {"counts off stops", {[] { return throws(TeamServiceError::refused("counts_off")); }}, 1, {}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        TemplateCounts state;
        state.team = "lid-1";
        state.on = true;
        state.told = *utc().date(2025, 3, 4);
        state.noteClosed = true;
        state.weeks = {{"2025-03-03", {{"team.a", 1}}}, {"2025-03-10", {}}, {"2025-03-17", {{"team.b", 2}}}};
        CountsRig run;
        run.clock = *utc().date(2025, 3, 26);
        std::string text = state.encoded();
        // The state is put into the preferences as a stored one would be, as the bytes of its
        // text. The model made with the rig read an empty store, so the next line replaces it with
        // one that reads this.
        run.preferences->set(PreferenceValue(PreferenceBytes(text.begin(), text.end())), TeamCounts::countsKey);
        run.counts = run.make();
        Service service;
        service.outcomes.assign(c.outcomes.begin(), c.outcomes.end());
        run.counts->send(service);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(service.sent.size(), c.requests);
        // The oldest week goes first, whatever the answers are.
        if (!service.sent.empty()) EXPECT_EQ(service.sent.front().first, "2025-03-03");
        std::vector<std::string> left;
        // The current week is in the list after a pass though nothing was typed in it, which is
        // why 2025-03-24 is expected in the cases that stay on.
        for (const auto& [week, uses] : run.counts->state().weeks) left.push_back(week);
        EXPECT_EQ(left, c.left);
        auto sent = run.counts->state().sent;
        EXPECT_EQ(sent ? std::optional(sent->week) : std::nullopt, c.sentWeek);
        EXPECT_EQ(run.counts->state().on, c.on);
    }
}
