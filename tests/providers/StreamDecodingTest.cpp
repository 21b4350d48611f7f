// Streams as providers may send them: a byte-order mark, any of the event-stream line ends,
// refusals and errors reported in the stream, and payloads that cannot be read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Completion/CompletionRequest.h"
#include "Completion/TextContext.h"
#include "Providers/CloudConfiguration.h"
#include "Completion/ModelErrors.h"
#include "Completion/StreamFormat.h"
#include "support/CloudStandIns.h"
#include "providers/CloudRequests.h"

using namespace moxel;
using namespace moxel::test;

namespace {

// One decoded payload as a single comparable value: an empty `kind` means the decoder returned
// normally, a set one that it threw.
struct Outcome {
    std::optional<ProviderError::Kind> kind;
    std::string message;
    std::string text;
    // Compares all three members, so a case that expects an error also fixes its exact message,
    // and a case that expects success also requires that no error was raised.
    bool operator==(const Outcome&) const = default;
};

// GoogleTest prints both sides of a failed comparison through this; -1 stands for "no error".
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << (o.kind ? static_cast<int>(*o.kind) : -1) << " '" << o.message << "' '" << o.text << "'";
}

// Turns the decoder's throw into a value so that one table can hold successes and errors alike.
// Each call builds a new decoder, so no state passes from one payload to the next. Only
// ProviderError is caught: another exception leaves the function and fails the test.
Outcome decode(StreamFormat format, const std::string& payload) {
    try {
        return {std::nullopt, "", CompletionStreamDecoder(format).decode(payload).text};
    } catch (const ProviderError& error) {
        return {error.kind(), error.message(), ""};
    }
}

// The message is empty on purpose: a refusal or a block reason in the payload must not show up as
// the error's message.
const Outcome unusable{ProviderError::Kind::invalidStream, "", ""};
Outcome reported(std::string message) { return {ProviderError::Kind::vendor, std::move(message), ""}; }

}  // namespace

TEST(StreamDecoding, RefusalsErrorsAndUnreadablePayloadsAreProviderErrors) {
    using F = StreamFormat;
    // Payloads here are bare event data, without the "data:" prefix or line ends, so only the
    // decoding of one payload is tried. An expected `{}` is an Outcome with no error and no text,
    // as for an ordinary "end_turn" stop.
    const struct {
        const char* name;
        StreamFormat format;
        std::string payload;
        Outcome expected;
    } cases[] = {
        {"not JSON", F::chat, "{\"choices\": [", unusable},
        {"not JSON, continuation", F::continuation, "content: hi", unusable},
        {"anthropic refusal", F::anthropic,
         R"({"type":"message_delta","delta":{"stop_reason":"refusal","stop_sequence":null},"usage":{"output_tokens":3}})",
         unusable},
        {"anthropic normal stop", F::anthropic, R"({"type":"message_delta","delta":{"stop_reason":"end_turn"}})", {}},
        {"gemini blocked prompt", F::google,
         R"({"promptFeedback":{"blockReason":"SAFETY","safetyRatings":[]},"usageMetadata":{"promptTokenCount":9}})",
         unusable},
        {"responses error event", F::responses,
         R"({"type":"error","code":"server_error","message":"The server is overloaded.","param":null,"sequence_number":4})",
         reported("The server is overloaded.")},
        {"responses failed", F::responses,
         R"({"type":"response.failed","response":{"status":"failed","error":{"code":"server_error","message":"Model failed."}}})",
         reported("Model failed.")},
        {"responses failed without a message", F::responses, R"({"type":"response.failed","response":{"status":"failed"}})",
         unusable},
        {"anthropic error event keeps its message", F::anthropic,
         R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", reported("Overloaded")},
        {"text still reads", F::chat, R"({"choices":[{"delta":{"content":"Hi"},"finish_reason":null}]})", {std::nullopt, "", "Hi"}},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.format, c.payload), c.expected) << c.name;
}

