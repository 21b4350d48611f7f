#pragma once
// What the template store needs of the company's team service: the Mac's membership and the
// policy it carries, the team templates request, the checks of signed team pack and company
// details tokens, and the weekly counts of team-template use. The client itself belongs to
// the team templates; the store only calls it. `teamTemplates` and `send` wait for the network
// and are called off the main thread; the token checks are quick and may run anywhere.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Fill/CompanyDetails.h"
#include "Templates/TemplatePack.h"

namespace moxel {

struct CompanyPolicy {
    bool personalTemplates = true;
    bool libraryTemplates = true;
    bool communityTemplates = true;
    bool communityExtensions = true;
    bool copyTeamTemplates = true;
    bool teamWinsClashes = false;
    bool iCloudSync = true;
    // Extensions by other people that may still be installed from a file (ids compared in lower case).
    std::optional<std::vector<std::string>> allowedExtensions;
    bool operator==(const CompanyPolicy&) const = default;
    // The policy of a Mac that no company set up.
    static CompanyPolicy open() { return {}; }
};

struct CompanyMembership {
    std::string lid;
    std::optional<std::string> org;
    std::optional<CompanyPolicy> policy;
    bool operator==(const CompanyMembership&) const = default;
};

struct TeamTemplatesReply {
    std::vector<std::string> packs;  // signed team pack tokens
    std::vector<std::string> admins;
    std::optional<std::string> company;  // signed company details token
    bool counts = false;
    std::optional<std::string> etag;
    bool operator==(const TeamTemplatesReply&) const = default;
};

class TeamServiceError : public std::runtime_error {
public:
    enum class Kind { refused, unreachable, notConfigured };
    TeamServiceError(Kind kind, std::string code = {})
        : std::runtime_error(code.empty() ? "team service request failed" : code), kind(kind), code(std::move(code)) {}
    Kind kind;
    std::string code;  // refused only
    // "deactivated", "revoked" or "lapsed": the Mac's membership has ended.
    bool endsMembership() const {
        return kind == Kind::refused && (code == "deactivated" || code == "revoked" || code == "lapsed");
    }
};

struct VerifiedTeamPack {
    TemplatePack pack;
    int64_t version = 0;
    std::optional<Date> saved;
};

class TeamService {
public:
    virtual ~TeamService() = default;
    virtual std::optional<CompanyMembership> membership() const = 0;
    // Nothing when the service says nothing changed since `etag`. Throws TeamServiceError.
    virtual std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>& etag) = 0;
    // Nothing unless the token verifies for the current membership.
    virtual std::optional<VerifiedTeamPack> teamPack(const std::string& token) const = 0;
    virtual std::optional<CompanyDetails> companyDetails(const std::string& token) const = 0;
};

// The weekly counts of team-template use.
class TeamUseCounts {
public:
    virtual ~TeamUseCounts() = default;
    // The counts have been stored before.
    virtual bool known() const = 0;
    virtual void heard(bool counting, const std::string& lid) = 0;
    // Sends the finished weeks through the service; waits for the network.
    virtual void send(TeamService& service) = 0;
    // Fresh counts: counting off, nothing sent.
    virtual void reset() = 0;
};

}  // namespace moxel
