#pragma once
// The scripted replies and the record of requests of a stand-in server with several endpoints:
// each endpoint has a standing responder (`on`) and a queue of one-shot ones (`once`).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/LoopbackServer.h"

namespace moxel::test {

template <typename Endpoint, typename Request>
class ScriptedEndpoints {
public:
    using Responder = std::function<Reply(const Request&)>;

    void on(Endpoint endpoint, Responder responder) {
        std::lock_guard lock(mutex_);
        scripted_[endpoint] = std::move(responder);
    }
    void once(Endpoint endpoint, Responder responder) {
        std::lock_guard lock(mutex_);
        queued_[endpoint].push_back(std::move(responder));
    }

    std::vector<RecordedRequest> requests(Endpoint endpoint) const {
        std::lock_guard lock(mutex_);
        auto it = received_.find(endpoint);
        return it == received_.end() ? std::vector<RecordedRequest>{} : it->second;
    }
    std::vector<nlohmann::json> bodies(Endpoint endpoint) const {
        std::vector<nlohmann::json> result;
        for (const auto& request : requests(endpoint))
            result.push_back(nlohmann::json::parse(request.body, nullptr, false));
        return result;
    }
    bool waitForRequests(Endpoint endpoint, std::size_t n, std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            auto it = received_.find(endpoint);
            return it != received_.end() && it->second.size() >= n;
        });
    }

    // Records the request and takes the responder for it: the next one-shot responder, else the
    // standing one, else none.
    Responder take(Endpoint endpoint, const RecordedRequest& http) {
        Responder responder;
        {
            std::lock_guard lock(mutex_);
            received_[endpoint].push_back(http);
            auto q = queued_.find(endpoint);
            if (q != queued_.end() && !q->second.empty()) {
                responder = std::move(q->second.front());
                q->second.erase(q->second.begin());
            } else if (auto s = scripted_.find(endpoint); s != scripted_.end()) {
                responder = s->second;
            }
        }
        changed_.notify_all();
        return responder;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<Endpoint, std::vector<Responder>> queued_;
    std::map<Endpoint, Responder> scripted_;
    std::map<Endpoint, std::vector<RecordedRequest>> received_;
};

}  // namespace moxel::test
