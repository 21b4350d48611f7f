/*
 * Forwards to nlohmann's parse and dump; byte vectors are viewed as text without a copy.
 */
#include "Platform/JSONText.h"

namespace moxel::JSONText {

namespace {

// The view borrows the vector's memory, so the vector must outlive it.
std::string_view asText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

nlohmann::json::error_handler_t handlerFor(BadUTF8 bad) {
    return bad == BadUTF8::replace ? nlohmann::json::error_handler_t::replace
                                   : nlohmann::json::error_handler_t::strict;
}

}  // namespace

nlohmann::json parse(std::string_view text) { return nlohmann::json::parse(text); }

nlohmann::json parse(const std::vector<uint8_t>& bytes) { return parse(asText(bytes)); }

// The nullptr means no parser callback; false turns exceptions off.
nlohmann::json parseOrDiscarded(std::string_view text) { return nlohmann::json::parse(text, nullptr, false); }

nlohmann::json parseOrDiscarded(const std::vector<uint8_t>& bytes) { return parseOrDiscarded(asText(bytes)); }

std::string print(const nlohmann::json& value, int indent, BadUTF8 bad) {
    return value.dump(indent, ' ', false, handlerFor(bad));
}

std::string print(const nlohmann::ordered_json& value, int indent, BadUTF8 bad) {
    return value.dump(indent, ' ', false, handlerFor(bad));
}

}  // namespace moxel::JSONText
