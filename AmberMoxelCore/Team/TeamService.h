#pragma once
// The company's team service as the rest of the program sees it: the computer's membership,
// the team templates request, the checks of signed team pack and company details tokens, the
// weekly counts and sending one template to the admins. Requests wait for the network and are
// called off the main thread; the token checks are quick and may run anywhere.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Fill/CompanyDetails.h"
#include "Team/CompanyPolicy.h"
#include "Templates/Template.h"
#include "Templates/TemplatePack.h"

namespace moxel {

struct TeamTemplatesReply {
    std::vector<std::string> packs;      // signed team pack tokens, in the service's order
    std::vector<std::string> admins;     // trimmed, lower-cased, checked, sorted, each once
    std::optional<std::string> company;  // signed company details token
    bool counts = false;
    std::optional<std::string> etag;
    bool operator==(const TeamTemplatesReply&) const = default;

    // The admins' addresses as kept: trimmed and lower-cased, at most 254 characters, of the
    // form x@y.z with no "@" or white space in a part; repeats removed; sorted.
    static std::vector<std::string> addresses(const std::vector<std::string>& entries);
};

// The service's answer to one week of counts.
enum class TemplateCountsAnswer { counted, already, settled };

class TeamServiceError : public std::runtime_error {
public:
    enum class Kind { refused, unreachable, notConfigured };
    TeamServiceError(Kind kind, std::string code = {}, std::optional<std::string> problem = std::nullopt,
                     std::optional<int64_t> limit = std::nullopt)
        : std::runtime_error(code.empty() ? "team service request failed" : code),
          kind(kind),
          code(std::move(code)),
          problem(std::move(problem)),
          limit(limit) {}
    static TeamServiceError refused(std::string code, std::optional<std::string> problem = std::nullopt,
                                    std::optional<int64_t> limit = std::nullopt) {
        return TeamServiceError(Kind::refused, std::move(code), std::move(problem), limit);
    }
    static TeamServiceError unreachable() { return TeamServiceError(Kind::unreachable); }
    static TeamServiceError notConfigured() { return TeamServiceError(Kind::notConfigured); }

    Kind kind;
    std::string code;                // refused only: the service's word
    std::optional<std::string> problem;  // refused only: a sentence the service adds
    std::optional<int64_t> limit;        // refused only: a number the service adds
    // "deactivated", "revoked" or "lapsed": the Mac's membership has ended.
    bool endsMembership() const {
        return kind == Kind::refused && (code == "deactivated" || code == "revoked" || code == "lapsed");
    }
    bool operator==(const TeamServiceError& other) const {
        return kind == other.kind && code == other.code && problem == other.problem && limit == other.limit;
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
    // Asks to be told on the main thread when the membership in force changes while the program
    // runs (a computer that joins a company, leaves it, or gets a new policy). A service whose
    // membership cannot change never tells.
    virtual void followMembership(std::function<void()> changed) { (void)changed; }
    // Nothing when the service says nothing changed since `etag`. Throws TeamServiceError.
    virtual std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>& etag) = 0;
    // Nothing unless the token verifies for the current membership.
    virtual std::optional<VerifiedTeamPack> teamPack(const std::string& token) const = 0;
    virtual std::optional<CompanyDetails> companyDetails(const std::string& token) const = 0;
    // One week's uses (lower-cased template identifier → count). Throws TeamServiceError; a
    // service that sends nothing refuses with "counts_off".
    virtual TemplateCountsAnswer sendTemplateCounts(const std::string& week, const std::map<std::string, int64_t>& uses) {
        (void)week;
        (void)uses;
        throw TeamServiceError::refused("counts_off");
    }
    // Sends one template to the company's admins; the service's identifier for it. Throws
    // TeamServiceError; a service that sends nothing refuses with "no_admins".
    virtual std::string sendToAdmins(const Template& sent, const std::optional<std::string>& from) {
        (void)sent;
        (void)from;
        throw TeamServiceError::refused("no_admins");
    }
};

// The weekly counts of team-template use, as the template store drives them.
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
    // A team template was just inserted.
    virtual void typed(const std::string& templateID) { (void)templateID; }
};

}  // namespace moxel
