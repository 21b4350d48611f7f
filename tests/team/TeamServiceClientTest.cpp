// The team service client against an HTTPS stand-in on loopback whose certificate a test
// authority issued: what reaches the wire, entity tags and 304, each refusal body, 5xx,
// redirects refused, bodies one byte over each limit, and a computer without a team token.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Linux/CurlHTTPStreaming.h"
#include "Team/CompanyTeamService.h"
#include "Team/TeamServiceClient.h"
#include "models/FeedKeys.h"
#include "support/TlsStandIn.h"
#include "team/TeamServicePaths.h"

using namespace moxel;
using namespace moxel::test;
using nlohmann::json;
using Reply = TlsStandIn::Reply;

namespace {

struct ClientRig {
    TlsStandIn server;
    TeamServiceClient client = *TeamServiceClient::make("https://127.0.0.1:" + std::to_string(server.port()) + "/",
                                                        std::make_shared<CurlHTTPStreaming>(),
                                                        readWhole(TestCertificates::shared().authority));
    Reply json200(const json& body, std::vector<std::pair<std::string, std::string>> headers = {}) {
        return Reply{200, std::move(headers), body.dump()};
    }
};

// An empty result means the call returned normally. Only TeamServiceError is caught; another
// exception type passes through and fails the test instead of being taken for a refusal.
std::optional<TeamServiceError> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const TeamServiceError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace

TEST(TeamServiceClient, OnlyHttpsAddressesMakeAClient) {
    auto http = std::make_shared<CurlHTTPStreaming>();
    struct Case {
        const char* base;
        bool made;
    } cases[] = {{"https://team.example.com", true}, {"HTTPS://team.example.com/", true},
                 {"http://team.example.com", false}, {"ftp://team.example.com", false},
                 {"team.example.com", false},        {"https://", false}};
    for (const Case& c : cases) EXPECT_EQ(TeamServiceClient::make(c.base, http).has_value(), c.made) << c.base;
}

TEST(TeamServiceClient, TeamTemplatesRequestAndEntityTags) {
    ClientRig rig;
    // Four admin entries come down to one: the first is trimmed and lowercased, the second then
    // repeats it, the third has no dot after the @ and the fourth has a space inside. The tag's
    // header name is in lower case because header names are case-insensitive and it must still be
    // found.
    rig.server.on(packsPath, rig.json200({{"packs", {"a.b.c"}}, {"admins", {" Ann@Fernhill.example ", "ann@fernhill.example", "bad@nodot", "b ob@x.example"}},
                                          {"company", "amc1.x.y"}, {"counts", true}},
                                         {{"etag", "\"v7\""}}));
    auto reply = rig.client.teamTemplates("tok/en", "device-1", std::nullopt);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, (TeamTemplatesReply{{"a.b.c"}, {"ann@fernhill.example"}, std::string("amc1.x.y"), true, std::string("\"v7\"")}));
    auto first = rig.server.seen().at(0);
    EXPECT_EQ(first.head.substr(0, first.head.find("\r\n")), std::string("POST ") + packsPath + " HTTP/1.1");
    EXPECT_EQ(first.header("Content-Type"), "application/json");
    EXPECT_EQ(first.header("User-Agent"), "AmberMoxel");
    EXPECT_EQ(first.header("If-None-Match"), std::nullopt);
    EXPECT_NE(first.body.find("tok\\/en"), std::string::npos) << first.body;  // "/" escaped in this body
    // JSON allows a slash to be written as \/, so the raw body differs from the token while
    // parsing gives tok/en back.
    EXPECT_EQ(json::parse(first.body), (json{{"token", "tok/en"}, {"device", "device-1"}}));

    rig.server.on(packsPath, Reply{304, {}, ""});
    // A 304 gives an empty optional, which tells "unchanged" apart from both an error and a reply
    // with no packs.
    EXPECT_EQ(rig.client.teamTemplates("t", "d", std::string("\"v7\"")), std::nullopt);
    EXPECT_EQ(rig.server.seen().at(1).header("If-None-Match"), "\"v7\"");

    // No ETag, no "counts", an empty pack list.
    rig.server.on(packsPath, rig.json200({{"packs", json::array()}}));
    EXPECT_EQ(rig.client.teamTemplates("t", "d", std::nullopt), TeamTemplatesReply{});
}

