#pragma once
// What a request to a writing model forces its reply to begin with, for stand-in servers that
// answer as such a model does.
#include <string>

#include <nlohmann/json.hpp>

namespace moxel::test {

// The characters a chat request's prompt says its reply must begin with; empty when it says none.
inline std::string requiredReplyStart(const nlohmann::json& body) {
    static const std::string marker = "Your reply must begin with these exact characters, then continue the writing:\n";
    if (!body.is_object() || !body.contains("messages") || !body["messages"].is_array()) return {};
    for (const auto& message : body["messages"]) {
        if (!message.is_object() || !message.contains("content") || !message["content"].is_string()) continue;
        const std::string& content = message["content"].get_ref<const std::string&>();
        auto at = content.rfind(marker);
        if (at == std::string::npos) continue;
        std::string start = content.substr(at + marker.size());
        if (!start.empty() && start.back() == '\n') start.pop_back();
        return start;
    }
    return {};
}

}  // namespace moxel::test
