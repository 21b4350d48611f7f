// Decoding cost per event of each of the five stream formats. Each stream has 1,000 events and is
// served by a loopback stand-in (the cloud providers' stand-ins for responses, anthropic, google
// and chat; the model server's for continuation):
//   BM_DecodeEvents   the decoder alone over the 1,000 payloads read once from the stand-in
//   BM_StreamedRewrite the whole exchange through the streaming client: request, transport,
//                      line reading and decoding, per event
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/HTTPStreaming.h"
#include "Platform/Platform.h"
#include "Providers/CloudConfiguration.h"
#include "Completion/StreamFormat.h"
#include "Completion/StreamingCompletionClient.h"
#include "support/CloudStandIns.h"
#include "support/ModelServerStandIn.h"

using namespace moxel;
using namespace moxel::test;

namespace {

// Counts every "data:" event of a stream, its opening and closing ones included, not just the
// pieces of text.
constexpr int events = 1000;

// A stand-in serving one 1,000-event stream of a format, and the request that reads it.
struct Source {
    // Exactly one of the two servers is set, depending on the format. It is owned here because the
    // request points at its address and must find it running for as long as the Source is used.
    std::unique_ptr<CloudStandIn> cloud;
    std::unique_ptr<ModelServerStandIn> local;
    HTTPRequest request;
    std::vector<std::string> payloads;  // the "data:" payloads as served
};

// Chat falls to the default. Continuation would too, but makeSource handles it before asking for a
// provider.
CloudProvider providerOf(StreamFormat format) {
    switch (format) {
    case StreamFormat::responses: return CloudProvider::openai;
    case StreamFormat::anthropic: return CloudProvider::anthropic;
    case StreamFormat::google: return CloudProvider::google;
    default: return CloudProvider::deepseek;
    }
}

// Sets up the server and a matching request, then reads the stream once through the real
// transport, so the decoder is later fed exactly what was served.
std::unique_ptr<Source> makeSource(StreamFormat format) {
    auto source = std::make_unique<Source>();
    if (format == StreamFormat::continuation) {
        source->local = std::make_unique<ModelServerStandIn>();
        // 999 pieces and the final event.
        source->local->on(ModelServerStandIn::completion,
                          ModelServerStandIn::continuation(std::vector<std::string>(events - 1, "word ")));
        HTTPRequest& r = source->request;
        r.method = "POST";
        r.url = source->local->url(ModelServerStandIn::path(ModelServerStandIn::completion));
        r.headers = {{"Authorization", "Bearer " + source->local->key()}, {"Content-Type", "application/json"}};
        r.body = R"({"prompt":"Write.","stream":true})";
    } else {
        source->cloud = std::make_unique<CloudStandIn>(providerOf(format));
        CloudStandIn& standIn = *source->cloud;
        // The opening and closing events count towards the 1,000.
        std::size_t framing = standIn.closingEvents("").size();
        if (format == StreamFormat::responses) framing += 1;
        if (format == StreamFormat::anthropic) framing += 3;
        standIn.on(CloudStandIn::text(std::vector<std::string>(events - framing, "word ")));
        auto configuration = CloudConfiguration::forLoopbackTesting(
            standIn.provider(), std::string(standIn.provider().defaultModel()), standIn.baseURL());
        // The request comes from the provider configuration itself, so its address, headers and
        // body have the shape that provider's format uses; only the server address is local.
        source->request = configuration.transformRequest("Expand.", "word", {}, 4000, standIn.key(), 60).request;
    }

    HTTPSession session;
    session.followRedirects = false;
    HTTPLinesReply reply = Platform::http()->lines(source->request, session);
    // Keeps only the data lines and drops the prefix with the spaces after it: `data: {"a":1}` is
    // stored as `{"a":1}`. Blank lines and "event:" lines are left out, so payloads.size() is the
    // number of events.
    while (auto line = reply.lines.next())
        if (line->rfind("data:", 0) == 0) source->payloads.push_back(line->substr(line->find_first_not_of(' ', 5)));
    reply.lines.cancel();
    return source;
}

Source& sourceOf(StreamFormat format) {
    // Built once, on the first call from any benchmark, for all five formats together. That call
    // comes before the timed loop, so the setup is not measured.
    static std::vector<std::unique_ptr<Source>>* sources = [] {
        auto* all = new std::vector<std::unique_ptr<Source>>();  // kept until the process ends
        // The order must follow the numeric values of StreamFormat, since the lookup below uses
        // the format as an index. A format added or moved in the enum has to be added or moved
        // here, or a benchmark would read another format's stream.
        for (StreamFormat f : {StreamFormat::responses, StreamFormat::anthropic, StreamFormat::google,
                               StreamFormat::chat, StreamFormat::continuation})
            all->push_back(makeSource(f));
        return all;
    }();
    return *(*sources)[static_cast<std::size_t>(format)];
}

// Gives throughput and its inverse. The rate is count times iterations over the elapsed time, and
// kInvert turns it into time per event: 1,000 events in 2 ms show as 2 µs.
void perEvent(benchmark::State& state, std::size_t count) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    state.counters["events"] = static_cast<double>(count);
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(count),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_DecodeEvents(benchmark::State& state, StreamFormat format) {
    Source& source = sourceOf(format);
    if (source.payloads.size() != static_cast<std::size_t>(events)) {
        state.SkipWithError("the stand-in did not serve 1,000 events");
        return;
    }
    const CompletionStreamDecoder decoder(format);
    for (auto _ : state) {
        // Summing the text sizes uses each decoded result, so the compiler cannot drop the
        // decoding.
        std::size_t characters = 0;
        for (const auto& payload : source.payloads) characters += decoder.decode(payload).text.size();
        benchmark::DoNotOptimize(characters);
    }
    perEvent(state, source.payloads.size());
}

// The same client serves all iterations, but each one sends the request again and reads the full
// reply.
void BM_StreamedRewrite(benchmark::State& state, StreamFormat format) {
    Source& source = sourceOf(format);
    StreamingCompletionClient client(format == StreamFormat::continuation);
    for (auto _ : state) {
        std::string text = client.rawText(source.request, format, 60, 1000000);
        // Each piece is five characters, so a whole stream gives nearly 5,000 (999 * 5 = 4,995 for
        // continuation). Below 4,000 a large part is missing, and the time would look better than
        // it is.
        if (text.size() < 4000) state.SkipWithError("the stream was not read whole");
        benchmark::DoNotOptimize(text);
    }
    perEvent(state, source.payloads.size());
}

}  // namespace

BENCHMARK_CAPTURE(BM_DecodeEvents, responses, StreamFormat::responses);
BENCHMARK_CAPTURE(BM_DecodeEvents, anthropic, StreamFormat::anthropic);
BENCHMARK_CAPTURE(BM_DecodeEvents, google, StreamFormat::google);
BENCHMARK_CAPTURE(BM_DecodeEvents, chat, StreamFormat::chat);
BENCHMARK_CAPTURE(BM_DecodeEvents, continuation, StreamFormat::continuation);

// Wall time is used because much of the exchange is waiting for the server, which the CPU time of
// the benchmark's thread does not show.
BENCHMARK_CAPTURE(BM_StreamedRewrite, responses, StreamFormat::responses)->UseRealTime();
BENCHMARK_CAPTURE(BM_StreamedRewrite, anthropic, StreamFormat::anthropic)->UseRealTime();
BENCHMARK_CAPTURE(BM_StreamedRewrite, google, StreamFormat::google)->UseRealTime();
BENCHMARK_CAPTURE(BM_StreamedRewrite, chat, StreamFormat::chat)->UseRealTime();
BENCHMARK_CAPTURE(BM_StreamedRewrite, continuation, StreamFormat::continuation)->UseRealTime();