TEST(TeamServiceClient, RepliesThatDoNotReadAndRefusals) {
    // In these cases a refusal keeps its code only when a 400 or 403 comes with a readable JSON
    // body. A limit given as text spoils the whole body, and a 500 is unreachable although the
    // same body is a refusal under 403. On a 200, packs must be present as a list, while counts
    // may be absent but not of another type.
    struct Case {
        const char* what;
        Reply reply;
        TeamServiceError error;
    } cases[] = {
        {"200 without packs", Reply{200, {}, R"({"admins":[]})"}, TeamServiceError::unreachable()},
        {"packs of the wrong type", Reply{200, {}, R"({"packs":"a"})"}, TeamServiceError::unreachable()},
        {"counts of the wrong type", Reply{200, {}, R"({"packs":[],"counts":"yes"})"}, TeamServiceError::unreachable()},
        {"403 refusal", Reply{403, {}, R"({"error":"rate_limited"})"}, TeamServiceError::refused("rate_limited")},
        {"400 with problem and limit", Reply{400, {}, R"({"error":"inbox_full","problem":"Full.","limit":25})"},
         TeamServiceError::refused("inbox_full", std::string("Full."), 25)},
        {"limit not a whole number", Reply{400, {}, R"({"error":"inbox_full","limit":"25"})"}, TeamServiceError::unreachable()},
        {"403 plain text", Reply{403, {}, "Forbidden"}, TeamServiceError::unreachable()},
        {"500 with a refusal body", Reply{500, {}, R"({"error":"rate_limited"})"}, TeamServiceError::unreachable()},
        {"redirect refused", Reply{302, {{"Location", "https://127.0.0.1:1/elsewhere"}}, ""}, TeamServiceError::unreachable()},
    };
    for (const Case& c : cases) {
        ClientRig rig;
        rig.server.on(packsPath, c.reply);
        auto error = failureOf([&] { rig.client.teamTemplates("t", "d", std::nullopt); });
        ASSERT_TRUE(error.has_value()) << c.what;
        EXPECT_EQ(*error, c.error) << c.what << ": " << static_cast<int>(error->kind) << " " << error->code;
        EXPECT_EQ(rig.server.seen().size(), 1u) << c.what;  // the redirect is not followed
    }
}

TEST(TeamServiceClient, CountsAnswersAndTheirBody) {
    ClientRig rig;
    // counted must be present. When true it wins even beside settled; when false, settled true
    // gives settled, and otherwise the answer is already, whatever the already field says, as the
    // second case shows. A settled value of the wrong type makes the answer unreadable.
    struct Case {
        const char* body;
        std::optional<TemplateCountsAnswer> answer;
    } cases[] = {{R"({"counted":true})", TemplateCountsAnswer::counted},
                 {R"({"counted":false,"already":false})", TemplateCountsAnswer::already},
                 {R"({"counted":false,"settled":true})", TemplateCountsAnswer::settled},
                 {R"({"counted":true,"settled":true})", TemplateCountsAnswer::counted},
                 {R"({"already":true})", std::nullopt},
                 {R"({"counted":false,"settled":"yes"})", std::nullopt}};
    for (const Case& c : cases) {
        rig.server.on(countsPath, Reply{200, {}, c.body});
        std::optional<TemplateCountsAnswer> answer;
        auto error = failureOf([&] { answer = rig.client.templateCounts("t/1", "d", "2025-03-03", {{"team.a", 3}}); });
        EXPECT_EQ(answer, c.answer) << c.body;
        if (!c.answer) {
            EXPECT_EQ(error, TeamServiceError::unreachable()) << c.body;
        }
    }
    // Only template keys, numbers and the week; keys sorted and "/" as it is.
    EXPECT_EQ(rig.server.seen().at(0).body, R"({"device":"d","token":"t/1","uses":{"team.a":3},"week":"2025-03-03"})");
}

TEST(TeamServiceClient, SendTemplateAnswersTheIdentifierOnlyWhenSent) {
    ClientRig rig;
    rig.server.on(sendPath, Reply{200, {}, R"({"sent":true,"id":"s-1"})"});
    // The template is passed as JSON text but travels as a nested object, not as a quoted string,
    // so it has to parse before the request can be built.
    EXPECT_EQ(rig.client.sendTemplate("t", "d", R"({"text":"a/b","trigger":"x"})", std::string("Ann")), "s-1");
    EXPECT_EQ(rig.server.seen().at(0).body, R"({"device":"d","from":"Ann","template":{"text":"a/b","trigger":"x"},"token":"t"})");
    rig.client.sendTemplate("t", "d", "{}", std::nullopt);
    EXPECT_EQ(json::parse(rig.server.seen().at(1).body).count("from"), 0u);
    rig.server.on(sendPath, Reply{200, {}, R"({"sent":false,"id":"s-2"})"});
    // The id alone is not enough: unless sent is true, a caller would take s-2 for a delivered
    // template.
    EXPECT_EQ(failureOf([&] { rig.client.sendTemplate("t", "d", "{}", std::nullopt); }), TeamServiceError::unreachable());
    // A template that does not parse sends nothing.
    EXPECT_THROW(rig.client.sendTemplate("t", "d", "{", std::nullopt), std::exception);
    EXPECT_EQ(rig.server.seen().size(), 3u);
}

