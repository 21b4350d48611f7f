// The company policy record: strict JSON reading, writing, equality, and what it allows.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "CompanyPage/CompanyMembershipSource.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/AppSettings.h"
#include "Team/CompanyPolicy.h"

using namespace moxel;
using nlohmann::json;

namespace {

json full() {
    return {{"cloudModels", true},       {"ollama", "local"},        {"communityExtensions", false},
            {"iCloudSync", false},       {"personalTemplates", true}, {"libraryTemplates", true},
            {"communityTemplates", false}, {"copyTeamTemplates", true}, {"teamWinsClashes", true}};
}

json with(json base, const std::string& key, json value) {
    if (value.is_discarded()) base.erase(key);
    else base[key] = value;
    return base;
}

}  // namespace

TEST(CompanyPolicy, ReadsStrictlyWithOnlyTheAllowListOptional) {
    const json gone(json::value_t::discarded);
    struct Case {
        const char* what;
        json object;
        bool reads;
    } cases[] = {
        {"every key", full(), true},
        {"allow-list null", with(full(), "allowedExtensions", nullptr), true},
        {"allow-list empty", with(full(), "allowedExtensions", json::array()), true},
        {"other keys ignored", with(full(), "future", 3), true},
        {"no teamWinsClashes", with(full(), "teamWinsClashes", gone), false},
        {"no ollama", with(full(), "ollama", gone), false},
        {"ollama outside the three", with(full(), "ollama", "cloud"), false},
        {"a switch as text", with(full(), "iCloudSync", "no"), false},
        {"allow-list of numbers", with(full(), "allowedExtensions", {1}), false},
        {"not an object", json::array(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(CompanyPolicy::fromJSON(c.object).has_value(), c.reads) << c.what;
    EXPECT_EQ(CompanyPolicy::fromJSON(with(full(), "allowedExtensions", nullptr))->allowedExtensions, std::nullopt);
    EXPECT_EQ(CompanyPolicy::fromJSON(full()), CompanyPolicy::fromJSON(with(full(), "allowedExtensions", nullptr)));
    EXPECT_NE(CompanyPolicy::fromJSON(full()), CompanyPolicy::fromJSON(with(full(), "allowedExtensions", json::array())));
}

TEST(CompanyPolicy, WrittenInOrderAndReadBackEqual) {
    CompanyPolicy policy = *CompanyPolicy::fromJSON(with(full(), "allowedExtensions", {"b.two", "a.one"}));
    std::string text = policy.encoded();
    EXPECT_EQ(text,
              R"({"cloudModels":true,"ollama":"local","communityExtensions":false,"allowedExtensions":["b.two","a.one"],)"
              R"("iCloudSync":false,"personalTemplates":true,"libraryTemplates":true,"communityTemplates":false,)"
              R"("copyTeamTemplates":true,"teamWinsClashes":true})");
    EXPECT_EQ(CompanyPolicy::fromJSON(json::parse(text)), policy);
    CompanyPolicy swapped = policy;
    swapped.allowedExtensions = std::vector<std::string>{"a.one", "b.two"};
    EXPECT_NE(swapped, policy);
    EXPECT_EQ(CompanyPolicy::open().encoded().find("allowedExtensions"), std::string::npos);
    EXPECT_EQ(CompanyPolicy::fromJSON(json::parse(CompanyPolicy::open().encoded())), CompanyPolicy::open());
}

TEST(CompanyPolicy, SourcesAndExtensionsItAllows) {
    using O = CompanyPolicy::Ollama;
    struct Case {
        O ollama;
        bool cloud;
        bool local, ollamaCloud;
    } cases[] = {{O::any, true, true, true},    {O::any, false, true, false}, {O::local, true, true, false},
                 {O::local, false, true, false}, {O::off, true, false, false}};
    for (const Case& c : cases) {
        CompanyPolicy p;
        p.ollama = c.ollama;
        p.cloudModels = c.cloud;
        EXPECT_EQ(p.allowsOllama(false), c.local) << CompanyPolicy::rawValue(c.ollama) << c.cloud;
        EXPECT_EQ(p.allowsOllama(true), c.ollamaCloud) << CompanyPolicy::rawValue(c.ollama) << c.cloud;
    }
    CompanyPolicy p;
    EXPECT_TRUE(p.allowsExtension("Any.Thing"));
    p.allowedExtensions = std::vector<std::string>{"app.tone", "App.Capital"};
    EXPECT_TRUE(p.allowsExtension("App.Tone"));  // the identifier is lower-cased
    EXPECT_FALSE(p.allowsExtension("app.capital"));  // an entry with a capital admits none
    EXPECT_FALSE(p.allowsExtension("App.Capital"));
    p.allowedExtensions = std::vector<std::string>{};
    EXPECT_FALSE(p.allowsExtension("app.tone"));
    p.personalTemplates = false;
    EXPECT_FALSE(p.allowsTeamCopy());
    EXPECT_EQ(CompanyMembership::inForce(std::nullopt), CompanyPolicy::open());
    EXPECT_EQ(CompanyMembership::inForce(CompanyMembership{"lid", std::nullopt, p}), p);
}

// A value the company wrote in the managed file that does not read never opens what it meant to
// close: the field takes its most restricted value, and the log says which key and why.
TEST(CompanyPolicy, AnUnreadableManagedValueCountsAsRestricted) {
    auto restricted = [](void (*change)(CompanyPolicy&)) {
        CompanyPolicy policy = CompanyPolicy::open();
        change(policy);
        return policy;
    };
    struct Case {
        const char* what;
        std::optional<PreferenceValue> policy;  // the "policy" entry as written
        CompanyPolicy expected;
        const char* logged;  // part of the error line, or "" for none
    } cases[] = {
        {"a switch as text", PreferenceValue(PreferenceTable{{"cloudModels", PreferenceValue("false")}}),
         restricted([](CompanyPolicy& p) { p.cloudModels = false; }), "\"cloudModels\""},
        {"a switch as a number", PreferenceValue(PreferenceTable{{"personalTemplates", PreferenceValue(0)}}),
         restricted([](CompanyPolicy& p) { p.personalTemplates = false; }), "not true or false"},
        {"clashes as text", PreferenceValue(PreferenceTable{{"teamWinsClashes", PreferenceValue("yes")}}),
         restricted([](CompanyPolicy& p) { p.teamWinsClashes = true; }), "\"teamWinsClashes\""},
        {"another Ollama mode", PreferenceValue(PreferenceTable{{"ollama", PreferenceValue("LOCAL")}}),
         restricted([](CompanyPolicy& p) { p.ollama = CompanyPolicy::Ollama::off; }), "\"any\", \"local\" or \"off\""},
        {"Ollama as a switch", PreferenceValue(PreferenceTable{{"ollama", PreferenceValue(false)}}),
         restricted([](CompanyPolicy& p) { p.ollama = CompanyPolicy::Ollama::off; }), "\"ollama\""},
        {"an allow-list as one text", PreferenceValue(PreferenceTable{{"allowedExtensions", PreferenceValue("app.one")}}),
         restricted([](CompanyPolicy& p) { p.allowedExtensions = std::vector<std::string>{}; }), "an empty list"},
        {"an allow-list with a number in it",
         PreferenceValue(PreferenceTable{{"allowedExtensions", PreferenceValue(PreferenceList{PreferenceValue("app.one"), PreferenceValue(7)})}}),
         restricted([](CompanyPolicy& p) { p.allowedExtensions = std::vector<std::string>{"app.one"}; }), "a list of identifiers"},
        {"a policy that is not a table", PreferenceValue("strict"), restricted([](CompanyPolicy& p) {
             p.cloudModels = p.communityExtensions = p.iCloudSync = p.personalTemplates = p.libraryTemplates =
                 p.communityTemplates = p.copyTeamTemplates = false;
             p.teamWinsClashes = true;
             p.ollama = CompanyPolicy::Ollama::off;
         }),
         "not a table of settings"},
        {"readable values stand", PreferenceValue(PreferenceTable{{"cloudModels", PreferenceValue(true)}, {"ollama", PreferenceValue("local")}}),
         restricted([](CompanyPolicy& p) { p.ollama = CompanyPolicy::Ollama::local; }), ""},
    };
    for (const Case& c : cases) {
        MemoryPreferences store;
        PreferenceTable membership{{"lid", PreferenceValue("m-9")}, {"org", PreferenceValue("Larkspur")}};
        if (c.policy) membership["policy"] = *c.policy;
        store.set(PreferenceValue(membership), AppSettings::companyMembershipKey);
        store.setForced({AppSettings::companyMembershipKey});
        ::testing::internal::CaptureStderr();
        const auto read = CompanyMembershipSource::read(store);
        std::vector<std::string> lines;
        std::istringstream logged(::testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(logged, line);)
            if (line.rfind("COMPANY: error: ", 0) == 0) lines.push_back(line);
        // The membership itself is kept: the team's templates and the company's name stay.
        ASSERT_TRUE(read.has_value()) << c.what;
        EXPECT_EQ(read->org, "Larkspur") << c.what;
        EXPECT_EQ(read->policy, c.expected) << c.what;
        if (*c.logged) {
            ASSERT_EQ(lines.size(), 1u) << c.what;
            EXPECT_NE(lines.front().find(c.logged), std::string::npos) << c.what << ": " << lines.front();
        } else {
            EXPECT_TRUE(lines.empty()) << c.what;
        }
    }
}
