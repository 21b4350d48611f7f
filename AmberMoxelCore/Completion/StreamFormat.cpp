/*
 * Turns one payload of a streamed reply into a piece of text and a finished flag, or throws a
 * ProviderError. decode first settles what does not depend on the format: the end marker, payloads
 * that are no object, and reported errors. Only then does it pass the object to the function for
 * its format. Those functions look up keys through helpers that answer null or an empty string for
 * a missing key or a wrong type, so an unknown event becomes an empty, unfinished one. No text is
 * gathered between payloads; the caller appends the pieces.
 */
#include "Completion/StreamFormat.h"

#include <nlohmann/json.hpp>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>

#include "Completion/ModelErrors.h"
#include "Platform/JSONText.h"

namespace moxel {

namespace {

using nlohmann::json;

// firstCharacters counts this in grapheme clusters, so a cut message can take more than 160 bytes.
constexpr std::size_t vendorMessageLimit = 160;

// The result points into `object` and lives only as long as it does. A key holding null gives a
// pointer to a JSON null, not nullptr, so callers still have to test the type.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An absent key, a null and a number all give the empty string: a chat delta with "content": null
// adds no text.
std::string stringAt(const json& object, const char* key) {
    const json* value = member(object, key);
    return value && value->is_string() ? value->get_ref<const std::string&>() : std::string();
}

const json* objectAt(const json& object, const char* key) {
    const json* value = member(object, key);
    return value && value->is_object() ? value : nullptr;
}

// The first element of an array of objects under `key`, when there is one. An array holding
// anything but objects counts as no array.
const json* firstObjectIn(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value || !value->is_array() || value->empty()) return nullptr;
    for (const auto& element : *value)
        if (!element.is_object()) return nullptr;
    return &value->front();
}

bool isString(const json* value, std::string_view text) {
    return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

// Whichever of the two end events comes first finishes the reply. Neither adds text, because only
// a delta event's string is read.
StreamEvent decodeResponses(const json& object, const std::string& type) {
    if (type == "response.refusal.delta") throw ProviderError::invalidStream();
    StreamEvent event;
    if (type == "response.output_text.delta") event.text = stringAt(object, "delta");
    event.finished = type == "response.completed" || type == "response.output_text.done";
    return event;
}

StreamEvent decodeAnthropic(const json& object, const std::string& type) {
    // A refusal ends the message with this stop reason; the text before it is not an answer.
    if (const json* delta = objectAt(object, "delta"); delta && isString(member(*delta, "stop_reason"), "refusal"))
        throw ProviderError::invalidStream();
    StreamEvent event;
    // Deltas of another type, such as a thinking delta, leave the text empty.
    if (const json* delta = objectAt(object, "delta"); delta && isString(member(*delta, "type"), "text_delta"))
        event.text = stringAt(*delta, "text");
    event.finished = type == "message_stop";
    return event;
}

StreamEvent decodeGoogle(const json& object) {
    // A blocked prompt gets no candidates, only the reason.
    if (const json* feedback = objectAt(object, "promptFeedback"); feedback && member(*feedback, "blockReason") &&
                                                                     member(*feedback, "blockReason")->is_string())
        throw ProviderError::invalidStream();
    const json* candidate = firstObjectIn(object, "candidates");
    if (!candidate) return {};
    const json* reason = member(*candidate, "finishReason");
    if (reason && reason->is_string()) {
        const auto& why = reason->get_ref<const std::string&>();
        // Thrown before the parts are read, so text in the same chunk as a reason like "SAFETY" is
        // dropped with it.
        if (why != "STOP" && why != "MAX_TOKENS") throw ProviderError::invalidStream();
    }
    StreamEvent event;
    if (const json* content = objectAt(*candidate, "content")) {
        const json* parts = member(*content, "parts");
        // One part that is not an object makes the whole list unreadable: the event then has no
        // text, but can still finish the reply.
        bool allObjects = parts && parts->is_array();
        if (allObjects)
            for (const auto& part : *parts) allObjects = allObjects && part.is_object();
        if (allObjects)
            for (const auto& part : *parts) {
                const json* thought = member(part, "thought");
                // Parts flagged as thought hold the model's reasoning, which must not end up in
                // the answer.
                if (thought && thought->is_boolean() && thought->get<bool>()) continue;
                event.text += stringAt(part, "text");
            }
    }
    // A Google stream has no end marker of its own: a reply cut at its token limit ends here too.
    event.finished = isString(reason, "STOP") || isString(reason, "MAX_TOKENS");
    return event;
}

StreamEvent decodeChat(const json& object) {
    const json* choice = firstObjectIn(object, "choices");
    if (!choice) return {};
    const json* delta = objectAt(*choice, "delta");
    if (delta) {
        // A null refusal passes; only a string counts as one.
        const json* refusal = member(*delta, "refusal");
        if (refusal && refusal->is_string()) throw ProviderError::invalidStream();
    }
    const json* reason = member(*choice, "finish_reason");
    if (isString(reason, "content_filter")) throw ProviderError::invalidStream();
    StreamEvent event;
    if (delta) event.text = stringAt(*delta, "content");
    // A reason of "length" does not finish the reply here; the "[DONE]" marker or the end of the
    // stream does.
    event.finished = isString(reason, "stop");
    return event;
}

StreamEvent decodeContinuation(const json& object) {
    StreamEvent event;
    event.text = stringAt(object, "content");
    const json* stop = member(object, "stop");
    event.finished = stop && stop->is_boolean() && stop->get<bool>();
    return event;
}

}  // namespace

std::string firstCharacters(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);  // never more characters than bytes
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the bytes in place, and its positions are UTF-8 byte offsets, so a boundary
    // from the iterator can cut `text` directly.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        if (ut) utext_close(ut);
        return std::string(text.substr(0, limit));
    }
    characters->setText(ut, status);
    std::size_t count = 0;
    int32_t end = characters->first();
    // With limit 1, "e", a combining acute accent and "x" (4 bytes) have their first boundary at
    // 3, so the cut keeps the accent with its letter. Limit 0 leaves `end` at 0 and gives an empty
    // string.
    while (count < limit) {
        int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
        ++count;
    }
    utext_close(ut);
    if (count < limit) return std::string(text);
    return std::string(text.substr(0, static_cast<std::size_t>(end)));
}