// Each request's reply is read up to its limit; one byte more is refused whatever the status.
TEST(TeamServiceClient, BodiesOneByteOverTheirLimitAreRefused) {
    // Builds valid JSON of exactly total bytes, so that size alone decides the outcome.
    // {"packs":[]} has 12 bytes: without its brace 11, with the pad key 19, then total - 21
    // letters, and the closing quote and brace make up the last 2. total must cover the fixed
    // part, because the unsigned subtraction would wrap.
    auto padded = [](const std::string& head, std::size_t total) {
        std::string body = head.substr(0, head.size() - 1) + ",\"pad\":\"";
        body += std::string(total - body.size() - 2, 'p');
        return body + "\"}";
    };
    struct Case {
        const char* path;
        std::size_t limit;
        std::string head;
        std::function<void(TeamServiceClient&)> call;
    } cases[] = {
        {countsPath, TeamServiceClient::countsLimit, R"({"counted":true})",
         [](TeamServiceClient& c) { c.templateCounts("t", "d", "2025-03-03", {}); }},
        {sendPath, TeamServiceClient::sentLimit, R"({"sent":true,"id":"s"})",
         [](TeamServiceClient& c) { c.sendTemplate("t", "d", "{}", std::nullopt); }},
        {packsPath, TeamServiceClient::packsLimit, R"({"packs":[]})",
         [](TeamServiceClient& c) { c.teamTemplates("t", "d", std::nullopt); }},
    };
    for (const Case& c : cases) {
        ClientRig rig;
        rig.server.on(c.path, Reply{200, {}, padded(c.head, c.limit)});
        EXPECT_EQ(failureOf([&] { c.call(rig.client); }), std::nullopt) << c.path;
        rig.server.on(c.path, Reply{200, {}, padded(c.head, c.limit + 1)});
        EXPECT_EQ(failureOf([&] { c.call(rig.client); }), TeamServiceError::unreachable()) << c.path;
    }
}

// Answers nested deeper than the client reads are refused before they are parsed, also when
// they would otherwise read; brackets inside strings do not count.
TEST(TeamServiceClient, AnswersNestedTooDeepDoNotRead) {
    auto nested = [](int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); };
    const int most = TeamServiceClient::nestingLimit;
    struct Case {
        const char* what;
        // Becomes the value of an extra key in the answer. The object around it is one level
        // itself, so nested(most - 1) makes most levels in all and reads, while nested(most) makes
        // one too many.
        std::string pad;
        bool reads;
    } cases[] = {
        {"nested as deep as allowed", nested(most - 1), true},  // inside the answer's own object
        {"one level deeper", nested(most), false},
        {"ten thousand levels", nested(10000), false},
        {"brackets in a string", "\"" + std::string(10000, '[') + "\"", true},
    };
    for (const Case& c : cases) {
        ClientRig rig;
        rig.server.on(packsPath, Reply{200, {}, R"({"packs":["p"],"pad":)" + c.pad + "}"});
        auto packs = failureOf([&] { rig.client.teamTemplates("t", "d", std::nullopt); });
        // The same value goes through a templates reply, a counts reply and a refusal body,
        // because the depth rule has to hold in each of the three.
        EXPECT_EQ(packs, c.reads ? std::nullopt : std::optional(TeamServiceError::unreachable())) << c.what;
        rig.server.on(countsPath, Reply{200, {}, R"({"counted":true,"pad":)" + c.pad + "}"});
        auto counts = failureOf([&] { rig.client.templateCounts("t", "d", "2025-03-03", {}); });
        EXPECT_EQ(counts, c.reads ? std::nullopt : std::optional(TeamServiceError::unreachable())) << c.what;
        EXPECT_EQ(TeamServiceClient::refusal(R"({"error":"rate_limited","pad":)" + c.pad + "}", 403),
                  c.reads ? TeamServiceError::refused("rate_limited") : TeamServiceError::unreachable())
            << c.what;
    }
}

