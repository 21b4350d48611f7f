/*
 * Hands out one download token per gateway address, from memory when it can and over HTTP when it
 * must. token looks in the map under the lock, lets the lock go for the request, and takes it
 * again to store the reply. Slow requests therefore never block other callers, but two callers
 * that both find nothing each fetch a token, and the later store wins. Expiry is judged on a
 * replaceable wall clock that has a mutex of its own.
 */
#include "Models/GatewayTokens.h"

#include <ctime>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/JSONText.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"

namespace moxel {

namespace {

struct Kept {
    std::string token;
    double expires = 0;  // seconds since 1970
};

std::mutex lock;
// Callers hold `lock` for as long as they use the returned map or an iterator into it.
std::map<std::string, Kept>& kept() {
    static std::map<std::string, Kept> map;
    return map;
}

std::mutex clockLock;
std::shared_ptr<Clock>& clockCell() {
    static std::shared_ptr<Clock> clock;
    return clock;
}

// The system clock is made on first use, and again after setClock was given nothing. The returned
// shared_ptr keeps the clock alive for the caller even if setClock replaces it meanwhile.
std::shared_ptr<Clock> wallClock() {
    std::lock_guard guard(clockLock);
    if (!clockCell()) clockCell() = std::make_shared<SystemClock>(CLOCK_REALTIME);
    return clockCell();
}

double nowSeconds() { return seconds(wallClock()->now()); }

std::string tokenAddress(const std::string& base) {
    if (!base.empty() && base.back() == '/') return base + "t";
    return base + "/t";
}

}  // namespace

std::optional<GatewayTokens::Answer> GatewayTokens::Answer::decode(const std::string& body) {
    nlohmann::json json = JSONText::parseOrDiscarded(body);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    auto token = json.find("token");
    auto expires = json.find("expires");
    if (token == json.end() || !token->is_string()) return std::nullopt;
    if (expires == json.end() || !expires->is_number()) return std::nullopt;
    return Answer{token->get<std::string>(), expires->get<double>()};
}

bool GatewayTokens::accepts(const std::string& token) {
    if (token.empty() || token.size() > 512) return false;
    for (char c : token) {
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::optional<std::string> GatewayTokens::token(const std::string& base, const HTTPSession& session,
                                                std::stop_token stop) {
    {
        std::lock_guard guard(lock);
        auto entry = kept().find(base);
        // With an expiry of 1000, the token is used at 699 (301 s left) but not at 700 (exactly
        // 300 left). nowSeconds takes clockLock while `lock` is held, so code holding clockLock
        // must not take `lock`.
        if (entry != kept().end() && entry->second.expires - nowSeconds() > margin) return entry->second.token;
    }

    HTTPRequest request;
    request.method = "GET";
    request.url = tokenAddress(base);
    request.timeout = requestTimeout;

    std::optional<Answer> answer;
    try {
        std::shared_ptr<HTTPStreaming> http = Platform::http();
        if (!http) return std::nullopt;
        HTTPDataReply reply = http->data(request, session, stop);
        if (reply.response.status != 200) {
            Log::info("MODELS", "The model gateway answered a token request with status " +
                                    std::to_string(reply.response.status) + ".");
            return std::nullopt;
        }
        answer = Answer::decode(reply.body);
    } catch (const std::exception& error) {
        Log::info("MODELS", std::string("The model gateway could not be reached for a token: ") + error.what());
        return std::nullopt;
    }
    // Checked before storing, so the map holds only tokens that accepts allows. The expiry is not
    // checked: a token with 300 s or less left is returned once, and the next call fetches again.
    if (!answer || !accepts(answer->token)) {
        Log::info("MODELS", "The model gateway's token reply was refused.");
        return std::nullopt;
    }

    std::lock_guard guard(lock);
    kept()[base] = Kept{answer->token, answer->expires};
    return answer->token;
}

void GatewayTokens::forget(const std::string& base) {
    std::lock_guard guard(lock);
    kept().erase(base);
}

void GatewayTokens::setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard guard(clockLock);
    clockCell() = std::move(clock);
}

void GatewayTokens::forgetAll() {
    std::lock_guard guard(lock);
    kept().clear();
}

}  // namespace moxel
