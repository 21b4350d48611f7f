/*
 * Checks how one payload of a model's event stream turns into a StreamEvent, which is text plus a
 * finished flag, or into a ProviderError. Tables of payloads go through decodePayload, and rows
 * that must fail go through expectFailure, which also checks the kind of error. Rules shared by
 * the formats, such as the done marker and the error key, are run over allFormats; after that come
 * the payloads of single formats, refusals, key case and broken UTF-8.
 */
#include "Completion/StreamFormat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Completion/ModelErrors.h"

using namespace moxel;

namespace {

using F = StreamFormat;
// The shared rules run only for the formats listed here, so a new format has to be added by hand,
// and to name as well.
const std::vector<StreamFormat> allFormats = {F::responses, F::anthropic, F::google, F::chat, F::continuation};

std::string name(StreamFormat format) {
    switch (format) {
    case F::responses: return "responses";
    case F::anthropic: return "anthropic";
    case F::google: return "google";
    case F::chat: return "chat";
    case F::continuation: return "continuation";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn about a format it misses.
    return "?";
}

// A new decoder for each payload, so no row can depend on one before it.
StreamEvent decodePayload(StreamFormat format, const std::string& payload) {
    return CompletionStreamDecoder(format).decode(payload);
}

// The tables keep parse apart from invalidStream to show why a payload is refused; the decoder
// reports both as invalidStream.
enum class Failure { invalidStream, vendor, parse };

struct Decoded {
    StreamFormat format;
    std::string payload;
    StreamEvent event;
};

struct Refused {
    StreamFormat format;
    std::string payload;
    Failure failure;
    // The default lets rows leave the message out; it is compared only for vendor failures.
    std::string message = {};  // the vendor message
};

// Catches only ProviderError. An exception of another type, such as the JSON parser's own, leaves
// the function and fails the test.
void expectFailure(const Refused& c) {
    SCOPED_TRACE(name(c.format) + ": " + c.payload);
    try {
        auto event = decodePayload(c.format, c.payload);
        // Records the failure without leaving the test, so the remaining rows still run.
        ADD_FAILURE() << "decoded to '" << event.text << "'";
    } catch (const ProviderError& e) {
        if (c.failure == Failure::vendor) {
            EXPECT_EQ(e.kind(), ProviderError::Kind::vendor);
            EXPECT_EQ(e.message(), c.message);
            // message() holds the vendor's bare words, what() the sentence built around them.
            EXPECT_EQ(std::string(e.what()), "The provider reported: " + c.message);
        } else {
            // A payload that is not JSON is an unusable reply, never the parser's message.
            EXPECT_EQ(e.kind(), ProviderError::Kind::invalidStream);
            EXPECT_TRUE(c.failure == Failure::invalidStream || c.failure == Failure::parse);
        }
    }
}

}  // namespace

TEST(CompletionStreamDecoder, DoneMarkerAndEnvelopeRulesHoldForEveryFormat) {
    for (auto format : allFormats) {
        // The marker isn't JSON, so it has to be recognised before parsing. The match is exact:
        // "[done]" goes on to the parser and fails there.
        EXPECT_EQ(decodePayload(format, "[DONE]"), (StreamEvent{"", true})) << name(format);
        // The presence of the error key decides, not its value: with "error": null the payload is
        // refused even though it has content. A string, or an object with a string message,
        // becomes a vendor error, also when that message is empty; other shapes are an invalid
        // stream.
        for (const Refused& c : std::vector<Refused>{
                 {format, "[done]", Failure::parse},
                 {format, "{\"content\": ", Failure::parse},
                 {format, "42", Failure::invalidStream},
                 {format, "\"text\"", Failure::invalidStream},
                 {format, "[{\"content\":\"x\"}]", Failure::invalidStream},
                 {format, R"({"error": {"message": "Overloaded"}})", Failure::vendor, "Overloaded"},
                 {format, R"({"error": "quota exceeded"})", Failure::vendor, "quota exceeded"},
                 {format, R"({"error": {"message": ""}})", Failure::vendor, ""},
                 {format, R"({"error": 7})", Failure::invalidStream},
                 {format, R"({"error": null, "content": "x"})", Failure::invalidStream},
                 {format, R"({"error": {"code": 500}})", Failure::invalidStream},
                 {format, R"({"type": "error"})", Failure::invalidStream},
                 {format, R"({"type": "response.failed"})", Failure::invalidStream},
                 {format, R"({"type": "response.incomplete", "delta": "x"})", Failure::invalidStream},
                 // The error key is looked at before the type.
                 {format, R"({"type": "error", "error": {"type": "overloaded_error", "message": "Overloaded"}})",
                  Failure::vendor, "Overloaded"},
             })
            expectFailure(c);
    }
}

TEST(CompletionStreamDecoder, VendorMessageIsCutToHundredSixtyCharacters) {
    std::string message;
    // Odd places take two scalars, so 160 characters are 240 scalars. A cut that counted scalars
    // or bytes would end too early.
    for (int i = 0; i < 300; ++i) message += i % 2 ? "e\u0301" : "\u00e9";  // 300 characters, some of two scalars
    nlohmann::json payload = {{"error", {{"message", message}}}};
    try {
        decodePayload(F::chat, payload.dump());
        // Reached when decode doesn't throw; without it the test would pass with nothing compared.
        FAIL();
    } catch (const ProviderError& e) {
        std::string expected;
        for (int i = 0; i < 160; ++i) expected += i % 2 ? "e\u0301" : "\u00e9";
        EXPECT_EQ(e.message(), expected);
    }
    EXPECT_EQ(firstCharacters("Hello", 160), "Hello");
    EXPECT_EQ(firstCharacters("Hello, world", 5), "Hello");
    // The emoji is three scalars joined into one character, so a limit of two keeps it whole and
    // adds the "a".
    EXPECT_EQ(firstCharacters("\U0001F469\u200D\U0001F4BBab", 2), "\U0001F469\u200D\U0001F4BBa");
    EXPECT_EQ(firstCharacters("abc", 0), "");
}

// A missing field or one of the wrong type gives an empty, unfinished event instead of an error,
// so events that carry no text pass through the stream without ending it. Only the known text
// events add text: a "response.created" with a delta gives none.
TEST(CompletionStreamDecoder, DecodesEachFormat) {
    // For google the text parts of the first candidate are joined, and a part is skipped only if
    // "thought" is the boolean true; "yes" doesn't count. STOP and MAX_TOKENS both finish the
    // reply there, while chat finishes on "stop" but not on "length". The final event of responses
    // repeats the whole text, so its text is left out; otherwise "Hi there" would arrive twice.
    const std::vector<Decoded> cases = {
        // responses
        {F::responses, R"({"type":"response.output_text.delta","delta":"Hi"})", {"Hi", false}},
        {F::responses, R"({"type":"response.output_text.delta","delta":3})", {"", false}},
        {F::responses, R"({"type":"response.output_text.delta"})", {"", false}},
        {F::responses, R"({"type":"response.output_text.done","text":"Hi there"})", {"", true}},
        {F::responses, R"({"type":"response.completed","response":{}})", {"", true}},
        {F::responses, R"({"type":"response.created","delta":"x"})", {"", false}},
        {F::responses, R"({"delta":"x"})", {"", false}},
        // anthropic
        {F::anthropic, R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi"}})", {"Hi", false}},
        {F::anthropic, R"({"type":"content_block_delta","delta":{"type":"input_json_delta","text":"x"}})", {"", false}},
        {F::anthropic, R"({"type":"content_block_delta","delta":{"type":"text_delta","text":5}})", {"", false}},
        {F::anthropic, R"({"type":"message_delta","delta":{"stop_reason":"end_turn"}})", {"", false}},
        {F::anthropic, R"({"type":"message_stop"})", {"", true}},
        {F::anthropic, R"({"type":"ping"})", {"", false}},
        // google
        {F::google, R"({"candidates":[{"content":{"parts":[{"text":"Hel"},{"text":"lo"}]}}]})", {"Hello", false}},
        {F::google, R"({"candidates":[{"content":{"parts":[{"text":"plan","thought":true},{"text":"Hi"}]}}]})",
         {"Hi", false}},
        {F::google, R"({"candidates":[{"content":{"parts":[{"text":"a","thought":false},{"text":"b","thought":"yes"}]}}]})",
         {"ab", false}},
        {F::google, R"({"candidates":[{"content":{"parts":[{"text":"Hi"}]},"finishReason":"STOP"}]})", {"Hi", true}},
        {F::google, R"({"candidates":[{"content":{"parts":[{"text":"Hi"}]},"finishReason":"MAX_TOKENS"}]})",
         {"Hi", true}},
        {F::google, R"({"candidates":[{"finishReason":"MAX_TOKENS"}]})", {"", true}},
        {F::google, R"({"candidates":[{"content":{"parts":[{"inlineData":{}},{"text":"x"}]}}]})", {"x", false}},
        {F::google, R"({"candidates":[{"content":{"parts":"x"}}]})", {"", false}},
        {F::google, R"({"candidates":[{"content":{"parts":[{"text":"a"}]}},{"content":{"parts":[{"text":"b"}]}}]})",
         {"a", false}},
        {F::google, R"({"candidates":[]})", {"", false}},
        {F::google, R"({"candidates":["x"]})", {"", false}},
        {F::google, R"({"usageMetadata":{}})", {"", false}},
        // chat
        {F::chat, R"({"choices":[{"delta":{"content":"Hi","refusal":null},"finish_reason":null}]})", {"Hi", false}},
        {F::chat, R"({"choices":[{"delta":{"content":"Hi","refusal":null},"finish_reason":"stop"}]})", {"Hi", true}},
        {F::chat, R"({"choices":[{"delta":{"content":"Hi"},"finish_reason":"length"}]})", {"Hi", false}},
        {F::chat, R"({"choices":[{"delta":{"content":null}}]})", {"", false}},
        {F::chat, R"({"choices":[{"delta":{"role":"assistant"}}]})", {"", false}},
        {F::chat, R"({"choices":[{"finish_reason":"stop"}]})", {"", true}},
        {F::chat, R"({"choices":[],"usage":{"total_tokens":9}})", {"", false}},
        {F::chat, R"({"choices":[{"delta":{"content":"a"}},{"delta":{"content":"b"}}]})", {"a", false}},
        // continuation
        {F::continuation, R"({"content":"Hello","stop":false})", {"Hello", false}},
        {F::continuation, R"({"content":"","stop":true,"timings":{}})", {"", true}},
        {F::continuation, R"({"content":7,"stop":"true"})", {"", false}},
        {F::continuation, R"({"index":0})", {"", false}},
    };
    // The continuation rows need a boolean too: "stop":"true" is a string and doesn't finish the
    // reply.
    for (const auto& c : cases)
        EXPECT_EQ(decodePayload(c.format, c.payload), c.event) << name(c.format) << ": " << c.payload;
}

TEST(CompletionStreamDecoder, RefusalsAndFilteredRepliesAreUnusable) {
    // The text in the same payload is given up: "Hi" with a content filter or SAFETY is an error,
    // not a short answer. A "refusal" that is null is no refusal, as the chat rows above show.
    for (const Refused& c : std::vector<Refused>{
             {F::responses, R"({"type":"response.refusal.delta","delta":"I can't"})", Failure::invalidStream},
             {F::chat, R"({"choices":[{"delta":{"refusal":"No."}}]})", Failure::invalidStream},
             {F::chat, R"({"choices":[{"delta":{"content":"Hi"},"finish_reason":"content_filter"}]})",
              Failure::invalidStream},
             {F::google, R"({"candidates":[{"content":{"parts":[{"text":"Hi"}]},"finishReason":"SAFETY"}]})",
              Failure::invalidStream},
             {F::google, R"({"candidates":[{"finishReason":"RECITATION"}]})", Failure::invalidStream},
         })
        expectFailure(c);
}

TEST(CompletionStreamDecoder, KeysAreCaseSensitive) {
    // Keys in another case are unknown keys, which are ignored, so the event comes out empty and
    // unfinished.
    EXPECT_EQ(decodePayload(F::continuation, R"({"Content":"x","STOP":true})"), (StreamEvent{"", false}));
    EXPECT_EQ(decodePayload(F::chat, R"({"Choices":[{"delta":{"content":"x"}}]})"), (StreamEvent{"", false}));
    // "Error" is not the error key.
    EXPECT_EQ(decodePayload(F::continuation, R"({"Error":"x","content":"y"})"), (StreamEvent{"y", false}));
}

TEST(CompletionStreamDecoder, InvalidUTF8IsAParseError) {
    // The JSON is well formed apart from the byte 0xFF, which can't occur in UTF-8. An ordinary
    // literal is needed, since a raw string would hold the escape as text.
    std::string payload = "{\"content\":\"a\xff\"}";
    expectFailure({F::continuation, payload, Failure::parse});
}
