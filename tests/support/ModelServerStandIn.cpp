/*
 * Runs a scripted model server on loopback. A request reaches answer(), which parses the body,
 * notes mistyped parameters, takes the endpoint's responder, checks the key and then lets the
 * responder build the reply. The static factories return such responders as closures holding their
 * own copy of the script, so one can answer many requests. Streamed replies go back through the
 * request's standIn pointer to stream(), where holds_ applies stalls and held heads until
 * release(). Warnings are shared between requests and readers, so they have a lock of their own.
 */
#include "support/ModelServerStandIn.h"

#include <utility>

namespace moxel::test {

namespace {

using nlohmann::json;

// Reading through unsigned char keeps bytes above 0x7F positive: 0xC3 becomes 195, where a signed
// char would give -61.
std::vector<int> bytesOf(const std::string& text) {
    std::vector<int> bytes;
    for (unsigned char c : text) bytes.push_back(c);
    return bytes;
}

json probabilityEntry(const ModelServerStandIn::TokenProbability& p) {
    return {{"id", p.id}, {"token", p.token}, {"bytes", p.bytes ? *p.bytes : bytesOf(p.token)}, {"logprob", p.logprob}};
}

// The entry has the same four fields as its alternatives, plus "top_logprobs". A generated token
// has no byte list of its own, so its "bytes" are derived from the piece.
json generatedEntry(const ModelServerStandIn::GeneratedToken& token) {
    json entry = probabilityEntry({token.id, token.piece, token.logprob, std::nullopt});
    json top = json::array();
    if (token.top.empty())
        top.push_back(probabilityEntry({token.id, token.piece, token.logprob, std::nullopt}));
    for (const auto& alternative : token.top) top.push_back(probabilityEntry(alternative));
    entry["top_logprobs"] = std::move(top);
    return entry;
}

// The tokens to report: the scripted ones, or one per piece.
std::vector<ModelServerStandIn::GeneratedToken> tokensFor(const std::vector<std::string>& pieces,
                                                          const std::vector<ModelServerStandIn::GeneratedToken>& tokens) {
    if (!tokens.empty()) return tokens;
    std::vector<ModelServerStandIn::GeneratedToken> made;
    // Made-up ids count from 1000, so pieces {"Hel", "lo"} get 1000 and 1001. The empty
    // alternatives make generatedEntry list each token as its own single alternative.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        made.push_back({pieces[i], static_cast<int>(1000 + i), -0.1, {}});
    return made;
}

// The figures are computed, not measured, so tests can compare them exactly: 3 predicted tokens
// give "predicted_n" 3 and "predicted_ms" 6.0.
json engineFigures(std::size_t predicted) {
    return {{"prompt_n", 12}, {"prompt_ms", 4.5}, {"predicted_n", predicted}, {"predicted_ms", 2.0 * predicted}};
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string text;
    for (const auto& piece : pieces) text += piece;
    return text;
}

// Tokens may hold broken UTF-8 (a piece of a character); the server sends a replacement.
std::string text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The blank line is what ends a server-sent event; without it a client would go on collecting
// lines for the same event.
std::string dataEvent(const json& payload) { return "data: " + text(payload) + "\n\n"; }

// Walks the text one character at a time: the lead byte gives the length, and the bytes after it
// must have the form 10xxxxxx. "\xC3\xA9" passes as one character of 2 bytes, while "\xC3" alone
// fails because it needs a byte past the end. Empty text passes.
bool wholeUTF8(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Length 0 marks a byte that cannot start a character, such as a continuation byte (0x80
        // to 0xBF). It must be refused here, as adding 0 to i would loop forever.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

}  // namespace

// A missing flag, a flag that is not a boolean ("true" in quotes, say) and a body that is not an
// object all count as a request for a whole reply.
bool ModelServerStandIn::Request::streamed() const {
    if (!body.is_object()) return false;
    auto it = body.find("stream");
    return it != body.end() && it->is_boolean() && it->get<bool>();
}

int ModelServerStandIn::Request::probabilitiesAsked() const {
    if (!body.is_object()) return 0;
    // Type checked before get, so "n_probs": "5" or 2.5 reads as 0 and the reply carries no
    // probabilities.
    auto it = body.find("n_probs");
    return it != body.end() && it->is_number_integer() ? it->get<int>() : 0;
}

ModelServerStandIn::ModelServerStandIn(std::string key) : key_(std::move(key)) {
    for (Endpoint endpoint : {completion, tokenize, chat, health}) {
        const char* method = endpoint == health ? "GET" : "POST";
        // The endpoint is captured by value because the loop variable is gone by the time a
        // request arrives. The captured this is one reason the class cannot be copied.
        server_.on(method, path(endpoint),
                   LoopbackServer::Handler([this, endpoint](const RecordedRequest& r) { return answer(endpoint, r); }));
    }
}

// Holds are released first so that no reply is still waiting for release() when the server stops.
// The stop has to happen here: endpoints_ and holds_ are declared after server_, so they are
// destroyed before it, and a handler still running would use them.
ModelServerStandIn::~ModelServerStandIn() {
    release();
    server_.stop();
}

std::string ModelServerStandIn::base() const { return server_.url("/"); }

std::string ModelServerStandIn::url(std::string_view p) const {
    // base() already ends in "/", so one leading slash is dropped: url("/health") and
    // url("health") give the same address.
    if (!p.empty() && p.front() == '/') p.remove_prefix(1);
    return base() + std::string(p);
}

std::string ModelServerStandIn::path(Endpoint endpoint) {
    switch (endpoint) {
    case completion: return "/completion";
    case tokenize: return "/tokenize";
    case chat: return "/v1/chat/completions";
    case health: return "/health";
    }
    // Reached only with a value outside the enum; the switch has a case for each named endpoint.
    return "/";
}

void ModelServerStandIn::on(Endpoint endpoint, Responder responder) { endpoints_.on(endpoint, std::move(responder)); }

void ModelServerStandIn::once(Endpoint endpoint, Responder responder) { endpoints_.once(endpoint, std::move(responder)); }

void ModelServerStandIn::release() { holds_.release(); }

bool ModelServerStandIn::waitForStalls(int n, std::chrono::milliseconds limit) const {
    return holds_.waitForStalls(n, limit);
}

std::vector<RecordedRequest> ModelServerStandIn::requests(Endpoint endpoint) const { return endpoints_.requests(endpoint); }

std::vector<nlohmann::json> ModelServerStandIn::bodies(Endpoint endpoint) const { return endpoints_.bodies(endpoint); }

bool ModelServerStandIn::waitForRequests(Endpoint endpoint, std::size_t n, std::chrono::milliseconds limit) const {
    return endpoints_.waitForRequests(endpoint, n, limit);
}

// Returns a copy made under the lock, so the caller can read it while further requests add
// warnings.
std::vector<std::string> ModelServerStandIn::warnings() const {
    std::lock_guard lock(warningsLock_);
    return warnings_;
}

// Looks at the body's top level only, and a parameter that is absent is no mistake. Within one
// request the warnings follow the order of the table below, not that of the body.
void ModelServerStandIn::noteWrongTypes(const json& body) {
    if (!body.is_object()) return;
    auto integer = [](const json& v) { return v.is_number_integer(); };
    auto number = [](const json& v) { return v.is_number(); };
    auto boolean = [](const json& v) { return v.is_boolean(); };
    // Integer parameters refuse any number written as a float: "n_predict": 1.0 is noted, while
    // "temperature": 1 fits, as number takes both kinds. A parameter present as null fits none of
    // the checks and is noted too.
    const std::vector<std::pair<const char*, std::function<bool(const json&)>>> typed{
        {"id_slot", integer}, {"n_predict", integer}, {"max_tokens", integer}, {"n_probs", integer},
        {"temperature", number}, {"repeat_penalty", number}, {"stream", boolean}, {"cache_prompt", boolean}};
    std::lock_guard lock(warningsLock_);
    for (const auto& [name, fits] : typed)
        if (auto it = body.find(name); it != body.end() && !fits(*it))
            warnings_.push_back(std::string("Wrong type supplied for parameter '") + name + "'");
}

Reply ModelServerStandIn::answer(Endpoint endpoint, const RecordedRequest& http) {
    // The false turns off parse exceptions: bad JSON, or the empty body of a GET, gives a
    // discarded value, which the next line turns into a plain null for responders to test.
    Request request{this, http, json::parse(http.body, nullptr, false)};
    if (request.body.is_discarded()) request.body = nullptr;
    noteWrongTypes(request.body);
    // Taken before the key is checked, so that a refused request is still recorded. The responder
    // taken for it is then not called.
    Responder responder = endpoints_.take(endpoint, http);

    // An empty key_ switches the check off. Otherwise the header must match in full, "Bearer
    // test-key" for the default key.
    if (endpoint != health && !key_.empty() && http.header("Authorization") != "Bearer " + key_)
        return error(401, "Invalid API Key")(request);
    // An empty responder means nothing was scripted. Health then reports ok, while the other
    // endpoints fail with a 500 that a test will notice.
    if (responder) return responder(request);
    if (endpoint == health) return Reply::json(200, R"({"status":"ok"})");
    return error(500, "no reply scripted")(request);
}

// Delivery's `unfinished` is not passed on: whoever builds the chunks must leave out the closing
// events before calling this.
Reply ModelServerStandIn::stream(std::vector<std::string> chunks, const Delivery& delivery) {
    return holds_.stream(std::move(chunks), "text/event-stream", delivery.stallAfter, delivery.holdHead,
                         delivery.truncate);
}

ModelServerStandIn::Responder ModelServerStandIn::fixed(Reply reply) {
    return [reply](const Request&) { return reply; };
}

// The JSON is turned into text once, when the test scripts it, and the same text is then sent for
// each request.
ModelServerStandIn::Responder ModelServerStandIn::body(nlohmann::json body, int status) {
    return fixed(Reply::json(status, text(body)));
}

ModelServerStandIn::Responder ModelServerStandIn::error(int status, std::string message) {
    // Statuses without a type of their own, 500 among them, fall through to "server_error".
    std::string type = status == 400   ? "invalid_request_error"
                       : status == 401 ? "authentication_error"
                       : status == 404 ? "not_found_error"
                       : status == 503 ? "unavailable_error"
                                       : "server_error";
    return body({{"error", {{"code", status}, {"message", message}, {"type", type}}}}, status);
}

// Built without error(), which would give a 400 the type "invalid_request_error" and has no place
// for the two token counts. With (5000, 4096) the message starts "request (5000 tokens) exceeds
// the available context size (4096 tokens)".
ModelServerStandIn::Responder ModelServerStandIn::contextOverflow(int promptTokens, int context) {
    const std::string message = "request (" + std::to_string(promptTokens) +
                                " tokens) exceeds the available context size (" + std::to_string(context) +
                                " tokens), try increasing it";
    return body({{"error",
                  {{"code", 400},
                   {"message", message},
                   {"type", "exceed_context_size_error"},
                   {"n_prompt_tokens", promptTokens},
                   {"n_ctx", context}}}},
                400);
}

ModelServerStandIn::Responder ModelServerStandIn::redirect(int status, std::string location) {
    Reply reply = Reply::text(status, "moved");
    reply.headers.emplace_back("Location", std::move(location));
    return fixed(std::move(reply));
}

ModelServerStandIn::Responder ModelServerStandIn::continuation(std::vector<std::string> pieces, Delivery delivery,
                                                               std::vector<GeneratedToken> tokens) {
    return [pieces, delivery, tokens](const Request& request) {
        bool probabilities = request.probabilitiesAsked() > 0;
        // May differ in length from `pieces` when the test scripts its own tokens. The counts and
        // timings below go by the number of pieces either way.
        auto generated = tokensFor(pieces, tokens);
        json counts = {{"tokens_evaluated", 12}, {"tokens_cached", 3}, {"tokens_predicted", pieces.size()}};
        if (!request.streamed()) {
            json whole = {{"content", joined(pieces)}, {"stop", true}, {"timings", engineFigures(pieces.size())}};
            whole.update(counts);
            if (probabilities) {
                json list = json::array();
                // A whole reply lists all the generated tokens, even when there are more of them
                // than pieces.
                for (const auto& token : generated) list.push_back(generatedEntry(token));
                whole["completion_probabilities"] = std::move(list);
            }
            return Reply::json(200, text(whole));
        }
        std::vector<std::string> chunks;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            json payload = {{"content", pieces[i]}, {"stop", false}};
            // Pairs pieces and tokens by position. With 3 pieces and 2 scripted tokens the third
            // event has no probabilities; with 4 tokens the fourth is not sent.
            if (probabilities && i < generated.size())
                payload["completion_probabilities"] = json::array({generatedEntry(generated[i])});
            chunks.push_back(dataEvent(payload));
        }
        // Timings and token counts travel in this last event alone, so an unfinished stream never
        // delivers them.
        if (!delivery.unfinished) {
            json last = {{"content", ""}, {"stop", true}, {"timings", engineFigures(pieces.size())}};
            last.update(counts);
            chunks.push_back(dataEvent(last));
        }
        return request.standIn->stream(std::move(chunks), delivery);
    };
}

ModelServerStandIn::Responder ModelServerStandIn::chatReply(std::vector<std::string> pieces, Delivery delivery,
                                                            std::string finishReason) {
    // The timings count one token per piece. A whole reply ignores `delivery`, which applies to
    // streams only.
    return [pieces, delivery, finishReason](const Request& request) {
        if (!request.streamed()) {
            json whole = {{"object", "chat.completion"},
                          {"choices", json::array({{{"index", 0},
                                                    {"message", {{"role", "assistant"}, {"content", joined(pieces)}}},
                                                    {"finish_reason", finishReason}}})},
                          {"timings", engineFigures(pieces.size())}};
            return Reply::json(200, text(whole));
        }
        std::vector<std::string> chunks;
        for (const auto& piece : pieces)
            chunks.push_back(dataEvent({{"object", "chat.completion.chunk"},
                                    {"choices", json::array({{{"index", 0},
                                                              {"delta", {{"content", piece}}},
                                                              {"finish_reason", nullptr}}})}}));
        // The finish reason comes in a chunk of its own with an empty delta; the content chunks
        // before it carry null there.
        if (!delivery.unfinished) {
            chunks.push_back(dataEvent({{"object", "chat.completion.chunk"},
                                    {"choices", json::array({{{"index", 0},
                                                              {"delta", json::object()},
                                                              {"finish_reason", finishReason}}})},
                                    {"timings", engineFigures(pieces.size())}}));
            // Written out by hand because [DONE] is not JSON; dataEvent would send it as a quoted
            // string.
            chunks.push_back("data: [DONE]\n\n");
        }
        return request.standIn->stream(std::move(chunks), delivery);
    };
}

ModelServerStandIn::Responder ModelServerStandIn::tokens(std::vector<std::pair<int, std::string>> pieces) {
    json list = json::array();
    // Each piece is judged alone: a two-byte character split over two tokens goes out as [195] and
    // [169]. Sent as strings, both halves would become replacement characters and the bytes would
    // be lost.
    for (const auto& [id, piece] : pieces)
        list.push_back({{"id", id}, {"piece", wholeUTF8(piece) ? json(piece) : json(bytesOf(piece))}});
    return body({{"tokens", std::move(list)}});
}

// Adds no blank lines, so a script of events must include them: {"data: x", ""} sends one complete
// event as two chunks. Each line counts separately for `stallAfter`, and `unfinished` has no
// effect.
ModelServerStandIn::Responder ModelServerStandIn::lines(std::vector<std::string> lines, Delivery delivery) {
    return [lines, delivery](const Request& request) {
        std::vector<std::string> chunks;
        for (const auto& line : lines) chunks.push_back(line + "\n");
        return request.standIn->stream(std::move(chunks), delivery);
    };
}

// Payloads go out as they stand, so a test can send malformed JSON. No "[DONE]" is added; the
// script has to list it if the client should see one.
ModelServerStandIn::Responder ModelServerStandIn::events(std::vector<std::string> payloads, Delivery delivery) {
    return [payloads, delivery](const Request& request) {
        std::vector<std::string> chunks;
        for (const auto& payload : payloads) chunks.push_back("data: " + payload + "\n\n");
        return request.standIn->stream(std::move(chunks), delivery);
    };
}

}  // namespace moxel::test
