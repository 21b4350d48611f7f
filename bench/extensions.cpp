// Extension scripts on JavaScriptCore: a command's cold start (load and first run) and a warm
// run; the guarded fetch next to a plain libcurl request to the same HTTPS stand-in on loopback.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>
#include <string>

#include "Extensions/ExtensionScript.h"
#include "Extensions/NetworkFetch.h"
#include "Linux/CurlPinnedTransport.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "support/TlsStandIn.h"

using namespace moxel;

namespace {

// Builds the one script both script benchmarks load. The static string is joined once, so later
// calls only return a reference. Its leading comment and the moxel.define call carry the same id,
// name and version, so change them together.
const std::string& scriptFile() {
    static const std::string file =
        "// moxel {\"id\":\"bench.script\",\"name\":\"Bench\",\"version\":\"1.0.0\",\"author\":\"\","
        "\"description\":\"\"}\n"
        "moxel.define({ id: 'bench.script', name: 'Bench', version: '1.0.0', author: '', description: '',\n"
        "  settings: [{ id: 'tone', title: 'Tone', type: 'text', value: 'warm' }],\n"
        "  commands: { title: { title: 'Title case', usage: '<text>', run: function (ctx) {\n"
        "    return ctx.args.split(' ').map(function (w) { return w.charAt(0).toUpperCase() + w.slice(1); })\n"
        "      .join(' ') + ' (' + ctx.settings.tone + ')'; } } } });\n";
    return file;
}

// Shared by the cold and the warm case, so their times differ by the loading and not by the work
// asked of the command.
const CommandInput input{"Dear team, ", "", "the quick brown fox jumps over the lazy dog"};

void ScriptColdStart(benchmark::State& state) {
    for (auto _ : state) {
        // Loading inside the loop makes every pass pay for a fresh script and its first run.
        auto script = ExtensionScript::load(scriptFile());
        benchmark::DoNotOptimize(script->run("title", input, {}, "en"));
    }
}
BENCHMARK(ScriptColdStart)->Unit(benchmark::kMillisecond);

void ScriptWarmRun(benchmark::State& state) {
    // Loaded before the loop, so loading is not timed, though the first pass is still this
    // script's first run.
    auto script = ExtensionScript::load(scriptFile());
    for (auto _ : state) benchmark::DoNotOptimize(script->run("title", input, {}, "en"));
}
BENCHMARK(ScriptWarmRun)->Unit(benchmark::kMicrosecond);

// "standin.test" stands for a public address; the transport reaches it on loopback.
class PublicStandIn final : public NetworkAddresses {
public:
    // Answers nothing for every text, so no host counts as a literal address.
    std::optional<Bytes> parse(const std::string&) const override { return std::nullopt; }
    std::optional<std::vector<Bytes>> resolve(const std::string&) const override {
        // One four-byte IPv4 address, given without a DNS query, so name lookup adds no network
        // time.
        return std::vector<Bytes>{{93, 184, 216, 34}};
    }
};

struct FetchBench {
    test::TlsStandIn server;
    std::string authority = test::TestCertificates::shared().authority.string();
    FetchBench() { server.on("/page", {200, {}, std::string(16 * 1024, 'a'), false, false}); }
};

// The server is made on the first call and then shared, so its start stays outside both timed
// loops and a run of the script cases alone never starts it.
FetchBench& fetchBench() {
    static FetchBench bench;
    return bench;
}

void GuardedFetch(benchmark::State& state) {
    FetchBench& bench = fetchBench();
    // The address source is process-wide, so the previous one is kept and put back after the loop.
    auto previous = Platform::addresses();
    Platform::setAddresses(std::make_shared<PublicStandIn>());
    CurlPinnedTransport transport({bench.authority, bench.server.port()});
    for (auto _ : state) {
        auto address = NetworkFetch::screen("https://standin.test/page");
        benchmark::DoNotOptimize(NetworkFetch::perform(address, transport, *Platform::addresses()));
    }
    Platform::setAddresses(previous);
}
BENCHMARK(GuardedFetch)->Unit(benchmark::kMillisecond);

// libcurl may deliver a body in several pieces without a terminating zero, so each is appended by
// length. Returning any other count would abort the transfer.
size_t keep(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void PlainCurl(benchmark::State& state) {
    FetchBench& bench = fetchBench();
    // The form is host:port:connect-host:connect-port. Only the connection is redirected; the TLS
    // name and certificate check still use the URL's host.
    std::string route = "standin.test:443:127.0.0.1:" + std::to_string(bench.server.port());
    for (auto _ : state) {
        // A new handle each pass leaves no connection to reuse, so every request pays for its own
        // TCP and TLS handshakes.
        CURL* curl = curl_easy_init();
        curl_slist* connect = curl_slist_append(nullptr, route.c_str());
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, "https://standin.test/page");
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connect);
        curl_easy_setopt(curl, CURLOPT_CAINFO, bench.authority.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        benchmark::DoNotOptimize(body);
        // libcurl does not copy this list, so it must live until the transfer has ended.
        curl_slist_free_all(connect);
        curl_easy_cleanup(curl);
    }
}
BENCHMARK(PlainCurl)->Unit(benchmark::kMillisecond);

}  // namespace