namespace {

// The message of an error value: the string itself, or the string "message" of an object.
const json* messageOf(const json* error) {
    if (!error) return nullptr;
    if (error->is_string()) return error;
    const json* text = member(*error, "message");
    return text && text->is_string() ? text : nullptr;
}

// The provider decides how long its message is, so it is cut before it goes into the error.
[[noreturn]] void reported(const json* message) {
    if (!message) throw ProviderError::invalidStream();
    throw ProviderError::vendor(firstCharacters(message->get_ref<const std::string&>(), vendorMessageLimit));
}

}  // namespace

StreamEvent CompletionStreamDecoder::decode(std::string_view data) const {
    // The marker is not JSON, so it has to be recognised before parsing.
    if (data == "[DONE]") return {"", true};
    // Whatever cannot be read is an unusable reply, never a parser's message.
    json object = JSONText::parseOrDiscarded(data);
    if (object.is_discarded() || !object.is_object()) throw ProviderError::invalidStream();

    if (const json* error = member(object, "error")) reported(messageOf(error));

    // Empty for formats whose payloads have no "type", so the checks below let them through.
    std::string type = stringAt(object, "type");
    // A responses API error event carries its message at the top; a failed response in its
    // "response"."error".
    if (type == "error") reported(messageOf(&object));
    if (type == "response.failed") {
        const json* response = objectAt(object, "response");
        reported(response ? messageOf(member(*response, "error")) : nullptr);
    }
    if (type == "response.incomplete") throw ProviderError::invalidStream();

    switch (format) {
    case StreamFormat::responses: return decodeResponses(object, type);
    case StreamFormat::anthropic: return decodeAnthropic(object, type);
    case StreamFormat::google: return decodeGoogle(object);
    case StreamFormat::chat: return decodeChat(object);
    case StreamFormat::continuation: return decodeContinuation(object);
    }
    // Each enumerator returns above; this is reached only when `format` holds some other value.
    throw ProviderError::invalidStream();
}

}  // namespace moxel
