// The guarded fetch: address screening through the NetworkAddresses seam, the fetch rules with
// a recording transport, and the real libcurl transport against HTTPS stand-ins on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Extensions/NetworkFetch.h"
#include "Linux/CurlPinnedTransport.h"
#include "Platform/Platform.h"
#include "ScriptSupport.h"
#include "support/TlsStandIn.h"

using namespace moxel;
using namespace moxel::testing;
using moxel::test::TestCertificates;
using moxel::test::TlsStandIn;
using Bytes = NetworkAddresses::Bytes;

namespace {

// Runs the fetch rules at three depths: screening a URL alone, performing a fetch over a fake
// transport, and driving libcurl against a local TLS server, first directly and then beneath a
// script's moxel.fetch. A URL is screened, its host is resolved to addresses, and those addresses
// travel in the request as the pinned ones the transport must use. A redirect goes back through
// the same steps for its new target. The platform's addresses and the fetch transport are shared
// by the whole process, so tests that swap them hold a FetchSeams for as long as they fetch.
Bytes address(const std::string& text) {
    Bytes bytes(text.find(':') == std::string::npos ? 4 : 16);
    inet_pton(bytes.size() == 4 ? AF_INET : AF_INET6, text.c_str(), bytes.data());
    return bytes;
}

// Names resolve from a table the test sets; each lookup is counted and may answer differently
// the next time (a name that rebinds).
class TableAddresses final : public NetworkAddresses {
public:
    std::map<std::string, std::vector<std::vector<std::string>>> answers;
    // Mutable because resolve is const in the interface and still has to count.
    mutable std::map<std::string, int> lookups;

    std::optional<Bytes> parse(const std::string& text) const override {
        Bytes bytes(16);
        // The buffer has room for either family, and an IPv4 parse fills just its first four
        // bytes. The result is cut to those, since the length is what tells the families apart.
        if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1) return Bytes(bytes.begin(), bytes.begin() + 4);
        if (inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1) return bytes;
        return std::nullopt;
    }
    std::optional<std::vector<Bytes>> resolve(const std::string& host) const override {
        auto found = answers.find(host);
        // Leaving here for an empty list also keeps size() - 1 below from wrapping around. Such
        // lookups are not counted.
        if (found == answers.end() || found->second.empty()) return std::nullopt;
        int n = lookups[host]++;
        // The last answer repeats once the list is used up: with two answers, lookups 0, 1 and 2
        // read entries 0, 1 and 1.
        const auto& texts = found->second[std::min<std::size_t>(n, found->second.size() - 1)];
        std::vector<Bytes> out;
        for (const auto& text : texts) out.push_back(address(text));
        return out;
    }
};

// Replaces the platform's addresses and the fetch transport for one test.
class FetchSeams {
public:
    explicit FetchSeams(std::shared_ptr<NetworkAddresses> addresses,
                        std::shared_ptr<NetworkFetch::PinnedTransport> transport = nullptr)
        : addresses_(Platform::addresses()), transport_(NetworkFetch::transport()) {
        // The initializer list has already saved the current pair, so replacing them here loses
        // nothing. A null transport leaves the current one in place.
        Platform::setAddresses(std::move(addresses));
        if (transport) NetworkFetch::setTransport(std::move(transport));
    }
    // Restores both on every way out of the test, including the early return of a failed ASSERT,
    // so later tests don't inherit the replacements.
    ~FetchSeams() {
        Platform::setAddresses(addresses_);
        NetworkFetch::setTransport(transport_);
    }

private:
    std::shared_ptr<NetworkAddresses> addresses_;
    std::shared_ptr<NetworkFetch::PinnedTransport> transport_;
};

