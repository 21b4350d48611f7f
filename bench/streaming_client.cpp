// The streaming client's cost per streamed line: 1,000-line replies from the loopback stand-in
// model server, read through the real HTTP transport; and the decoder alone per payload.
#include <benchmark/benchmark.h>

#include "Completion/CompletionPrompt.h"
#include "Completion/CompletionRequest.h"
#include "Completion/TextContext.h"
#include "Completion/StreamFormat.h"
#include "Completion/StreamingCompletionClient.h"
#include "support/ModelServerStandIn.h"

using namespace moxel;
using namespace moxel::test;
using Server = ModelServerStandIn;

namespace {

// The length of both long replies and the divisor in perLine, so the two stay in step.
constexpr int lines = 1000;

// One server for all benchmarks here, created on first use with its chat and completion replies
// already set. The other endpoint gets its reply in BM_ObjectRequest.
Server& server() {
    static Server* shared = [] {
        auto* s = new Server();
        std::vector<std::string> pieces(lines - 2, "a ");
        s->on(Server::chat, Server::chatReply(pieces));  // 998 chunks, the finish chunk, [DONE]
        // Lines that start with a colon are comments in an event stream and carry no event. 999 of
        // them and the one data line below make 1,000, so almost all of the time goes into
        // skipping.
        std::vector<std::string> comments(lines - 1, ": keep-alive");
        comments.push_back(R"(data: {"content":"send it","stop":true})");
        s->on(Server::completion, Server::lines(comments));
        return s;
    }();
    return *shared;
}

// Asks server() for the address and key, so the first call also starts the server. The benchmarks
// build their request before the loop, which keeps that out of the timing.
HTTPRequest request(Server::Endpoint endpoint) {
    HTTPRequest r;
    r.method = "POST";
    r.url = server().url(Server::path(endpoint));
    r.headers = {{"Authorization", "Bearer " + server().key()}, {"Content-Type", "application/json"}};
    r.body = R"({"stream":true})";
    return r;
}

// Reports time per line by inverting the rate: an iteration of 3 ms over 1,000 lines shows as 3
// µs. It fits only benchmarks that read one 1,000-line reply per iteration.
void perLine(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["per_line"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// Every line an event: decoded and collected (rewrites and one-off answers).
void BM_RawText1000Events(benchmark::State& state) {
    StreamingCompletionClient client(true);
    auto r = request(Server::chat);
    for (auto _ : state) benchmark::DoNotOptimize(client.rawText(r, StreamFormat::chat, 60, 100000));
    perLine(state);
}
// Process CPU time covers all threads, so work done off the benchmark's thread is counted,
// including any the in-process server does. The rates still follow wall time.
BENCHMARK(BM_RawText1000Events)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Every line counted and skipped, then one event for the reply reader (the inline path).
void BM_Completion1000Lines(benchmark::State& state) {
    StreamingCompletionClient client(true);
    auto r = request(Server::completion);
    TextContext context("Thanks for the update. I will ", "", "", "");
    // Worked out once before the loop, so building the prompt is not part of the cost per line.
    std::string anchor = CompletionPrompt(context).anchor;
    for (auto _ : state)
        benchmark::DoNotOptimize(client.completion(
            r, StreamFormat::continuation, CompletionRequest{.context = context, .remaining = 60}, anchor, true));
    perLine(state);
}
BENCHMARK(BM_Completion1000Lines)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One whole reply, for the fixed cost of a request.
void BM_ObjectRequest(benchmark::State& state) {
    StreamingCompletionClient client(true);
    // Sets the endpoint's reply before the first request is sent. Two tokens keep the body tiny,
    // so nearly all of the measured time is the request itself.
    server().on(Server::tokenize, Server::tokens({{1, "Hel"}, {2, "lo"}}));
    auto r = request(Server::tokenize);
    for (auto _ : state) benchmark::DoNotOptimize(client.object(r));
}
BENCHMARK(BM_ObjectRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Decode(benchmark::State& state) {
    // One delta event per format, each carrying the same text " there", so the timings differ by
    // the shape of the JSON and not by the length of the text.
    struct Case {
        StreamFormat format;
        const char* payload;
    };
    static const Case cases[] = {
        {StreamFormat::continuation, R"({"content":" there","stop":false,"id_slot":0,"tokens_predicted":3})"},
        {StreamFormat::chat,
         R"({"id":"c1","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":" there"},"finish_reason":null}]})"},
        {StreamFormat::responses, R"({"type":"response.output_text.delta","item_id":"i","output_index":0,"delta":" there"})"},
        {StreamFormat::anthropic, R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":" there"}})"},
        {StreamFormat::google, R"({"candidates":[{"content":{"parts":[{"text":" there"}],"role":"model"},"index":0}]})"},
    };
    // The argument is an index into the table, so the range registered below must end at its last
    // entry. In the results format:0 is continuation and format:4 is google.
    const Case& c = cases[state.range(0)];
    CompletionStreamDecoder decoder(c.format);
    for (auto _ : state) benchmark::DoNotOptimize(decoder.decode(c.payload));
}
BENCHMARK(BM_Decode)->DenseRange(0, 4)->ArgName("format");

}  // namespace