TEST(TeamServiceClient, AnUnreachableServiceIsUnreachable) {
    int port;
    {
        TlsStandIn gone;
        port = gone.port();
    }
    auto client = *TeamServiceClient::make("https://127.0.0.1:" + std::to_string(port), std::make_shared<CurlHTTPStreaming>(),
                                           readWhole(TestCertificates::shared().authority));
    EXPECT_EQ(failureOf([&] { client.teamTemplates("t", "d", std::nullopt); }), TeamServiceError::unreachable());
}

// The company's service: nothing leaves a computer without a token, a membership or an address.
TEST(CompanyTeamService, WithoutATokenOrMembershipNothingIsSent) {
    ClientRig rig;
    // Good replies are set for all three paths, so a request that got out would succeed and be
    // recorded, not fail in a way that resembles the expected error.
    rig.server.on(packsPath, rig.json200({{"packs", {"x"}}}));
    rig.server.on(countsPath, Reply{200, {}, R"({"counted":true})"});
    rig.server.on(sendPath, Reply{200, {}, R"({"sent":true,"id":"s"})"});
    auto client = std::make_shared<TeamServiceClient>(rig.client);
    Template sent;
    sent.id = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
    sent.trigger = "hi";
    sent.text = "Hi";
    struct Case {
        const char* what;
        bool service;
        std::optional<std::string> token;
        bool member;
        // What sendTemplateCounts and sendToAdmins are expected to throw. A missing address is
        // told apart as notConfigured; the refusal codes arise here without the service being
        // asked.
        std::optional<TeamServiceError> counts, admins;
        bool left = false;  // the administrator took the membership away since the service was made
    } cases[] = {
        {"no token", true, std::nullopt, true, TeamServiceError::refused("counts_off"), TeamServiceError::refused("no_admins")},
        {"empty token", true, std::string(""), true, TeamServiceError::refused("counts_off"), TeamServiceError::refused("no_admins")},
        {"no membership", true, std::string("tok"), false, TeamServiceError::refused("counts_off"), TeamServiceError::refused("no_admins")},
        {"no address", false, std::string("tok"), true, TeamServiceError::notConfigured(), TeamServiceError::notConfigured()},
        {"left its company since", true, std::string("tok"), true, TeamServiceError::refused("counts_off"),
         TeamServiceError::refused("no_admins"), true},
    };
    for (const Case& c : cases) {
        CompanyTeamService::Inputs inputs{c.service ? client : nullptr, [&] { return c.token; }, "device",
                                          std::nullopt, c.member ? std::optional(CompanyMembership{"lid-1", std::nullopt, std::nullopt}) : std::nullopt, {}};
        // The membership passed in above is still filled in this case. The function's empty answer
        // overrides it, so a membership that has ended stops the calls without a new service
        // object.
        if (c.left) inputs.currentMembership = [] { return std::optional<CompanyMembership>(); };
        CompanyTeamService team(std::move(inputs));
        // Reading templates does not throw in these cases, even without an address: it gives an
        // empty reply, unlike the two sending calls.
        EXPECT_EQ(team.teamTemplates(std::nullopt), TeamTemplatesReply{}) << c.what;
        EXPECT_EQ(failureOf([&] { team.sendTemplateCounts("2025-03-03", {}); }), c.counts) << c.what;
        EXPECT_EQ(failureOf([&] { team.sendToAdmins(sent, std::nullopt); }), c.admins) << c.what;
    }
    // The cases share one server, so a request from any of them would show here. The index used
    // below also relies on the list being empty.
    EXPECT_TRUE(rig.server.seen().empty());

    CompanyTeamService team({client, [] { return std::optional<std::string>("tok"); }, "device", std::nullopt,
                             CompanyMembership{"lid-1", std::nullopt, std::nullopt}, {}});
    EXPECT_EQ(team.teamTemplates(std::nullopt)->packs, std::vector<std::string>{"x"});
    EXPECT_EQ(team.sendTemplateCounts("2025-03-03", {{"team.a", 1}}), TemplateCountsAnswer::counted);
    EXPECT_EQ(team.sendToAdmins(sent, std::string("Ann")), "s");
    // The third request, after templates and counts, is the one to the administrators. Its
    // template must leave out the id that was set on sent.
    auto body = json::parse(rig.server.seen().at(2).body);
    EXPECT_EQ(body["template"].count("id"), 0u);
    EXPECT_EQ(body["token"], "tok");
    // Without a key nothing verifies.
    EXPECT_EQ(team.teamPack("amt1.a.b"), std::nullopt);
}
