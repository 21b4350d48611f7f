#include "support/CloudStandIns.h"

#include <algorithm>
#include <utility>

namespace moxel::test {

namespace {

using nlohmann::json;

// The request and event formats. Several providers may share one, so code that depends on the
// provider itself, such as the base path or the thinking switch, looks at provider_ instead.
enum class Wire { responses, anthropic, google, chat };

Wire wireOf(CloudProvider provider) {
    switch (provider) {
    case CloudProvider::openai: return Wire::responses;
    case CloudProvider::anthropic: return Wire::anthropic;
    case CloudProvider::google: return Wire::google;
    // Providers without a format of their own, Qwen and OpenRouter among them, speak the chat
    // completions format.
    default: return Wire::chat;
    }
}

// Builds one server-sent event: an optional "event:" line, a "data:" line and the blank line that
// ends it. dump() without indentation escapes line breaks inside texts, so the payload always fits
// on one data line.
std::string namedEvent(const json& payload, std::string_view name = {}, std::string_view end = "\n\n") {
    std::string out;
    if (!name.empty()) out += "event: " + std::string(name) + "\n";
    return out + "data: " + payload.dump() + std::string(end);
}

bool positiveInteger(const json& object, const char* key) {
    auto it = object.find(key);
    // 64 passes; 0, 64.0 and "64" don't.
    return it != object.end() && it->is_number_integer() && it->get<long long>() > 0;
}

bool isString(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string();
}

bool isTrue(const json& object, const char* key) {
    auto it = object.find(key);
    // The type is tested first because get<bool>() throws on anything that isn't a boolean.
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A non-empty list of {"role", "content"} messages with texts.
bool chatMessages(const json& value) {
    // all_of is true for an empty list, so emptiness needs its own test.
    if (!value.is_array() || value.empty()) return false;
    return std::all_of(value.begin(), value.end(), [](const json& m) {
        return m.is_object() && isString(m, "role") && isString(m, "content");
    });
}

bool googleContents(const json& value) {
    if (!value.is_array() || value.empty()) return false;
    return std::all_of(value.begin(), value.end(), [](const json& c) {
        if (!c.is_object() || !isString(c, "role")) return false;
        auto parts = c.find("parts");
        // The order matters: front() is undefined on an empty array. Only the first part is looked
        // at, so later parts may be of another kind.
        return parts != c.end() && parts->is_array() && !parts->empty() && parts->front().is_object() &&
               isString(parts->front(), "text");
    });
}

// Looks up a field without throwing and gives null when the object or the key is missing, so
// lookups can be nested: at(at(body, "reasoning"), "effort") is null for a body without
// "reasoning". The result refers into the object given, or to the static null, and must not
// outlive that object.
const json& at(const json& object, const char* key) {
    static const json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// Whether the body carries the provider's switch that turns thinking off.
bool thinkingSwitchedOff(CloudProvider provider, const json& body) {
    switch (provider) {
    // A missing field arrives as null, which equals neither a text, false nor 0. A body that says
    // nothing about thinking therefore counts as leaving it on.
    case CloudProvider::openai: return at(at(body, "reasoning"), "effort") == "none";
    case CloudProvider::anthropic: {
        const json& type = at(at(body, "thinking"), "type");
        return type == "disabled" || type == "between_tools";
    }
    case CloudProvider::google: return at(at(at(body, "generationConfig"), "thinkingConfig"), "thinkingBudget") == 0;
    case CloudProvider::qwen: return at(body, "enable_thinking") == false;
    case CloudProvider::openrouter: return at(at(body, "reasoning"), "enabled") == false;
    default: return at(at(body, "thinking"), "type") == "disabled";
    }
}

}  // namespace

int CloudStandIn::tokenLimit(const json& body) {
    // Takes the first field that holds an integer. The addresses stay valid through the loop since
    // at() returns references into the body or to its static null. Without any limit the result is
    // 0, which thinking() treats as no room at all.
    for (const json* limit : {&at(body, "max_output_tokens"), &at(body, "max_tokens"),
                              &at(at(body, "generationConfig"), "maxOutputTokens")})
        if (limit->is_number_integer()) return limit->get<int>();
    return 0;
}

CloudStandIn::CloudStandIn(CloudProvider provider, std::string key)
    : provider_(provider), key_(std::move(key)) {
    // The handler keeps this object's address, so the server must have stopped before the object
    // goes.
    server_.otherwise([this](const RecordedRequest& request) { return answer(request); });
}

CloudStandIn::~CloudStandIn() {
    // Stalled streams are let go first, then the server stops while the members that answer() uses
    // still exist.
    release();
    server_.stop();
}

std::string CloudStandIn::basePath() const {
    switch (provider_) {
    case CloudProvider::google: return "/v1beta";
    case CloudProvider::qwen: return "/compatible-mode/v1";
    case CloudProvider::openrouter: return "/api/v1";
    default: return "/v1";
    }
}

std::string CloudStandIn::baseURL() const {
    std::string root = server_.url("/");
    // Drops the final slash, since basePath() brings its own leading one and the two would double
    // up.
    root.pop_back();
    return root + basePath();
}

std::string CloudStandIn::path(std::string_view model) const {
    switch (wireOf(provider_)) {
    case Wire::responses: return basePath() + "/responses";
    case Wire::anthropic: return basePath() + "/messages";
    // The one format that carries the model in the path; the others ignore the argument.
    case Wire::google: return basePath() + "/models/" + std::string(model) + ":streamGenerateContent";
    case Wire::chat: return basePath() + "/chat/completions";
    }
    return "/";
}

void CloudStandIn::on(Responder responder) {
    std::lock_guard lock(mutex_);
    // Stays in force for later requests until replaced, unlike the responders given to once().
    scripted_ = std::move(responder);
}

void CloudStandIn::once(Responder responder) {
    std::lock_guard lock(mutex_);
    // Each queued responder serves one accepted request, in the order added, before the standing
    // one gets a turn.
    queued_.push_back(std::move(responder));
}

void CloudStandIn::release() { holds_.release(); }

bool CloudStandIn::waitForStalls(int n, std::chrono::milliseconds limit) const {
    return holds_.waitForStalls(n, limit);
}

std::vector<RecordedRequest> CloudStandIn::requests() const {
    std::lock_guard lock(mutex_);
    // Returned as a copy made under the lock, so the caller can go through it while further
    // requests arrive.
    return received_;
}

std::vector<json> CloudStandIn::bodies() const {
    std::vector<json> result;
    // A body that doesn't parse stays in the list as a discarded value, which keeps the positions
    // in step with requests(). The lock is held only while requests() copies.
    for (const auto& request : requests()) result.push_back(json::parse(request.body, nullptr, false));
    return result;
}

std::size_t CloudStandIn::requestCount() const {
    std::lock_guard lock(mutex_);
    return received_.size();
}

std::vector<std::string> CloudStandIn::complaints() const {
    std::lock_guard lock(mutex_);
    return complaints_;
}

// Collects the faults instead of stopping at the first. answer() puts the first into its 400 reply
// and keeps them all for complaints().
std::vector<std::string> CloudStandIn::check(const RecordedRequest& request, const json& body) const {
    std::vector<std::string> faults;
    const Wire wire = wireOf(provider_);
    if (request.method != "POST") faults.push_back("method " + request.method);
    if (request.header("Content-Type") != "application/json") faults.push_back("no JSON content type");
    if (request.header("Accept") != "text/event-stream") faults.push_back("no event-stream accept header");
    if (wire == Wire::anthropic && request.header("anthropic-version") != "2023-06-01")
        faults.push_back("no anthropic-version header");
    if (!body.is_object()) {
        faults.push_back("body is not a JSON object");
        // The checks below read fields with value(), which throws on anything but an object.
        return faults;
    }

    if (wire == Wire::google) {
        const std::string head = basePath() + "/models/", tail = ":streamGenerateContent";
        const std::string& p = request.path;
        // The strict comparison demands a model name of at least one character: head has 15 and
        // tail 22, so a path of exactly 37 has no name and fails. It also comes first to keep
        // p.size() - tail.size() from wrapping below zero.
        bool shaped = p.size() > head.size() + tail.size() && p.compare(0, head.size(), head) == 0 &&
                      p.compare(p.size() - tail.size(), tail.size(), tail) == 0;
        if (!shaped) faults.push_back("path " + p);
        if (request.param("alt") != "sse") faults.push_back("no alt=sse query");
        if (!googleContents(body.value("contents", json()))) faults.push_back("no contents");
        json config = body.value("generationConfig", json::object());
        if (!config.is_object() || !positiveInteger(config, "maxOutputTokens")) faults.push_back("no maxOutputTokens");
        json system = body.value("systemInstruction", json::object());
        // The system instruction needs no role, so its parts are wrapped in a made-up user entry
        // to reuse googleContents(). Missing parts become null and fail there.
        if (!system.is_object() || !googleContents(json::array({{{"role", "user"}, {"parts", system.value("parts", json())}}})))
            faults.push_back("no systemInstruction");
        return faults;
    }

    // The expected path is built from the model, so a request without a model gets that one fault
    // and no complaint about its path.
    if (!isString(body, "model") || body["model"].get<std::string>().empty()) faults.push_back("no model");
    else if (request.path != path(body["model"].get<std::string>())) faults.push_back("path " + request.path);
    if (!isTrue(body, "stream")) faults.push_back("no stream flag");
    switch (wire) {
    case Wire::responses: {
        if (!isString(body, "instructions")) faults.push_back("no instructions");
        json input = body.value("input", json());
        // The input may be a plain non-empty text or a list of messages.
        if (!(input.is_string() && !input.get<std::string>().empty()) && !chatMessages(input)) faults.push_back("no input");
        if (!positiveInteger(body, "max_output_tokens")) faults.push_back("no max_output_tokens");
        break;
    }
    case Wire::anthropic:
        if (!isString(body, "system")) faults.push_back("no system text");
        if (!chatMessages(body.value("messages", json()))) faults.push_back("no messages");
        if (!positiveInteger(body, "max_tokens")) faults.push_back("no max_tokens");
        break;
    // Only the chat format gets here, as the Google one has returned above.
    default:
        if (!chatMessages(body.value("messages", json()))) faults.push_back("no messages");
        if (!positiveInteger(body, "max_tokens")) faults.push_back("no max_tokens");
        break;
    }
    return faults;
}

// Shapes an error as the provider would. 401 and 429 have types of their own, and any other status
// gets the format's invalid-request type. The Google and chat shapes repeat the status as "code"
// in the body.
Reply CloudStandIn::errorReply(int status, const std::string& message) const {
    json body;
    switch (wireOf(provider_)) {
    case Wire::anthropic:
        body = {{"type", "error"},
                {"error", {{"type", status == 401 ? "authentication_error" : status == 429 ? "rate_limit_error" : "invalid_request_error"},
                           {"message", message}}}};
        break;
    case Wire::google:
        body = {{"error", {{"code", status}, {"message", message},
                           {"status", status == 401 ? "UNAUTHENTICATED" : status == 429 ? "RESOURCE_EXHAUSTED" : "INVALID_ARGUMENT"}}}};
        break;
    default:
        body = {{"error", {{"message", message},
                           {"type", status == 401 ? "invalid_request_error" : status == 429 ? "rate_limit_exceeded" : "invalid_request_error"},
                           {"code", status}}}};
        break;
    }
    Reply reply = Reply::json(status, body.dump());
    // Only a rate limit tells the client how long to wait, 20 seconds.
    if (status == 429) reply.headers.emplace_back("retry-after", "20");
    return reply;
}

Reply CloudStandIn::answer(const RecordedRequest& http) {
    Request request{this, http, json::parse(http.body, nullptr, false)};
    // A body that isn't JSON becomes plain null, so check() reports it as not an object and no
    // discarded value reaches a responder.
    if (request.body.is_discarded()) request.body = nullptr;

    const Wire wire = wireOf(provider_);
    // The Google and Anthropic formats take the bare key in a header of their own; the others take
    // it after "Bearer " in Authorization.
    const char* keyHeader = wire == Wire::google ? "x-goog-api-key" : wire == Wire::anthropic ? "x-api-key" : "Authorization";
    const std::string expected = wire == Wire::google || wire == Wire::anthropic ? key_ : "Bearer " + key_;
    const bool keyed = http.header(keyHeader) == expected;
    // With a wrong key the shape isn't checked, so such a request leaves a single complaint.
    std::vector<std::string> faults = keyed ? check(http, request.body) : std::vector<std::string>{};

    Responder responder;
    {
        std::lock_guard lock(mutex_);
        received_.push_back(http);
        if (!keyed) complaints_.push_back(std::string("wrong or missing ") + keyHeader + " header");
        for (auto& fault : faults) complaints_.push_back(fault);
        // A refused request takes nothing from the queue, so its responder is still there for the
        // next good one.
        if (keyed && faults.empty()) {
            if (!queued_.empty()) {
                responder = std::move(queued_.front());
                queued_.erase(queued_.begin());
            } else {
                // Copied, not moved, since the standing responder has to serve again.
                responder = scripted_;
            }
        }
    }
    changed_.notify_all();

    // The key comes before the shape. A request with two faults gets only the first in its reply,
    // though both are in complaints(). An accepted request with nothing scripted gets a 500.
    if (!keyed) return errorReply(401, "Invalid API key.");
    if (!faults.empty()) return errorReply(400, faults.front());
    if (responder) return responder(request);
    return errorReply(500, "no reply scripted");
}

// Wraps one piece of text in the event that carries it. The responses and Anthropic formats name
// the event as well as giving its type in the payload; the other two send only the data line.
std::string CloudStandIn::pieceEvent(std::string_view piece) const {
    const std::string text(piece);
    switch (wireOf(provider_)) {
    case Wire::responses:
        return namedEvent({{"type", "response.output_text.delta"}, {"item_id", "msg_1"}, {"output_index", 0},
                      {"content_index", 0}, {"delta", text}},
                     "response.output_text.delta");
    case Wire::anthropic:
        return namedEvent({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", text}}}},
                     "content_block_delta");
    case Wire::google:
        // Events of this format end in CRLF pairs, so a client that splits on "\n\n" alone won't
        // find their ends.
        return namedEvent({{"candidates", json::array({{{"content", {{"parts", json::array({{{"text", text}}})}, {"role", "model"}}},
                                                  {"index", 0}}})}},
                     {}, "\r\n\r\n");
    case Wire::chat:
        return namedEvent({{"id", "chatcmpl-1"}, {"object", "chat.completion.chunk"},
                      {"choices", json::array({{{"index", 0}, {"delta", {{"content", text}}}, {"finish_reason", nullptr}}})}});
    }
    return {};
}

// The events after the last piece, in the order they are sent. Only the responses format repeats
// the whole text at the end; the others ignore the argument.
std::vector<std::string> CloudStandIn::closingEvents(std::string_view joined) const {
    const std::string text(joined);
    switch (wireOf(provider_)) {
    case Wire::responses:
        return {namedEvent({{"type", "response.output_text.done"}, {"text", text}}, "response.output_text.done"),
                namedEvent({{"type", "response.completed"}, {"response", {{"status", "completed"}}}}, "response.completed")};
    case Wire::anthropic:
        // The block is closed first, then the stop reason arrives, and the message ends last.
        return {namedEvent({{"type", "content_block_stop"}, {"index", 0}}, "content_block_stop"),
                namedEvent({{"type", "message_delta"}, {"delta", {{"stop_reason", "end_turn"}}}, {"usage", {{"output_tokens", 9}}}},
                      "message_delta"),
                namedEvent({{"type", "message_stop"}}, "message_stop")};
    case Wire::google:
        return {namedEvent({{"candidates", json::array({{{"content", {{"parts", json::array({{{"text", ""}}})}, {"role", "model"}}},
                                                    {"finishReason", "STOP"}, {"index", 0}}})},
                       {"usageMetadata", {{"candidatesTokenCount", 9}}}},
                      {}, "\r\n\r\n")};
    case Wire::chat:
        // The finish reason comes in a chunk with an empty delta. The "[DONE]" mark isn't JSON, so
        // it is written out instead of going through namedEvent().
        return {namedEvent({{"id", "chatcmpl-1"}, {"object", "chat.completion.chunk"},
                       {"choices", json::array({{{"index", 0}, {"delta", json::object()}, {"finish_reason", "stop"}}})}}),
                "data: [DONE]\n\n"};
    }
    return {};
}

// Hands the chunks to holds_, the same object that release() frees. The unfinished flag isn't
// passed on, because text() acts on it by leaving out the closing events.
Reply CloudStandIn::stream(std::vector<std::string> chunks, const Delivery& delivery) {
    return holds_.stream(std::move(chunks), "text/event-stream", delivery.stallAfter, delivery.holdHead,
                         delivery.truncate);
}

CloudStandIn::Responder CloudStandIn::text(std::vector<std::string> pieces, Delivery delivery) {
    return [pieces, delivery](const Request& request) {
        CloudStandIn& standIn = *request.standIn;
        std::vector<std::string> chunks;
        // The streams open the way the providers' do.
        switch (wireOf(standIn.provider_)) {
        case Wire::responses:
            chunks.push_back(namedEvent({{"type", "response.created"}, {"response", {{"status", "in_progress"}}}}, "response.created"));
            break;
        case Wire::anthropic:
            chunks.push_back(namedEvent({{"type", "message_start"}, {"message", {{"role", "assistant"}, {"content", json::array()}}}},
                                   "message_start"));
            chunks.push_back(namedEvent({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}},
                                   "content_block_start"));
            // A keep-alive without text, which a client has to skip.
            chunks.push_back("event: ping\ndata: {\"type\": \"ping\"}\n\n");
            break;
        default: break;
        }
        // Three for the Anthropic format, one for responses, none for the other two.
        const std::size_t openers = chunks.size();
        std::string joined;
        for (const auto& piece : pieces) {
            chunks.push_back(standIn.pieceEvent(piece));
            joined += piece;
        }
        if (!delivery.unfinished)
            for (auto& closing : standIn.closingEvents(joined)) chunks.push_back(std::move(closing));
        // The captured delivery serves later requests too, so the shift is made on a copy. A stall
        // after 2 pieces becomes 5 chunks for the Anthropic format and stays 2 for chat.
        Delivery adjusted = delivery;
        if (adjusted.stallAfter) *adjusted.stallAfter += openers;  // the stall counts text pieces
        return standIn.stream(std::move(chunks), adjusted);
    };
}

// Plays a model that thinks before it writes. The request decides the outcome: a refusal or plain
// text when it switches thinking off, otherwise thoughts followed by the text, or by a length stop
// when the limit leaves no room for it.
CloudStandIn::Responder CloudStandIn::thinking(int thoughtTokens, std::vector<std::string> pieces, bool switchable) {
    return [thoughtTokens, pieces, switchable](const Request& request) -> Reply {
        CloudStandIn& standIn = *request.standIn;
        const CloudProvider provider = standIn.provider_;
        const bool switchedOff = thinkingSwitchedOff(provider, request.body);
        // The switchable flag matters for these two providers alone. Anthropic refuses just
        // "disabled"; "between_tools" passes on to the plain text below.
        if (switchedOff && !switchable) {
            if (provider == CloudProvider::openrouter)
                return standIn.errorReply(400, "Reasoning is mandatory for this endpoint and cannot be disabled.");
            // Sonnet 5.5 turns thinking off with "between_tools" only.
            if (provider == CloudProvider::anthropic && at(at(request.body, "thinking"), "type") == "disabled")
                return standIn.errorReply(400, "\"thinking.type.disabled\" is not supported for this model.");
        }
        if (switchedOff) return text(pieces)(request);

        // Thinking, 32 tokens an event, up to the request's limit.
        const int limit = tokenLimit(request.body);
        // A request without a limit has 0 here, so it gets no thoughts and goes straight to the
        // length stop.
        const int thought = std::min(thoughtTokens, limit);
        std::vector<std::string> chunks;
        const Wire wire = wireOf(provider);
        if (wire == Wire::anthropic) {
            chunks.push_back(namedEvent({{"type", "message_start"}, {"message", {{"role", "assistant"}, {"content", json::array()}}}},
                                   "message_start"));
            chunks.push_back(namedEvent({{"type", "content_block_start"}, {"index", 0},
                                    {"content_block", {{"type", "thinking"}, {"thinking", ""}}}},
                                   "content_block_start"));
        }
        for (int done = 0; done < thought; done += 32) {
            // One dot stands for one token. With 70 thought tokens and a limit of 50, thought is
            // 50 and the events carry 32 and then 18 dots.
            const std::string words(std::size_t(std::min(32, thought - done)), '.');
            switch (wire) {
            case Wire::responses:
                chunks.push_back(namedEvent({{"type", "response.reasoning_summary_text.delta"}, {"delta", words}},
                                       "response.reasoning_summary_text.delta"));
                break;
            case Wire::anthropic:
                chunks.push_back(namedEvent({{"type", "content_block_delta"}, {"index", 0},
                                        {"delta", {{"type", "thinking_delta"}, {"thinking", words}}}},
                                       "content_block_delta"));
                break;
            case Wire::google:
                chunks.push_back(namedEvent({{"candidates", json::array({{{"content", {{"parts", json::array({{{"text", words}, {"thought", true}}})},
                                                                                   {"role", "model"}}},
                                                                     {"index", 0}}})}},
                                       {}, "\r\n\r\n"));
                break;
            case Wire::chat:
                // The field for thoughts differs within this format: OpenRouter has "reasoning",
                // the others "reasoning_content".
                chunks.push_back(namedEvent({{"id", "chatcmpl-1"}, {"object", "chat.completion.chunk"},
                                        {"choices", json::array({{{"index", 0},
                                                                  {"delta", {{provider == CloudProvider::openrouter ? "reasoning" : "reasoning_content", words}}},
                                                                  {"finish_reason", nullptr}}})}}));
                break;
            }
        }
        // Text needs at least one token left: a limit of 100 with 100 thought tokens stops short,
        // while 101 sends every piece. The pieces' own length isn't counted against the limit.
        if (limit > thoughtTokens) {
            for (const auto& piece : pieces) chunks.push_back(standIn.pieceEvent(piece));
            std::string joined;
            for (const auto& piece : pieces) joined += piece;
            for (auto& closing : standIn.closingEvents(joined)) chunks.push_back(std::move(closing));
            return standIn.stream(std::move(chunks));
        }
        // The budget is spent before any text: each provider's length stop.
        switch (wire) {
        case Wire::responses:
            chunks.push_back(namedEvent({{"type", "response.incomplete"},
                                    {"response", {{"status", "incomplete"}, {"incomplete_details", {{"reason", "max_output_tokens"}}}}}},
                                   "response.incomplete"));
            break;
        case Wire::anthropic:
            chunks.push_back(namedEvent({{"type", "content_block_stop"}, {"index", 0}}, "content_block_stop"));
            // Reports the whole limit as spent, in keeping with the stop reason.
            chunks.push_back(namedEvent({{"type", "message_delta"}, {"delta", {{"stop_reason", "max_tokens"}}},
                                    {"usage", {{"output_tokens", limit}}}},
                                   "message_delta"));
            chunks.push_back(namedEvent({{"type", "message_stop"}}, "message_stop"));
            break;
        case Wire::google:
            // The parts are an empty list, so a client must cope with a candidate that has no text
            // to read.
            chunks.push_back(namedEvent({{"candidates", json::array({{{"content", {{"parts", json::array()}, {"role", "model"}}},
                                                                 {"finishReason", "MAX_TOKENS"}, {"index", 0}}})}},
                                   {}, "\r\n\r\n"));
            break;
        case Wire::chat:
            chunks.push_back(namedEvent({{"id", "chatcmpl-1"}, {"object", "chat.completion.chunk"},
                                    {"choices", json::array({{{"index", 0}, {"delta", json::object()}, {"finish_reason", "length"}}})}}));
            chunks.push_back("data: [DONE]\n\n");
            break;
        }
        return standIn.stream(std::move(chunks));
    };
}

CloudStandIn::Responder CloudStandIn::error(int status, std::string message) {
    return [status, message](const Request& request) { return request.standIn->errorReply(status, message); };
}

// Breaks off a stream that has already delivered text: the pieces go out first, then an error
// event in the provider's shape, and no closing events follow it.
CloudStandIn::Responder CloudStandIn::streamError(std::vector<std::string> pieces, std::string message) {
    return [pieces, message](const Request& request) {
        CloudStandIn& standIn = *request.standIn;
        std::vector<std::string> chunks;
        for (const auto& piece : pieces) chunks.push_back(standIn.pieceEvent(piece));
        switch (wireOf(standIn.provider_)) {
        case Wire::responses:
            chunks.push_back(namedEvent({{"type", "error"}, {"code", "server_error"}, {"message", message}}, "error"));
            break;
        case Wire::anthropic:
            chunks.push_back(namedEvent({{"type", "error"}, {"error", {{"type", "overloaded_error"}, {"message", message}}}}, "error"));
            break;
        case Wire::google:
            chunks.push_back(namedEvent({{"error", {{"code", 500}, {"message", message}, {"status", "INTERNAL"}}}}, {}, "\r\n\r\n"));
            break;
        case Wire::chat:
            chunks.push_back(namedEvent({{"error", {{"message", message}, {"type", "server_error"}}}}));
            break;
        }
        return standIn.stream(std::move(chunks));
    };
}

// Sends payloads exactly as given, without parsing them or naming the event, so a test can also
// send broken JSON. Each payload must be a single line, as a line break would end its data field.
// With no opening events added, a stall counts the payloads themselves.
CloudStandIn::Responder CloudStandIn::events(std::vector<std::string> payloads, Delivery delivery) {
    return [payloads, delivery](const Request& request) {
        std::vector<std::string> chunks;
        for (const auto& payload : payloads) chunks.push_back("data: " + payload + "\n\n");
        return request.standIn->stream(std::move(chunks), delivery);
    };
}

CloudStandIn::Responder CloudStandIn::redirect(int status, std::string location) {
    // The reply is the same for each provider, so the request isn't looked at. It still had to
    // pass the key and shape checks in answer() to get here.
    return [status, location](const Request&) {
        Reply reply = Reply::text(status, "moved");
        reply.headers.emplace_back("Location", location);
        return reply;
    };
}

}  // namespace moxel::test
