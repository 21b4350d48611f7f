#pragma once
// The team service on the wire: three POST requests under <base>/api/ambermoxel/, JSON bodies
// and replies, entity tags on the team templates. HTTPS only (a base address of any other
// scheme makes no client), redirects refused, no cookies or cache, 15 s without progress and
// 30 s in all, each reply cut as it arrives at its limit. Requests block: call them off the
// main thread. A client is a value, safe to share between threads.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/HTTPStreaming.h"
#include "Team/TeamService.h"

namespace moxel {

// The three requests, so that the service can be given another client.
class TeamServiceAPI {
public:
    virtual ~TeamServiceAPI() = default;
    // Nothing on 304 (not modified). Throws TeamServiceError.
    virtual std::optional<TeamTemplatesReply> teamTemplates(const std::string& token, const std::string& device,
                                                            const std::optional<std::string>& etag) = 0;
    virtual TemplateCountsAnswer templateCounts(const std::string& token, const std::string& device,
                                                const std::string& week, const std::map<std::string, int64_t>& uses) = 0;
    // `templateJSON` is the JSON text of the template, sent as an object; the service's identifier.
    virtual std::string sendTemplate(const std::string& token, const std::string& device,
                                     const std::string& templateJSON, const std::optional<std::string>& from) = 0;
};

class TeamServiceClient final : public TeamServiceAPI {
public:
    static constexpr std::size_t packsLimit = 32000000;
    static constexpr std::size_t countsLimit = 100000;
    static constexpr std::size_t sentLimit = 1000000;
    // Arrays and objects an answer may nest (the service's nest two); a deeper body does not read.
    static constexpr int nestingLimit = 64;
    static constexpr double idleTimeout = 15;
    static constexpr double resourceTimeout = 30;

    // Nothing unless `base` is an https address. `certificates` replaces the system's
    // authorities (a test's own).
    static std::optional<TeamServiceClient> make(const std::string& base, std::shared_ptr<HTTPStreaming> http,
                                                 std::optional<std::string> certificates = std::nullopt);

    const std::string& base() const { return base_; }

    std::optional<TeamTemplatesReply> teamTemplates(const std::string& token, const std::string& device,
                                                    const std::optional<std::string>& etag) override;
    TemplateCountsAnswer templateCounts(const std::string& token, const std::string& device, const std::string& week,
                                        const std::map<std::string, int64_t>& uses) override;
    std::string sendTemplate(const std::string& token, const std::string& device, const std::string& templateJSON,
                             const std::optional<std::string>& from) override;

    // The session every request is sent on.
    HTTPSession session() const;
    // The request for a path and a JSON body.
    HTTPRequest request(const std::string& path, std::string body) const;

    // The error of a refused reply: `refused` for a 4xx status whose body reads as a refusal,
    // `unreachable` for anything else.
    static TeamServiceError refusal(const std::string& body, int status);

private:
    TeamServiceClient(std::string base, std::shared_ptr<HTTPStreaming> http, std::optional<std::string> certificates)
        : base_(std::move(base)), http_(std::move(http)), certificates_(std::move(certificates)) {}
    HTTPDataReply send(const HTTPRequest& request, std::size_t limit) const;

    std::string base_;
    std::shared_ptr<HTTPStreaming> http_;
    std::optional<std::string> certificates_;
};

}  // namespace moxel