// Answers from a queue and records what it was asked to pin.
class RecordingTransport final : public NetworkFetch::PinnedTransport {
public:
    std::vector<NetworkFetch::Response> replies;
    std::vector<NetworkFetch::Request> requests;
    NetworkFetch::Response get(const NetworkFetch::Request& request) override {
        requests.push_back(request);
        // The request is recorded first, so its index is size() - 1. Replies are used in order
        // across all fetches made with this object, and at() throws when a test queued too few.
        NetworkFetch::Response next = replies.at(requests.size() - 1);
        return next;
    }
};

NetworkFetch::Response answered(long status, std::string body = {}, std::optional<std::string> location = {}) {
    NetworkFetch::Response r;
    r.outcome = NetworkFetch::Response::Outcome::answered;
    r.status = status;
    r.body = std::move(body);
    r.location = std::move(location);
    return r;
}

// Turns the outcome into one string to compare: the failure's sentence, or "answered" when nothing
// was thrown. Exceptions of other types pass through to the test framework.
template <class F>
std::string failureOf(F&& f) {
    try {
        f();
        return "answered";
    } catch (const NetworkFetch::Failure& failure) {
        return failure.message;
    }
}

// Builds a new table on each call, so lookup counts and changing answers start afresh in each
// test.
std::shared_ptr<TableAddresses> publicNames() {
    auto table = std::make_shared<TableAddresses>();
    table->answers["standin.test"] = {{"93.184.216.34"}};
    table->answers["other.test"] = {{"2606:4700::6810:84e5"}};
    table->answers["mixed.test"] = {{"93.184.216.34", "10.0.0.1"}};
    table->answers["rebinding.test"] = {{"93.184.216.34"}, {"127.0.0.1"}};
    return table;
}

}  // namespace

TEST(GuardedFetchScreen, AddressesAndHosts) {
    FetchSeams seams(publicNames());
    struct Case {
        std::string address;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://standin.test/a?b=c", true},
        {"https://standin.test:443/", true},
        {"http://standin.test/", false},
        {"HTTPS://standin.test/", false},
        {"https://user:pw@standin.test/", false},
        {"https://standin.test:8443/", false},
        {"https://localhost/", false},
        {"https://printer.local/", false},
        {"https://app.localhost/", false},
        {"https://127.0.0.1/", false},
        {"https://10.1.2.3/", false},
        {"https://[::1]/", false},
        {"https://[fe80::1]/", false},
        {"https://[::ffff:192.168.0.1]/", false},
        {"https://[64:ff9b::a00:1]/", false},
        {"https://[2002:c0a8:1::1]/", false},
        {"https://[::c0a8:1]/", false},
        {"https://192.0.0.8/", false},
        {"https://198.18.0.1/", false},
        {"https://203.0.113.5/", false},
        {"https://100.63.0.1/", true},
        {"https://172.32.0.1/", true},
        {"https://[2606:4700::1]/", true},
        {"https://" + std::string(1990, 'a') + ".test/", false},
        {"not a url", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf([&] { NetworkFetch::screen(c.address); }), c.allowed ? "answered" : "that address is not allowed.")
            << c.address;
    }
}

