// The generating operations of OllamaClient: inline suggestions streamed from "api/chat" (one
// JSON object per line) and rewrites through "v1/chat/completions" (server-sent events).
#include <algorithm>
#include <climits>

#include "Completion/CompletionRequest.h"
#include "Platform/Graphemes.h"
#include "Completion/ReplyReader.h"
#include "Completion/SuggestionSize.h"
#include "Completion/TextContext.h"
#include "Platform/Clock.h"
#include "Platform/JSONText.h"
#include "Platform/Platform.h"
#include "Completion/InferenceTiming.h"
#include "Completion/ModelErrors.h"
#include "Providers/OllamaClient.h"
#include "Completion/StreamingCompletionClient.h"

namespace moxel {

namespace {

using nlohmann::json;

HTTPError cancellation() { return HTTPError(HTTPError::Kind::cancelled, "The request was cancelled."); }

// One line of the "api/chat" stream. Every key may be absent; other keys are ignored.
struct Chunk {
    std::optional<std::string> content;
    bool done = false;
    std::optional<std::string> error;
};

std::optional<std::string> optionalText(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw OllamaReplyError(std::string("a stream line's \"") + key + "\" is not a text");
    return it->get<std::string>();
}

Chunk decodeChunk(std::string_view line) {
    json object = JSONText::parseOrDiscarded(line);
    if (object.is_discarded()) throw OllamaReplyError("a stream line is not JSON");
    if (!object.is_object()) throw OllamaReplyError("a stream line is not an object");
    Chunk chunk;
    if (auto message = object.find("message"); message != object.end() && !message->is_null()) {
        if (!message->is_object()) throw OllamaReplyError("a stream line's \"message\" is not an object");
        chunk.content = optionalText(*message, "content");
    }
    if (auto done = object.find("done"); done != object.end() && !done->is_null()) {
        if (!done->is_boolean()) throw OllamaReplyError("a stream line's \"done\" is not true or false");
        chunk.done = done->get<bool>();
    }
    chunk.error = optionalText(object, "error");
    return chunk;
}

// Pieces between white-space characters; empty pieces do not count.
int wordCount(std::string_view text) {
    int words = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size();) {
        bool space = graphemes::isWhiteSpaceScalar(graphemes::decode(text, i));
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

// The word count at which an unfinished insertion is answered: by the request's suggestion size.
int wordThreshold(const SuggestionSize& size) {
    if (size.phrase == SuggestionSize::Phrase::paragraph) return INT_MAX;
    return SuggestionSize::words(size.phrase);
}

// Cancels the line stream however the reading ends.
struct CancelOnExit {
    const HTTPLines& lines;
    ~CancelOnExit() { lines.cancel(); }
};

}  // namespace

std::string OllamaClient::completion(const CompletionRequest& suggestion, const std::string& model, bool cloud,
                                     std::stop_token stop) const {
    const double remainingSeconds = suggestion.remaining;
    const InferenceTiming::Stopwatch elapsed = InferenceTiming::stopwatch(suggestion.timing());
    Session session = makeSession(std::move(stop));
    if (!(remainingSeconds > 0)) throw InferenceError::deadline();

    checkListener();
    validate(model, cloud, session.token());
    if (session.token().stop_requested()) throw cancellation();
    const double used = seconds(elapsed());
    if (!(used < remainingSeconds)) throw InferenceError::deadline();

    HTTPRequest request;
    request.method = "POST";
    request.url = endpoint_.url("api/chat");
    request.timeout = std::max(remainingSeconds, minimumTimeout);
    request.setHeader("Content-Type", "application/json");
    const CompletionPrompt prompt = suggestion.prompt();
    request.body = prompt.body(model, true);

    const int threshold = wordThreshold(prompt.size);
    const std::size_t characterLimit = static_cast<std::size_t>(std::max(0, prompt.outputCharacterLimit()));

    auto read = [&](const std::shared_ptr<StreamProgress>& progress, std::stop_token raceStop) -> std::string {
        if (raceStop.stop_requested()) throw cancellation();
        HTTPLinesReply opened = Platform::http()->lines(request, session.settings, raceStop);
        CancelOnExit cancelOnExit{opened.lines};
        std::stop_callback stopLines(raceStop, [&lines = opened.lines] { lines.cancel(); });
        validateResponse(opened.response, cloud);

        std::string text;
        for (;;) {
            std::optional<std::string> line = opened.lines.next();
            if (raceStop.stop_requested()) throw cancellation();
            if (!line) throw InferenceError::empty();
            if (line->size() > lineLimit) throw InferenceError::empty();
            // Blank lines carry nothing (the server does not send them; a proxy might).
            if (line->empty()) continue;

            Chunk chunk = decodeChunk(*line);
            if (chunk.error) {
                // The server is running and said what went wrong: that is what the user sees.
                std::string_view message = graphemes::trimSpacesAndLineBreaks(*chunk.error);
                if (message.empty()) throw ProviderError::invalidStream();
                throw ProviderError::vendor(std::string(message));
            }
            if (chunk.content) text += *chunk.content;

            bool finished = chunk.done || (!text.empty() && prompt.repertoire.head(text).stopped);
            if (std::optional<std::string> insertion = prompt.insertion(text, finished)) {
                progress->setCandidate(*insertion);
                const int words = wordCount(*insertion);
                if (finished || words >= threshold) return *insertion;
                if (words >= 3) {
                    const double target = suggestion.target.value_or(remainingSeconds);
                    const double limit = std::max(0.0, std::min(target, remainingSeconds) - timeMargin);
                    if (seconds(elapsed()) >= limit) return *insertion;
                }
            }
            if (finished) throw InferenceError::empty();
            if (graphemes::count(text) > characterLimit) throw InferenceError::empty();
        }
    };
    return InferenceTiming::stream(remainingSeconds - used, suggestion.timing(), suggestion.partial, read,
                                   session.token());
}

std::string OllamaClient::transformBody(std::string_view instruction, std::string_view text,
                                        const std::vector<Example>& examples, int maxTokens, const std::string& model) {
    json messages = json::array();
    messages.push_back({{"role", "system"}, {"content", std::string(instruction)}});
    for (const Example& example : examples) {
        messages.push_back({{"role", "user"}, {"content", example.user}});
        messages.push_back({{"role", "assistant"}, {"content", example.reply}});
    }
    messages.push_back({{"role", "user"}, {"content", std::string(text)}});
    json body = {
        {"model", model},
        {"stream", true},
        {"messages", std::move(messages)},
        {"temperature", 0.2},
        {"max_tokens", maxTokens},
        // The compatible endpoint's switch for thinking models ("think" is the native API's).
        {"reasoning_effort", "none"},
    };
    return JSONText::print(body);  // throws for text that is not UTF-8
}

std::string OllamaClient::transform(std::string_view instruction, std::string_view text,
                                    const std::vector<Example>& examples, int maxTokens, const std::string& model,
                                    double remainingSeconds, std::stop_token stop, std::shared_ptr<Clock> clock) const {
    checkListener();
    HTTPRequest request;
    request.method = "POST";
    request.url = endpoint_.url("v1/chat/completions");
    request.timeout = std::max(remainingSeconds, minimumTimeout);
    request.setHeader("Content-Type", "application/json");
    request.body = transformBody(instruction, text, examples, maxTokens, model);

    StreamingCompletionClient client(true);
    return client.rawText(request, StreamFormat::chat, remainingSeconds, transformCharacterLimit, std::move(stop),
                          std::move(clock));
}

}  // namespace moxel
