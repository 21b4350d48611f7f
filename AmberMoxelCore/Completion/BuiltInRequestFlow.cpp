#include "Completion/BuiltInRequestFlow.h"

#include <openssl/evp.h>

#include <algorithm>
#include <utility>

#include "Completion/BuiltInRequestBodies.h"
#include "Completion/BuiltInRequestGrammar.h"
#include "Completion/BuiltInRequestProbes.h"
#include "Completion/BuiltInRequestText.h"
#include "Completion/CompletionPrompt.h"
#include "Completion/FieldGuidance.h"
#include "Platform/Clock.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/LocalServerRoutes.h"
#include "Completion/InferenceTiming.h"
#include "Completion/ModelErrors.h"
#include "Completion/StreamFormat.h"
#include "Completion/StreamingCompletionClient.h"

namespace moxel::BuiltInRequest {

using nlohmann::json;

namespace {

constexpr double probeTimeout = 30;
constexpr double shortestTimeout = 0.01;
constexpr const char* completionPath = "completion";
constexpr const char* chatPath = "v1/chat/completions";
constexpr const char* tokenizePath = "tokenize";

// A greedy probe the server refused (a grammar it cannot meet, a prompt over the slot's
// context: 400) or failed on (500) settles nothing and costs the suggestion nothing.
bool probeRefused(const ProviderError& error) {
    return error.kind() == ProviderError::Kind::http && (error.status() == 400 || error.status() == 500);
}

// The budget's clock: the request's own when it names one other than the continuous clock,
// else the uptime clock.
std::shared_ptr<Clock> budgetClock(const CompletionRequest& request) {
    if (!request.clock || request.clock == Clock::continuous()) return Clock::uptime();
    return request.clock;
}

// The name an entry of the word-start memory goes by: a digest, so that the memory, which
// outlives the request, holds neither the server's key nor the user's text.
std::string memoryName(std::string text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    LocalServerRoutes::wipe(text);
    return std::string(reinterpret_cast<const char*>(digest), size);
}

class Call {
public:
    Call(const std::string& base, const std::string& key, const CompletionRequest& request,
         const std::optional<FieldTurn>& fieldTurn, bool chatRoute, bool wordStartFromCandidates,
         StreamingCompletionClient& client, std::stop_token stop)
        : base_(base),
          key_(key),
          request_(request),
          context_(request.context),
          remaining_(request.remaining),
          fieldTurn_(fieldTurn),
          chat_(chatRoute),
          fromCandidates_(wordStartFromCandidates),
          client_(client),
          stop_(std::move(stop)),
          clock_(budgetClock(request)),
          start_(clock_->now()),
          prompt_(request.prompt()),
          unfinished_(prompt_.unfinished()),
          opening_(BuiltInRequest::start(prompt_, true)),
          junction_(junctionAfter(prompt_.prefix)) {}

    const CompletionPrompt& prompt() const { return prompt_; }
    const std::string& unfinished() const { return unfinished_; }
    const std::string& opening() const { return opening_; }
    bool chatRoute() const { return chat_; }

    double secondsLeft() const { return remaining_ - seconds(clock_->now() - start_); }
    // The request with what is left of its time.
    CompletionRequest rest() const { return request_.within(secondsLeft()); }

    HTTPRequest make(const json& body, std::string_view path) const {
        return serverRequest(base_, path, key_, body, std::max(secondsLeft(), shortestTimeout));
    }
    HTTPRequest make(const json& body) const { return make(body, routePath()); }

    std::string_view routePath() const { return chat_ ? chatPath : completionPath; }
    StreamFormat format() const { return chat_ ? StreamFormat::chat : StreamFormat::continuation; }

    // The route's body settled up to `wordStart`.
    json routeBody(std::string_view wordStart) const {
        return chat_ ? body(prompt_, true, true, wordStart) : continuation(prompt_, true, wordStart, fieldTurn_);
    }

    // Settles the start of the word being typed: the whole typed tail first, then, split into
    // the model's tokens, its last piece.
    std::string settleWordStart() {
        if (text::characterCount(unfinished_) < 2) return {};
        std::string first = pass("", unfinished_);
        if (!first.empty()) return first;
        if (text::characterCount(unfinished_) < 3) return {};
        const auto pieces = tokenPieces();
        if (!pieces) return {};
        std::string head;
        for (std::size_t i = 0; i + 1 < pieces->size(); ++i) head += (*pieces)[i];
        // The pieces spell the tail byte for byte, so the rest starts right after the head's
        // bytes (a character cut between two pieces keeps its marks in the rest).
        const std::string rest = unfinished_.substr(head.size());
        return pass(head, rest);
    }

    StreamingCompletionClient& client() const { return client_; }
    const std::stop_token& stop() const { return stop_; }
    const TextContext& context() const { return context_; }
    const std::optional<FieldTurn>& fieldTurn() const { return fieldTurn_; }

private:
    std::string pass(const std::string& fixed, const std::string& tail) {
        const json routed = routeBody(fixed);
        const auto probe = wordStart(routed, tail);
        if (!probe) return fixed;

        if (!chat_ && fromCandidates_) {
            const auto promptMember = probe->find("prompt");
            if (promptMember != probe->end() && promptMember->is_string()) {
                const std::string memoryKey = memoryName(base_ + "\n" + key_ + "\n" + promptMember->get<std::string>());
                auto alternatives = WordStartMemory::shared().candidates(memoryKey);
                if (!alternatives) {
                    const json reply = client_.object(
                        make(wordStartProbabilities(*probe, wordStartCandidates), completionPath), stop_);
                    alternatives = candidates(reply);
                    WordStartMemory::shared().remember(*alternatives, memoryKey);
                }
                if (const auto picked = wordStartPick(*alternatives, tail, junction_)) return fixed + *picked;
            }
        }

        try {
            const std::string after = chat_ ? opening_ + fixed : std::string();
            const std::string token = client_.reply(make(*probe), format(), after, stop_);
            if (text::hasPrefix(token, tail)) return fixed + token;
            return fixed;
        } catch (const ProviderError& error) {
            if (probeRefused(error)) return fixed;
            throw;
        }
    }

