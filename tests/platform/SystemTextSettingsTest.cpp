/*
 * Follows two switches, SystemTyping and SystemSpelling, that hold system text settings off and
 * later put them back. Switching on returns a prior, the state found before, and the caller has to
 * pass it to later calls: with it a repeated switch-on reads nothing, and switching off knows what
 * to restore. FakeDomain supplies the reader and writer over one map and logs each call, so order
 * is checked along with values. The stored JSON forms and the Linux functions, which keep nothing,
 * are covered as well.
 */
#include "Linux/DesktopSystemTextSettings.h"
#include "Platform/SystemTextSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

using namespace moxel;
using json = nlohmann::json;

namespace {

// A fake global domain: values of any kind, a log of reads and writes.
struct FakeDomain {
    std::map<std::string, json> values;
    std::vector<std::string> reads;
    std::vector<std::pair<std::string, std::optional<bool>>> writes;

    SystemSettingRead reader() {
        // The function keeps a pointer to this domain, so the domain must outlive it. The same
        // holds for writer().
        return [this](const std::string& key) -> std::optional<bool> {
            // Logged before the look-up, so keys that turn out to be absent count as reads too.
            reads.push_back(key);
            auto found = values.find(key);
            // A value of another kind reads just like a missing key, which keeps get<bool> from
            // throwing.
            if (found == values.end() || !found->second.is_boolean()) return std::nullopt;
            return found->second.get<bool>();
        };
    }
    SystemSettingWrite writer() {
        return [this](const std::string& key, std::optional<bool> value) {
            // The log keeps an empty value as it is, so a test can tell a removal from writing
            // false.
            writes.emplace_back(key, value);
            if (value) {
                values[key] = *value;
            } else {
                values.erase(key);
            }
        };
    }
};

using Writes = std::vector<std::pair<std::string, std::optional<bool>>>;

TEST(SystemTypingTest, OnReadsOnceAndHoldsOffOffRestores) {
    FakeDomain domain;
    domain.values = {{SystemTyping::prediction, true}, {SystemTyping::expansion, false}};
    domain.values[SystemTyping::replacements] = "yes";  // not a truth value: absent

    // With no prior, all three keys are read first and then written as false. Expansion is written
    // too, although it was false already.
    auto prior = SystemTyping::apply(true, std::nullopt, domain.reader(), domain.writer());
    ASSERT_TRUE(prior);
    EXPECT_EQ(*prior, (SystemTyping::Prior{true, false, std::nullopt}));
    EXPECT_EQ(domain.reads, (std::vector<std::string>{SystemTyping::prediction, SystemTyping::expansion,
                                                      SystemTyping::replacements}));
    EXPECT_EQ(domain.writes, (Writes{{SystemTyping::prediction, false},
                                     {SystemTyping::expansion, false},
                                     {SystemTyping::replacements, false}}));

    // At the next start the switch is still on: the first prior survives, the held-off values
    // are never taken for the user's.
    domain.reads.clear();
    // All three values are false by now. Reading them again would replace the prior {true, false,
    // absent} with {false, false, false} and lose the user's prediction setting.
    auto again = SystemTyping::apply(true, prior, domain.reader(), domain.writer());
    EXPECT_EQ(again, prior);
    EXPECT_TRUE(domain.reads.empty());

    // Drops the writes made while switching on, so that only the restoring ones are compared.
    domain.writes.clear();
    EXPECT_EQ(SystemTyping::apply(false, again, domain.reader(), domain.writer()), std::nullopt);
    EXPECT_EQ(domain.writes, (Writes{{SystemTyping::prediction, true},
                                     {SystemTyping::expansion, false},
                                     {SystemTyping::replacements, std::nullopt}}));
    EXPECT_FALSE(domain.values.contains(SystemTyping::replacements));

    domain.writes.clear();
    // Without a prior nothing was held off, so switching off must not touch the settings, least of
    // all remove them.
    EXPECT_EQ(SystemTyping::apply(false, std::nullopt, domain.reader(), domain.writer()), std::nullopt);
    EXPECT_TRUE(domain.writes.empty());
}

TEST(SystemSpellingTest, AbsentKeysAreSortedAndRestoredByRemoval) {
    FakeDomain domain;
    for (const auto& key : SystemSpelling::keys()) domain.values[key] = true;
    // Leaves a mix: two keys absent, one false and three true. The prior must therefore list two
    // names as absent and hold four values.
    domain.values.erase(SystemSpelling::webCorrection);
    domain.values.erase(SystemSpelling::grammar);
    domain.values[SystemSpelling::underlines] = false;

    auto prior = SystemSpelling::apply(true, std::nullopt, domain.reader(), domain.writer());
    ASSERT_TRUE(prior);
    // The list is in alphabetical order, not in the order of keys(), where the web correction key
    // comes before the grammar key.
    EXPECT_EQ(prior->absent, (std::vector<std::string>{"NSGrammarCheckingEnabled",
                                                       "WebAutomaticSpellingCorrectionEnabled"}));
    EXPECT_EQ(prior->values, (std::map<std::string, bool>{{"NSAutomaticSpellingCorrectionEnabled", true},
                                                          {"NSContinuousSpellCheckingEnabled", false},
                                                          {"WebContinuousSpellCheckingEnabled", true},
                                                          {"WebGrammarCheckingEnabled", true}}));
    EXPECT_EQ(domain.reads, SystemSpelling::keys());
    ASSERT_EQ(domain.writes.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(domain.writes[i], std::pair(SystemSpelling::keys()[i], std::optional(false)));

    domain.writes.clear();
    EXPECT_EQ(SystemSpelling::apply(false, prior, domain.reader(), domain.writer()), std::nullopt);
    // Restoring follows the order of keys(), with removals in between, and does not write the
    // values first and the absent keys after.
    EXPECT_EQ(domain.writes, (Writes{{"NSAutomaticSpellingCorrectionEnabled", true},
                                     {"WebAutomaticSpellingCorrectionEnabled", std::nullopt},
                                     {"NSContinuousSpellCheckingEnabled", false},
                                     {"NSGrammarCheckingEnabled", std::nullopt},
                                     {"WebContinuousSpellCheckingEnabled", true},
                                     {"WebGrammarCheckingEnabled", true}}));

    domain.writes.clear();
    domain.reads.clear();
    // The settings are back to their first state here, yet the prior passed in is still kept
    // without a read. All six keys are written again, so a setting changed in the meantime is held
    // off once more.
    auto kept = SystemSpelling::apply(true, prior, domain.reader(), domain.writer());
    EXPECT_EQ(kept, prior);
    EXPECT_TRUE(domain.reads.empty());
    EXPECT_EQ(domain.writes.size(), 6u);
}

TEST(SystemTextPriorsTest, StoredForms) {
    SystemTyping::Prior onlyExpansion{std::nullopt, true, std::nullopt};
    // Absent settings are left out of the JSON instead of being stored as null, so {} is a valid
    // prior with all three absent.
    EXPECT_EQ(onlyExpansion.toJSON(), json::parse(R"({"expansion": true})"));
    EXPECT_EQ(SystemTyping::Prior::fromJSON(json::parse(R"({"expansion": true})")), onlyExpansion);
    EXPECT_EQ(SystemTyping::Prior::fromJSON(json::parse(R"({})")), SystemTyping::Prior{});
    // A value of the wrong kind rejects the whole prior. This is stricter than reading a setting,
    // where it merely counts as absent.
    EXPECT_EQ(SystemTyping::Prior::fromJSON(json::parse(R"({"prediction": "yes"})")), std::nullopt);
    EXPECT_EQ(SystemTyping::Prior::fromJSON(json::parse(R"([true])")), std::nullopt);

    // The names are given out of order on purpose: the constructor sorts them, so two priors with
    // the same names compare equal however they were built.
    SystemSpelling::Prior spelling({{"NSGrammarCheckingEnabled", false}},
                                   {"WebGrammarCheckingEnabled", "NSAutomaticSpellingCorrectionEnabled"});
    EXPECT_EQ(spelling.absent.front(), "NSAutomaticSpellingCorrectionEnabled");
    EXPECT_EQ(spelling.toJSON(), json::parse(R"({"values": {"NSGrammarCheckingEnabled": false},
        "absent": ["NSAutomaticSpellingCorrectionEnabled", "WebGrammarCheckingEnabled"]})"));
    EXPECT_EQ(SystemSpelling::Prior::fromJSON(spelling.toJSON()), spelling);
    // Both members are required, values may hold only booleans and absent only strings, and the
    // whole must be an object. Each text breaks one of these rules.
    for (const char* bad : {R"({"values": {}})", R"({"absent": []})", R"({"values": {"a": 1}, "absent": []})",
                            R"({"values": {}, "absent": [1]})", R"("text")"}) {
        EXPECT_EQ(SystemSpelling::Prior::fromJSON(json::parse(bad)), std::nullopt) << bad;
    }
}

// On Linux the desktop holds none of these settings: every key reads as absent and the
// switches write nowhere, so switching on keeps an all-absent prior and switching off
// removes nothing that exists.
TEST(DesktopSystemTextSettingsTest, ReadsAbsentAndWritesNowhere) {
    for (const auto& key : SystemSpelling::keys()) EXPECT_EQ(SystemTyping::readGlobal(key), std::nullopt);
    SystemTyping::writeGlobal(SystemTyping::prediction, false);
    SystemSpelling::writeGlobal(SystemSpelling::correction, false);
    // The write above left no trace: the key still reads as absent, not as false.
    EXPECT_EQ(SystemTyping::readGlobal(SystemTyping::prediction), std::nullopt);

    auto typing = SystemTyping::apply(true, std::nullopt, SystemTyping::readGlobal, SystemTyping::writeGlobal);
    // Equal only if apply returned a prior at all, so this also shows that the switch counts as on
    // even when nothing was there to save.
    EXPECT_EQ(typing, SystemTyping::Prior{});
    auto spelling =
        SystemSpelling::apply(true, std::nullopt, SystemTyping::readGlobal, SystemSpelling::writeGlobal);
    ASSERT_TRUE(spelling);
    EXPECT_TRUE(spelling->values.empty());
    // Each of the six spelling keys is recorded as absent, so switching off later would ask for
    // six removals and set no value.
    EXPECT_EQ(spelling->absent.size(), 6u);
}

}  // namespace
