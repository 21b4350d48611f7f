/*
 * Plays an Ollama server on loopback, with its model list, its native chat and its OpenAI-style
 * chat. Each request passes through answer(), which parses the body, takes the scripted responder
 * for the endpoint and calls it, or falls back to a default. Responders own copies of their script
 * and send streams through the request's standIn pointer to stream(), where holds_ can stall them
 * until release(). Native chat streams one JSON object per line, while the compatible path streams
 * "data:" events.
 */
#include "support/OllamaStandIn.h"

#include <algorithm>
#include <utility>

namespace moxel::test {

namespace {

using nlohmann::json;

// A constant time keeps replies identical from run to run.
constexpr const char* createdAt = "2026-01-01T00:00:00Z";

std::string wholeReply(const std::vector<std::string>& pieces) {
    std::string text;
    for (const auto& piece : pieces) text += piece;
    return text;
}

// Replies repeat the model name the client asked for. A body that is not an object, or a "model"
// that is missing or not a string, gives an empty name.
std::string modelOf(const OllamaStandIn::Request& request) {
    if (request.body.is_object())
        if (auto it = request.body.find("model"); it != request.body.end() && it->is_string())
            return it->get<std::string>();
    return "";
}

// dump() in its default mode throws on invalid UTF-8, so scripted pieces must hold whole
// characters.
std::string event(const json& payload) { return "data: " + payload.dump() + "\n\n"; }

}  // namespace

// Only a boolean true asks for a stream; without the flag the native chat answers whole.
bool OllamaStandIn::Request::streamed() const {
    if (!body.is_object()) return false;
    auto it = body.find("stream");
    return it != body.end() && it->is_boolean() && it->get<bool>();
}

OllamaStandIn::OllamaStandIn() {
    for (Endpoint endpoint : {tags, chat, compatible}) {
        // Listing models is a GET; both chat endpoints take a POST with a JSON body.
        const char* method = endpoint == tags ? "GET" : "POST";
        server_.on(method, path(endpoint),
                   LoopbackServer::Handler([this, endpoint](const RecordedRequest& r) { return answer(endpoint, r); }));
    }
}

// Held replies are let go before the server stops, and the stop comes before the members that the
// handlers reach through this are destroyed.
OllamaStandIn::~OllamaStandIn() {
    release();
    server_.stop();
}

// Has no trailing slash, so a path() value, which starts with one, can be appended directly.
std::string OllamaStandIn::base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

OllamaEndpoint OllamaStandIn::endpoint() const { return OllamaEndpoint(base()); }

std::string OllamaStandIn::path(Endpoint endpoint) {
    switch (endpoint) {
    case tags: return "/api/tags";
    case chat: return "/api/chat";
    case compatible: return "/v1/chat/completions";
    }
    // Only a value outside the enum gets here.
    return "/";
}

void OllamaStandIn::on(Endpoint endpoint, Responder responder) { endpoints_.on(endpoint, std::move(responder)); }

void OllamaStandIn::once(Endpoint endpoint, Responder responder) { endpoints_.once(endpoint, std::move(responder)); }

void OllamaStandIn::release() { holds_.release(); }

bool OllamaStandIn::waitForStalls(int n, std::chrono::milliseconds limit) const {
    return holds_.waitForStalls(n, limit);
}

std::vector<std::shared_ptr<ReplyStream>> OllamaStandIn::stalledStreams() const {
    return holds_.stalledStreams();
}

std::vector<RecordedRequest> OllamaStandIn::requests(Endpoint endpoint) const { return endpoints_.requests(endpoint); }

std::vector<nlohmann::json> OllamaStandIn::bodies(Endpoint endpoint) const { return endpoints_.bodies(endpoint); }

bool OllamaStandIn::waitForRequests(Endpoint endpoint, std::size_t n, std::chrono::milliseconds limit) const {
    return endpoints_.waitForRequests(endpoint, n, limit);
}

Reply OllamaStandIn::answer(Endpoint endpoint, const RecordedRequest& http) {
    // Parsing without exceptions gives a discarded value for anything but JSON, including the
    // empty body of a GET; responders see null instead.
    Request request{this, http, json::parse(http.body, nullptr, false)};
    if (request.body.is_discarded()) request.body = nullptr;
    Responder responder = endpoints_.take(endpoint, http);
    if (responder) return responder(request);
    // Without a script the server looks like one with no models installed, but an unscripted chat
    // is an error.
    if (endpoint == tags) return Reply::json(200, R"({"models":[]})");
    return error(500, "no reply scripted")(request);
}

// The caller names the content type because the two chat forms differ: "application/x-ndjson" for
// native lines, "text/event-stream" for events.
Reply OllamaStandIn::stream(std::vector<std::string> chunks, std::string contentType, const Delivery& delivery) {
    return holds_.stream(std::move(chunks), std::move(contentType), delivery.stallAfter, delivery.holdHead,
                         delivery.truncate);
}

// The name goes out under both "name" and "model". Without a size the field is left out
// altogether, not sent as null or 0, so a test can cover a client that finds none.
json OllamaStandIn::local(std::string name, std::optional<int64_t> size) {
    json model = {{"name", name}, {"model", name}, {"modified_at", createdAt}, {"digest", "0123abcd"},
                  {"details", {{"format", "gguf"}, {"family", "qwen2"}}}};
    if (size) model["size"] = *size;
    return model;
}

// What sets this entry apart from a local() one is "remote_host" and "remote_model". It has a
// small fixed size and no digest or details.
json OllamaStandIn::cloud(std::string name, std::string remoteHost, std::string remoteModel) {
    return {{"name", name}, {"model", name}, {"modified_at", createdAt}, {"size", 384},
            {"remote_host", std::move(remoteHost)}, {"remote_model", std::move(remoteModel)}};
}

OllamaStandIn::Responder OllamaStandIn::fixed(Reply reply) {
    return [reply](const Request&) { return reply; };
}

OllamaStandIn::Responder OllamaStandIn::body(json body, int status) {
    return fixed(Reply::json(status, body.dump()));
}

// The error is a plain string here, {"error": "no reply scripted"}, not an object with a code and
// a type.
OllamaStandIn::Responder OllamaStandIn::error(int status, std::string message) {
    return body({{"error", std::move(message)}}, status);
}

OllamaStandIn::Responder OllamaStandIn::redirect(int status, std::string location) {
    Reply reply = Reply::text(status, "moved");
    reply.headers.emplace_back("Location", std::move(location));
    return fixed(std::move(reply));
}

// Takes entries in the form local() and cloud() build; an empty vector gives an empty list.
OllamaStandIn::Responder OllamaStandIn::models(std::vector<json> models) {
    return body({{"models", std::move(models)}});
}

// For {"Hel", "lo"} a stream has three lines: two with "done" false, then an empty one with "done"
// true and "eval_count" 2. A whole reply joins the pieces in one object and ignores `delivery`.
OllamaStandIn::Responder OllamaStandIn::chatReply(std::vector<std::string> pieces, Delivery delivery) {
    return [pieces, delivery](const Request& request) {
        const std::string model = modelOf(request);
        if (!request.streamed()) {
            json whole = {{"model", model}, {"created_at", createdAt},
                          {"message", {{"role", "assistant"}, {"content", wholeReply(pieces)}}},
                          {"done", true}, {"done_reason", "stop"}};
            return Reply::json(200, whole.dump());
        }
        std::vector<std::string> chunks;
        for (const auto& piece : pieces) {
            json line = {{"model", model}, {"created_at", createdAt},
                         {"message", {{"role", "assistant"}, {"content", piece}}}, {"done", false}};
            // The line feed is the only thing that separates objects; dump() without an indent
            // puts none inside them.
            chunks.push_back(line.dump() + "\n");
        }
        if (!delivery.unfinished) {
            json last = {{"model", model}, {"created_at", createdAt},
                         {"message", {{"role", "assistant"}, {"content", ""}}}, {"done", true},
                         {"done_reason", "stop"}, {"eval_count", pieces.size()}};
            chunks.push_back(last.dump() + "\n");
        }
        return request.standIn->stream(std::move(chunks), "application/x-ndjson", delivery);
    };
}

// Lines are sent unparsed, so broken JSON or an error object in mid-stream can be scripted. No
// closing line is added.
OllamaStandIn::Responder OllamaStandIn::lines(std::vector<std::string> lines, Delivery delivery) {
    return [lines, delivery](const Request& request) {
        std::vector<std::string> chunks;
        for (const auto& line : lines) chunks.push_back(line + "\n");
        return request.standIn->stream(std::move(chunks), "application/x-ndjson", delivery);
    };
}

// Streams whatever the body's "stream" flag says. The finish reason stays null until the closing
// chunk, which has empty content and "stop".
OllamaStandIn::Responder OllamaStandIn::compatibleReply(std::vector<std::string> pieces, Delivery delivery) {
    return [pieces, delivery](const Request& request) {
        const std::string model = modelOf(request);
        std::vector<std::string> chunks;
        for (const auto& piece : pieces)
            chunks.push_back(event({{"object", "chat.completion.chunk"}, {"model", model},
                                    {"choices", json::array({{{"index", 0},
                                                              {"delta", {{"role", "assistant"}, {"content", piece}}},
                                                              {"finish_reason", nullptr}}})}}));
        if (!delivery.unfinished) {
            chunks.push_back(event({{"object", "chat.completion.chunk"}, {"model", model},
                                    {"choices", json::array({{{"index", 0},
                                                              {"delta", {{"role", "assistant"}, {"content", ""}}},
                                                              {"finish_reason", "stop"}}})}}));
            chunks.push_back("data: [DONE]\n\n");
        }
        return request.standIn->stream(std::move(chunks), "text/event-stream", delivery);
    };
}

// Plays a model that spends tokens on reasoning before it answers, so a small "max_tokens" can run
// out before any content is sent.
OllamaStandIn::Responder OllamaStandIn::compatibleThinking(int thoughtTokens, std::vector<std::string> pieces) {
    return [thoughtTokens, pieces](const Request& request) {
        // With reasoning turned off the pieces come at once. The is_object test must come first,
        // since value() throws on a null body; a missing field yields null, which does not equal
        // "none".
        if (request.body.is_object() && request.body.value("reasoning_effort", json()) == "none")
            return compatibleReply(pieces)(request);
        const std::string model = modelOf(request);
        const json limit = request.body.is_object() ? request.body.value("max_tokens", json()) : json();
        // Without an integer "max_tokens" the budget is 1 << 30, in effect no limit.
        const int budget = limit.is_number_integer() ? limit.get<int>() : 1 << 30;
        auto chunk = [&](json delta, json finish) {
            return event({{"object", "chat.completion.chunk"}, {"model", model},
                          {"choices", json::array({{{"index", 0}, {"delta", std::move(delta)}, {"finish_reason", std::move(finish)}}})}});
        };
        std::vector<std::string> chunks;
        // Each chunk stands for up to 32 thought tokens, one dot per token: 70 without a limit
        // gives chunks of 32, 32 and 6 dots. With 0 thought tokens the loop sends nothing.
        for (int done = 0; done < std::min(thoughtTokens, budget); done += 32)
            chunks.push_back(chunk({{"role", "assistant"}, {"content", ""},
                                    {"reasoning", std::string(std::size_t(std::min(32, thoughtTokens - done)), '.')}},
                                   nullptr));
        // The budget must exceed the thought, not just match it: 70 thought tokens with
        // "max_tokens" 70 end in "length" and no content, while 71 sends all the pieces and
        // "stop". The pieces themselves are not counted.
        if (budget > thoughtTokens) {
            for (const auto& piece : pieces) chunks.push_back(chunk({{"role", "assistant"}, {"content", piece}}, nullptr));
            chunks.push_back(chunk({{"role", "assistant"}, {"content", ""}}, "stop"));
        } else {
            chunks.push_back(chunk({{"role", "assistant"}, {"content", ""}}, "length"));
        }
        chunks.push_back("data: [DONE]\n\n");
        return request.standIn->stream(std::move(chunks), "text/event-stream", {});
    };
}

}  // namespace moxel::test
