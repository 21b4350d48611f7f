// The company policy record: strict JSON reading, writing, equality, and what it allows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