TEST(GuardedFetchRules, ResolvedOncePinnedAndRedirectsScreenedAtEveryHop) {
    auto names = publicNames();
    FetchSeams seams(names);
    auto fetch = [&](RecordingTransport& transport, const std::string& url) {
        return failureOf([&] { NetworkFetch::perform(NetworkFetch::screen(url), transport, *names); });
    };

    RecordingTransport rebinding;
    rebinding.replies = {answered(200, "page")};
    EXPECT_EQ(fetch(rebinding, "https://rebinding.test/"), "answered");
    ASSERT_EQ(rebinding.requests.size(), 1u);
    EXPECT_EQ(rebinding.requests[0].pinned, std::vector<Bytes>{address("93.184.216.34")});
    EXPECT_EQ(names->lookups["rebinding.test"], 1);

    // One private address spoils the whole answer, even beside a public one. This transport has no
    // replies queued, and the request list must stay empty: the refusal comes before any
    // connection.
    RecordingTransport unused;
    EXPECT_EQ(fetch(unused, "https://mixed.test/"), "that address is not allowed.");
    EXPECT_EQ(fetch(unused, "https://unknown.test/"), "that address is not allowed.");
    EXPECT_TRUE(unused.requests.empty());

    RecordingTransport chain;
    chain.replies = {answered(301, "", "https://other.test/1"), answered(302, "", "/2"), answered(307, "", "3"),
                     answered(308, "", "https://standin.test/4"), answered(200, "done")};
    EXPECT_EQ(fetch(chain, "https://standin.test/0"), "answered");
    ASSERT_EQ(chain.requests.size(), 5u);
    EXPECT_EQ(chain.requests[1].address.url, "https://other.test/1");
    // A new host gets its own lookup, so the pin follows the redirect instead of keeping the first
    // host's address.
    EXPECT_EQ(chain.requests[1].pinned, std::vector<Bytes>{address("2606:4700::6810:84e5")});
    EXPECT_EQ(chain.requests[2].address.url, "https://other.test/2");
    EXPECT_EQ(chain.requests[3].address.url, "https://other.test/3");

    RecordingTransport five;
    // The fifth request is the last one allowed. Its redirect is not followed, and its status
    // becomes the failure.
    for (int i = 0; i < 5; ++i) five.replies.push_back(answered(302, "", "/again"));
    EXPECT_EQ(fetch(five, "https://standin.test/"), "the request failed (302).");
    EXPECT_EQ(five.requests.size(), 5u);

    // A redirect to a refused target fails with the redirect's own status, not with the sentence a
    // first address would get.
    RecordingTransport toHttp;
    toHttp.replies = {answered(301, "", "http://standin.test/")};
    EXPECT_EQ(fetch(toHttp, "https://standin.test/"), "the request failed (301).");
    RecordingTransport toRebound;
    // Depends on the fetch at the top of this test, which used up the public answer of
    // rebinding.test. This lookup is the second one and gets 127.0.0.1.
    toRebound.replies = {answered(302, "", "https://rebinding.test/")};
    EXPECT_EQ(fetch(toRebound, "https://standin.test/"), "the request failed (302).");
    RecordingTransport toPrivate;
    toPrivate.replies = {answered(302, "", "https://mixed.test/")};
    EXPECT_EQ(fetch(toPrivate, "https://standin.test/"), "the request failed (302).");

    RecordingTransport answers;
    // One reply for each of the three fetches below. The bytes ff fe are not valid UTF-8, which is
    // what makes the second one fail as text.
    answers.replies = {answered(404), answered(200, "\xff\xfe"), answered(200, std::string(256'000, 'a'))};
    EXPECT_EQ(fetch(answers, "https://standin.test/"), "the request failed (404).");
    EXPECT_EQ(fetch(answers, "https://standin.test/"), "that response is not text.");
    EXPECT_EQ(fetch(answers, "https://standin.test/"), "answered");
}

TEST(GuardedFetchTransport, RealLibcurlAgainstAnHttpsStandIn) {
    TlsStandIn server("127.0.0.2");
    server.on("/page", {200, {}, "hello", false, false});
    // Together with /over this pins the size limit to the byte: 256,000 is delivered and 256,001
    // is tooLarge.
    server.on("/exact", {200, {}, std::string(256'000, 'a'), false, false});
    server.on("/over", {200, {}, std::string(256'001, 'a'), false, false});
    server.on("/endless", {200, {}, "", false, true});
    server.on("/moved", {301, {{"Location", "/page"}}, "", false, false});
    server.on("/silent", {200, {}, "", true, false});
    CurlPinnedTransport trusting({TestCertificates::shared().authority.string(), std::nullopt});

    auto get = [&](CurlPinnedTransport& transport, const std::string& path, double seconds = 4,
                   std::function<bool()> abandoned = {}) {
        NetworkFetch::Request request;
        // A name nothing resolves: only the pinned address can be reached.
        request.address = {"https://standin.test:" + std::to_string(server.port()) + path, "standin.test"};
        request.pinned = {address("127.0.0.2")};
        request.seconds = seconds;
        request.abandoned = std::move(abandoned);
        return transport.get(request);
    };
    using Outcome = NetworkFetch::Response::Outcome;
    auto page = get(trusting, "/page");
    EXPECT_EQ(page.outcome, Outcome::answered);
    EXPECT_EQ(page.body, "hello");
    EXPECT_EQ(get(trusting, "/exact").body.size(), 256'000u);
    EXPECT_EQ(get(trusting, "/over").outcome, Outcome::tooLarge);
    EXPECT_EQ(get(trusting, "/endless").outcome, Outcome::tooLarge);
    // The client closed the connection: the stand-in's writing ends. How much it wrote before
    // that depends on the socket buffers, not on the client.
    for (int i = 0; i < 500 && server.endlessDropped() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.endlessDropped(), 1);
    // The transport hands back the redirect with its Location untouched and does not follow it,
    // which leaves the next hop to be screened by the caller.
    auto moved = get(trusting, "/moved");
    EXPECT_EQ(moved.status, 301);
    EXPECT_EQ(moved.location, "/page");
    EXPECT_EQ(get(trusting, "/silent", 0.3).outcome, Outcome::transportError);
    // Already true before the fetch begins. The same page answered above with the same time limit,
    // so the error comes from the abandoned check.
    std::atomic<bool> gone{true};
    EXPECT_EQ(get(trusting, "/page", 4, [&] { return gone.load(); }).outcome, Outcome::transportError);

    CurlPinnedTransport system;  // the system's authorities do not know the test's
    EXPECT_EQ(get(system, "/page").outcome, Outcome::transportError);
    for (const auto& [target, agent] : server.requests()) EXPECT_EQ(agent, "AmberMoxel") << target;
}

TEST(GuardedFetchTransport, AScriptFetchesThroughTheRealPath) {
    TlsStandIn server;
    server.on("/rates", {200, {}, "{\"eur\":1}", false, false});
    server.on("/hop", {302, {{"Location", "/rates"}}, "", false, false});
    server.on("/away", {302, {{"Location", "https://other.test/rates"}}, "", false, false});
    server.on("/local", {302, {{"Location", "https://localhost/rates"}}, "", false, false});
    FetchSeams seams(publicNames(), std::make_shared<CurlPinnedTransport>(CurlPinnedTransport::Options{
                                        TestCertificates::shared().authority.string(), server.port()}));
    // The script catches the failure and returns its message as text, so successes and refusals
    // can both be compared through the same call.
    auto script = ExtensionScript::load(scriptFile(define(
        "network: true,"
        "commands: { get: { title: 'Get', run: function (ctx) {"
        "  try { return moxel.fetch(ctx.args); } catch (e) { return 'error: ' + e.message; } } } }"),
        {{"hosts", {"standin.test"}}}));
    script->setNetworkAllowed(true);
    auto get = [&](const std::string& url) { return script->run("get", {"", "", url}, {}, "en").text; };
    EXPECT_EQ(get("https://standin.test/rates"), "{\"eur\":1}");
    EXPECT_EQ(get("https://standin.test/hop"), "{\"eur\":1}");
    EXPECT_EQ(get("https://standin.test/local"), "error: the request failed (302).");
    // A public host the header does not declare is refused, first hand or after a redirect.
    EXPECT_EQ(get("https://standin.test/away"), "error: the request failed (302).");
    // The table gives other.test a public address and the rules test fetches from it, so this
    // refusal rests on the declared hosts alone.
    EXPECT_EQ(get("https://other.test/rates"), "error: that address is not allowed.");
    EXPECT_EQ(get("https://standin.test/missing"), "error: the request failed (404).");
    EXPECT_EQ(get("https://127.0.0.1/rates"), "error: that address is not allowed.");
}