// The event-stream standard allows a leading byte-order mark and lines ended by CR, LF or CRLF.
TEST(StreamDecoding, ByteOrderMarkAndEveryLineEnd) {
    CloudStandIn server(CloudProvider::deepseek);
    auto configuration = CloudConfiguration::forLoopbackTesting(CloudProvider::deepseek, "deepseek-flash", server.baseURL());
    // Keeps only the event's first line, without its line end, so that each case below can add the
    // line ends it tries.
    auto chunk = [&](const std::string& piece) {
        std::string event = server.pieceEvent(piece);
        return event.substr(0, event.find('\n'));  // "data: {...}"
    };
    const std::string done = R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})";
    // The mixed case puts CR, LF, CR after the first event: CRLF ends the data line and the lone
    // CR ends the blank line that closes the event. Its last event has no line end at all, so the
    // end of the body must finish it.
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"mark before the first event", "\xEF\xBB\xBF" + chunk("I will send") + "\n\n" + chunk(" it") + "\n\n" + done + "\n\n"},
        {"carriage returns", chunk("I will send") + "\r\r" + chunk(" it") + "\r\r" + done + "\r\r"},
        {"carriage return and line feed", chunk("I will send") + "\r\n\r\n" + chunk(" it") + "\r\n\r\n" + done + "\r\n"},
        {"mixed, split between chunks", chunk("I will send") + "\r" + "\n\r" + chunk(" it") + "\n" + done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler captures this string by value, so it keeps its own copy for both requests
        // below.
        const std::string body = c.body;
        server.on([body](const CloudStandIn::Request& request) {
            // Cut into small pieces so that a CR and its LF arrive apart.
            std::vector<std::string> chunks;
            // `substr` stops at the end of the body, so the last piece may be shorter than seven
            // bytes.
            for (std::size_t at = 0; at < body.size(); at += 7) chunks.push_back(body.substr(at, 7));
            return request.standIn->stream(std::move(chunks));
        });
        EXPECT_EQ(configuration.completion(cloudSuggestion, server.key()), "send it");
        EXPECT_EQ(configuration.transform("Fix.", "x", {}, 50, server.key(), 30), "I will send it");
    }
}

// A refusal after some text is not a suggestion; a blocked prompt is not "empty".
TEST(StreamDecoding, RefusalsEndTheRequestEndToEnd) {
    // A provider added to this list without a case of its own falls to `default` and gets the
    // OpenAI payloads.
    for (CloudProvider provider : {CloudProvider::anthropic, CloudProvider::google, CloudProvider::openai}) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        CloudStandIn server(provider);
        std::vector<std::string> payloads;
        switch (provider) {
        case CloudProvider::anthropic:
            // Text arrives before the refusal, so returning what was gathered so far would fail
            // the test.
            payloads = {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"I will send it"}})",
                        R"({"type":"message_delta","delta":{"stop_reason":"refusal"}})", R"({"type":"message_stop"})"};
            break;
        case CloudProvider::google:
            payloads = {R"({"promptFeedback":{"blockReason":"PROHIBITED_CONTENT"}})"};
            break;
        default:
            payloads = {R"({"type":"response.output_text.delta","delta":"I will"})",
                        R"({"type":"response.failed","response":{"error":{"code":"server_error","message":"Try again."}}})"};
            break;
        }
        server.on(CloudStandIn::events(payloads));
        auto configuration = CloudConfiguration::forLoopbackTesting(provider, std::string(provider.defaultModel()),
                                                                    server.baseURL());
        try {
            configuration.completion(cloudSuggestion, server.key());
            // Reached only if the call returned. The failure is not fatal, so the remaining
            // providers are still tried.
            ADD_FAILURE() << "no error";
        } catch (const ProviderError& error) {
            if (provider == CloudProvider::openai) {
                EXPECT_EQ(error.kind(), ProviderError::Kind::vendor);
                // `what()` puts a prefix before the vendor's message, while `message()`, compared
                // in the first test, holds the bare text.
                EXPECT_STREQ(error.what(), "The provider reported: Try again.");
            } else {
                EXPECT_EQ(error.kind(), ProviderError::Kind::invalidStream);
            }
        } catch (const std::exception& error) {
            // Caught here so that an unexpected exception is reported under its provider and the
            // loop goes on.
            ADD_FAILURE() << error.what();
        }
    }
}