    // The typed tail as the model's tokens, when they spell it exactly in two or more pieces.
    // A token that holds only part of a character comes as an array of bytes; such tokens are
    // joined with the next until the character is whole, so that no piece splits one.
    std::optional<std::vector<std::string>> tokenPieces() {
        json reply;
        try {
            reply = client_.object(make(json{{"content", unfinished_}, {"with_pieces", true}}, tokenizePath), stop_);
        } catch (const HTTPError&) {
            throw;  // the server is gone: no further request goes out
        } catch (const std::exception&) {
            return std::nullopt;
        }
        const auto tokens = reply.find("tokens");
        if (tokens == reply.end() || !tokens->is_array()) return std::nullopt;
        std::vector<std::string> pieces;
        std::string pending;
        for (const auto& token : *tokens) {
            if (!token.is_object()) return std::nullopt;
            const auto piece = token.find("piece");
            if (piece == token.end()) return std::nullopt;
            if (piece->is_string()) pending += piece->get<std::string>();
            else if (auto bytes = byteArray(*piece)) pending += *bytes;
            else return std::nullopt;
            if (validUTF8(pending)) pieces.push_back(std::exchange(pending, {}));
        }
        if (!pending.empty()) return std::nullopt;
        std::string joined;
        for (const auto& piece : pieces) joined += piece;
        if (pieces.size() < 2 || joined != unfinished_) return std::nullopt;
        return pieces;
    }

    std::string base_;
    const std::string& key_;  // the caller's, alive for the whole call
    CompletionRequest request_;
    TextContext context_;
    double remaining_;
    std::optional<FieldTurn> fieldTurn_;
    bool chat_;
    bool fromCandidates_;
    StreamingCompletionClient& client_;
    std::stop_token stop_;
    std::shared_ptr<Clock> clock_;
    Clock::Instant start_;
    CompletionPrompt prompt_;
    std::string unfinished_;
    std::string opening_;
    Junction junction_;
};

}  // namespace

std::optional<WordStartTokens> wordStartTokens(const std::string& base, const std::string& key,
                                               const TextContext& context, const std::optional<FieldTurn>& fieldTurn,
                                               int asking, StreamingCompletionClient& client, std::stop_token stop) {
    const CompletionPrompt prompt(context);
    const json routed = continuation(prompt, true, "", fieldTurn);
    const std::string unfinished = prompt.unfinished();
    const auto probe = wordStart(routed, unfinished);
    if (!probe) return std::nullopt;

    WordStartTokens out;
    try {
        out.grammar = client.reply(serverRequest(base, completionPath, key, *probe, probeTimeout),
                                   StreamFormat::continuation, "", stop);
    } catch (const ProviderError& error) {
        if (!probeRefused(error)) throw;
    }
    const json reply = client.object(
        serverRequest(base, completionPath, key, wordStartProbabilities(*probe, asking), probeTimeout), stop);
    out.likeliest = wordStartPick(candidates(reply), unfinished, junctionAfter(prompt.prefix));
    return out;
}

std::string complete(const std::string& base, const std::string& key, const CompletionRequest& suggestion,
                     bool chatSuggestions, double guidance, const std::optional<FieldTurn>& fieldTurn, bool chat,
                     bool wordStartFromCandidates, bool guidedPairs, StreamingCompletionClient& client,
                     std::stop_token stop) {
    const bool chatRoute = chat || !continues(suggestion.context, chatSuggestions, suggestion.directive);
    Call call(base, key, suggestion, fieldTurn, chatRoute, wordStartFromCandidates, client, stop);
    const std::string wordStart = call.settleWordStart();
    const std::string prefilled = call.opening() + wordStart;

    if (!chatRoute) {
        if (guides(call.prompt(), guidance)) {
            const RequestMaker maker = [&call](const json& body) { return call.make(body, completionPath); };
            return guided(call.rest(), call.prompt(), wordStart, guidance, client, guidedPairs, maker, stop);
        }
        const json final = continuation(call.prompt(), true, wordStart, fieldTurn);
        const HTTPRequest request = call.make(final);
        return client.completion(request, StreamFormat::continuation, call.rest(), prefilled, false, stop);
    }

    try {
        const json final = body(call.prompt(), true, true, wordStart);
        const HTTPRequest request = call.make(final);
        return client.completion(request, StreamFormat::chat, call.rest(), prefilled, false, stop);
    } catch (const InferenceError& error) {
        if (error.kind() != InferenceError::Kind::empty || !call.unfinished().empty()) throw;
    }
    const json retry = body(call.prompt(), false, true, wordStart);
    const HTTPRequest request = call.make(retry);
    return client.completion(request, StreamFormat::chat, call.rest(), "", false, stop);
}

}  // namespace moxel::BuiltInRequest
