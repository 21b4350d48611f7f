#include "Providers/OllamaClient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Completion/CompletionPrompt.h"
#include "Platform/Graphemes.h"
#include "Completion/TextContext.h"
#include "Platform/JSONText.h"
#include "Platform/LoopbackListeners.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Completion/ModelErrors.h"

namespace moxel {

namespace {

using nlohmann::json;

// An optional text field: absent or null is nothing, a string is kept, anything else is refused.
std::optional<std::string> optionalText(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw OllamaReplyError(std::string("\"") + key + "\" is not a text");
    return it->get<std::string>();
}

// An optional whole number: integers, and floating-point numbers without a fraction, in range.
std::optional<int64_t> optionalInteger(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_number_unsigned()) {
        auto value = it->get<uint64_t>();
        if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(value);
    } else if (it->is_number_integer()) {
        return it->get<int64_t>();
    } else if (it->is_number_float()) {
        double value = it->get<double>();
        if (std::isfinite(value) && std::trunc(value) == value && value >= -9.2e18 && value <= 9.2e18)
            return static_cast<int64_t>(value);
    }
    throw OllamaReplyError(std::string("\"") + key + "\" is not a whole number");
}

}  // namespace

OllamaReplyError::OllamaReplyError(const std::string& detail)
    : std::runtime_error("Ollama sent a reply that could not be read."), detail_(detail) {}

// ---- LocalModel

bool LocalModel::isLocal() const {
    if (remote_host || remote_model) return false;
    if (graphemes::lowercased(name).find("cloud") != std::string::npos) return false;
    return size && *size > 1'000'000;
}

bool LocalModel::isOllamaCloud() const {
    if (!remote_host || !remote_model || remote_model->empty()) return false;
    std::optional<AddressParts> parts = AddressParts::parse(*remote_host);
    if (!parts) return false;
    if (parts->scheme != "https" || parts->host != std::string(OllamaClient::cloudHost)) return false;
    if (parts->port && *parts->port != 443) return false;
    if (parts->user || parts->password || parts->query || parts->fragment) return false;
    return parts->path.empty() || parts->path == "/";
}

void to_json(json& out, const LocalModel& model) {
    out = json::object();
    out["name"] = model.name;
    if (model.size) out["size"] = *model.size;
    if (model.remote_host) out["remote_host"] = *model.remote_host;
    if (model.remote_model) out["remote_model"] = *model.remote_model;
}

void from_json(const json& in, LocalModel& model) {
    if (!in.is_object()) throw OllamaReplyError("a model is not an object");
    auto name = in.find("name");
    if (name == in.end() || !name->is_string()) throw OllamaReplyError("a model has no \"name\" text");
    LocalModel decoded;
    decoded.name = name->get<std::string>();
    decoded.size = optionalInteger(in, "size");
    decoded.remote_host = optionalText(in, "remote_host");
    decoded.remote_model = optionalText(in, "remote_model");
    model = std::move(decoded);
}

// ---- OllamaClient

OllamaClient::OllamaClient(OllamaEndpoint endpoint, std::optional<HTTPSession> configuration)
    : endpoint_(std::move(endpoint)), configuration_(std::move(configuration)) {}

OllamaListenerError::OllamaListenerError(int port)
    : std::runtime_error("Another user's program is listening on Ollama's port " + std::to_string(port) +
                         ", so nothing was sent to it. Start Ollama, or choose its address in Settings.") {}

void OllamaClient::checkListener() const {
    const std::string& url = endpoint_.url();
    const auto colon = url.rfind(':');
    if (colon == std::string::npos) return;
    const int port = std::atoi(url.c_str() + colon + 1);
    const bool ipv6 = url.find('[') != std::string::npos;
    for (const auto& listener : LoopbackListeners::listening(port, ipv6)) {
        if (LoopbackListeners::trusted(listener.uid, OllamaClient::serviceAccount)) continue;
        Log::warning("OLLAMA", "Port " + std::to_string(port) + " is held by uid " + std::to_string(listener.uid) +
                                   "; no text was sent.");
        throw OllamaListenerError(port);
    }
}

HTTPSession OllamaClient::sessionSettings() const {
    HTTPSession settings = configuration_.value_or(HTTPSession{});
    // Refused redirects make the redirect itself the answer, judged by its status. The
    // endpoint is always a loopback address, which the transport never sends through a proxy.
    settings.followRedirects = false;
    settings.http1Only = true;  // line-by-line streamed replies
    return settings;
}

std::vector<LocalModel> OllamaClient::models(bool includingCloud, std::stop_token stop) const {
    Session session = makeSession(std::move(stop));
    HTTPRequest request;
    request.method = "GET";
    request.url = endpoint_.url("api/tags");
    request.timeout = listingTimeout;
    HTTPDataReply reply = Platform::http()->data(request, session.settings, session.token());
    if (reply.response.status != 200) throw InferenceError::serviceUnavailable();

    json list = JSONText::parseOrDiscarded(reply.body);
    if (list.is_discarded()) throw OllamaReplyError("the model list is not JSON");
    if (!list.is_object()) throw OllamaReplyError("the model list is not an object");
    auto entries = list.find("models");
    if (entries == list.end() || !entries->is_array()) throw OllamaReplyError("the model list has no \"models\" list");

    std::vector<LocalModel> kept;
    for (const json& entry : *entries) {
        LocalModel model = entry.get<LocalModel>();
        if (model.isLocal() || (includingCloud && model.isOllamaCloud())) kept.push_back(std::move(model));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const LocalModel& a, const LocalModel& b) {
        bool aLocal = a.isLocal(), bLocal = b.isLocal();
        if (aLocal != bLocal) return aLocal;
        return a.size.value_or(0) < b.size.value_or(0);
    });
    return kept;
}

void OllamaClient::validate(const std::string& model, bool cloud, std::stop_token stop) const {
    std::vector<LocalModel> listed = models(cloud, std::move(stop));
    auto found = std::find_if(listed.begin(), listed.end(), [&](const LocalModel& m) { return m.name == model; });
    if (found == listed.end()) throw InferenceError::nonLocalModel();
    bool usable = cloud ? found->isOllamaCloud() : (!found->remote_host && !found->remote_model && found->isLocal());
    if (!usable) throw InferenceError::nonLocalModel();
}

void OllamaClient::validateResponse(const HTTPResponse& response, bool cloud) {
    const int status = response.status;
    if (cloud && (status == 401 || status == 403)) throw InferenceError::ollamaSignIn();
    if (status != 200) throw ProviderError::http(status);
}

void OllamaClient::warm(const std::string& model, bool cloud, std::stop_token stop) const {
    validate(model, cloud, stop);
    Session session = makeSession(std::move(stop));
    HTTPRequest request;
    request.method = "POST";
    request.url = endpoint_.url("api/chat");
    request.timeout = listingTimeout;
    request.setHeader("Content-Type", "application/json");
    CompletionPrompt prompt(TextContext("Thank you for", "", "", ""));
    request.body = prompt.body(model, false);
    HTTPDataReply reply = Platform::http()->data(request, session.settings, session.token());
    validateResponse(reply.response, cloud);
}

}  // namespace moxel
