#pragma once
// The wire formats of streamed model replies and the decoder of one server-sent event payload.
#include <cstddef>
#include <string>
#include <string_view>

namespace moxel {

enum class StreamFormat {
    responses,     // typed events of a responses API ("response.output_text.delta")
    anthropic,     // messages events: "delta" of type "text_delta", "message_stop"
    google,        // "candidates" with "content"."parts" and "finishReason"
    chat,          // chat-completion chunks: "choices"[0]."delta"."content", "finish_reason"
    continuation,  // the model server's completion stream: "content" and "stop"
};

// One decoded event: a piece of text (may be empty) and whether the reply is finished.
struct StreamEvent {
    std::string text;
    bool finished = false;
    friend bool operator==(const StreamEvent&, const StreamEvent&) = default;
};

// Decodes one payload (the text of a "data:" line after the prefix, trimmed) of one format.
// Keeps no state between payloads.
struct CompletionStreamDecoder {
    using Event = StreamEvent;
    StreamFormat format;

    explicit CompletionStreamDecoder(StreamFormat format) : format(format) {}

    // Throws ProviderError for everything but text: an error, refusal, blocked prompt or filtered
    // reply reported in the stream (vendor with the provider's message where it gives one), and
    // a payload that is not a JSON object.
    Event decode(std::string_view data) const;

    friend bool operator==(const CompletionStreamDecoder&, const CompletionStreamDecoder&) = default;
};

// The first `limit` user-perceived characters (extended grapheme clusters) of UTF-8 text,
// or the whole text when it has no more.
std::string firstCharacters(std::string_view text, std::size_t limit);

}  // namespace moxel
