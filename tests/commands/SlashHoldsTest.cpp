// A slash word or an emoji query being typed in another application's field: the read holds the
// suggestion back, opens the caret menu there and prepares the command the word would run; a
// word that has ended leaves the line to the finished-command check; keys a read does not show
// yet are read for again.
#include <gtest/gtest.h>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Line = SuggestionPipeline::LineCommand;

// The hooks that build installs write what the pipeline asks of the menus into presented and
// closes, and the tests compare those lists with the pipeline's own pendingLine and calls.
class SlashHolds : public PipelineFixture {
protected:
    // Must run before the first key. The callback more is applied last, so a test can add a hook
    // or replace one that is set here.
    void build(const std::function<void(Hooks&)>& more = nullptr) {
        settings.templatePrefix = ";";
        extend([this, more](Hooks& s) {
            s.slashCommand = [](const std::string&) { return false; };
            // Only "tr" and "translate" are commands here.
            s.lineCommand = [](const std::string& before, const std::string&,
                               const std::optional<FieldSnapshot>&) -> std::optional<Line> {
                // The size must be greater than the name's so that the slash fits in front. "Hi
                // /tr" has 6 characters, so its last 3 are "/tr" and match; "Hi /tra" ends in
                // "tra" and yields no command.
                for (const std::string name : {"tr", "translate"})
                    if (before.size() > name.size() && before.substr(before.size() - name.size() - 1) == "/" + name)
                        return Line{int64_t(name.size() + 1), name, false, {}};
                return std::nullopt;
            };
            s.presentSlash = [this](const FieldSnapshot& f) { presented.push_back(f.context.prefix); };
            s.holdEmoji = [this](const FieldSnapshot& f) { return emojiOn && f.context.prefix.find("::") != std::string::npos; };
            s.closeMenus = [this](bool slash, bool emoji) { closes.emplace_back(slash, emoji); };
            if (more) more(s);
        });
    }
    // Puts all but the last character in the field and types that one, so the read is caused by a
    // key; tick(0) then runs what is due at once. prefix must not be empty, since size() - 1 would
    // wrap round.
    void shows(const std::string& prefix) {
        field.prefix = prefix.substr(0, prefix.size() - 1);
        type(prefix.substr(prefix.size() - 1));
        tick(0);
    }
    std::vector<std::string> presented;
    std::vector<std::pair<bool, bool>> closes;
    bool emojiOn = true;
};

TEST_F(SlashHolds, ASlashWordHoldsTheSuggestionOpensTheMenuAndPreparesItsCommand) {
    struct Case {
        const char* name;
        std::string prefix;
        bool menu;                       // the slash menu was offered the read
        std::optional<std::string> line;  // the command prepared
        bool modelAsked;
    };
    const std::vector<Case> cases = {
        {"the slash alone holds and prepares nothing", "Hi /", true, std::nullopt, false},
        {"a word that is a command prepares it", "Hi /tr", true, "tr", false},
        {"a word that is no command only holds", "Hi /tra", true, std::nullopt, false},
        {"two slashes hold", "Hi //", true, std::nullopt, false},
        {"a template trigger holds", "Hi ;sig", true, std::nullopt, false},
        {"a space ends the word: no hold", "Hi /translate hello", false, std::nullopt, true},
        {"a slash inside a word is no slash word", "and/or", false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        // The set-up is run again by hand for each row; presented and closes belong to this class,
        // so the base set-up cannot empty them and they are cleared below.
        SetUp();
        build();
        presented.clear();
        closes.clear();
        shows(c.prefix);
        EXPECT_EQ(presented, c.menu ? std::vector<std::string>{c.prefix} : std::vector<std::string>{}) << c.name;
        EXPECT_EQ(pipeline().pendingLine().has_value(), c.line.has_value()) << c.name;
        if (c.line && pipeline().pendingLine()) EXPECT_EQ(pipeline().pendingLine()->command.label, *c.line) << c.name;
        EXPECT_EQ(pipeline().heldLine().has_value(), c.line.has_value()) << c.name;
        EXPECT_EQ(!calls.empty(), c.modelAsked) << c.name;
        // A read that is not held must close the slash menu and the emoji menu in one call; other
        // calls may stand beside it.
        if (!c.menu) EXPECT_NE(std::find(closes.begin(), closes.end(), std::make_pair(true, true)), closes.end()) << c.name;
        tick(3);
        if (c.menu) EXPECT_TRUE(records.empty()) << c.name << ": a held read has no deadline to miss";
    }
}

TEST_F(SlashHolds, AnEmojiQueryHoldsAndDropsAPreparedCommand) {
    build();
    shows("Hi /tr");
    ASSERT_TRUE(pipeline().pendingLine());
    presented.clear();
    shows("Hi /tr ::jo");
    EXPECT_FALSE(pipeline().pendingLine()) << "an emoji query clears the prepared command";
    EXPECT_TRUE(presented.empty()) << "the emoji menu took the read";
    EXPECT_TRUE(calls.empty());

    // With the emoji menu off the trigger is text like any other.
    SetUp();
    emojiOn = false;
    build();
    shows("Hi ::jo");
    EXPECT_FALSE(calls.empty());
}

TEST_F(SlashHolds, KeysTheReadDoesNotShowYetAreReadForAgainAfterTheMenusWait) {
    int rereads = 0;
    build([&](Hooks& s) {
        s.menuReread = [&](const std::string& prefix) -> std::optional<double> {
            // Four characters, "Hi /", ask for another read after 0.03 s; six let the read go on
            // to the menu.
            if (prefix.size() >= 6) return std::nullopt;  // "Hi /tr" shows the keys
            ++rereads;
            return 0.03;
        };
    });
    const int readsBefore = field.reads;
    shows("Hi /");
    EXPECT_EQ(rereads, 1);
    EXPECT_TRUE(presented.empty()) << "the menu waits for the keys";
    field.prefix = "Hi /tr";
    // 0.029 and then 0.002 make 0.031 s, so the two checks stand on either side of the 0.03 s wait
    // and the second read must fall between them.
    tick(0.029);
    EXPECT_EQ(field.reads, readsBefore + 1) << "not before the wait";
    tick(0.002);
    EXPECT_EQ(field.reads, readsBefore + 2);
    EXPECT_EQ(presented, std::vector<std::string>{"Hi /tr"});
    EXPECT_TRUE(calls.empty());
}

TEST_F(SlashHolds, WhileAMenuFollowsKeysTheReadWaitsFifteenMillisecondsForTheNext) {
    bool following = false;
    build([&](Hooks& s) { s.menuFollowing = [&] { return following; }; });
    for (bool follows : {false, true}) {
        // The hook holds a reference to following, so the second round changes its answer without
        // building again.
        following = follows;
        field.prefix = "Hi /";
        const int before = field.reads;
        type("t");
        // 0.014 s lies just under the wait and 0.016 s just over it. Without a menu the read has
        // already happened by the first check; with one it comes by the second, and in both rounds
        // there is one read in all.
        tick(0.014);
        EXPECT_EQ(field.reads, before + (follows ? 0 : 1)) << follows;
        tick(0.002);
        EXPECT_EQ(field.reads, before + 1) << follows;
    }
}

TEST_F(SlashHolds, EveryTypedKeyReachesTheMenusFirst) {
    std::vector<std::string> keys;
    build([&](Hooks& s) { s.menuTyped = [&](const std::string& key, double) { keys.push_back(key); }; });
    type("/");
    type("t");
    type("\b");
    EXPECT_EQ(keys, (std::vector<std::string>{"/", "t", "\b"}));
}

}  // namespace
}  // namespace moxel::test
