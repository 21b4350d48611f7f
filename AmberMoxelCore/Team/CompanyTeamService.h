#pragma once
// The team service of a computer that a company set up: the wire client (absent without a
// service address), this computer's team token (read when a request needs it, from the secret
// store: never from the settings or a log), the device identifier, the pinned key that checks
// the company's signed tokens and the membership. A computer without a token or a membership
// sends nothing. Requests block (call them off the main thread); the token checks do not.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Security/SignedToken.h"
#include "Team/TeamServiceClient.h"

namespace moxel {

class CompanyTeamService final : public TeamService {
public:
    struct Inputs {
        std::shared_ptr<TeamServiceAPI> service;             // none: no service address
        std::function<std::optional<std::string>()> token;  // this computer's team token
        std::string device;
        std::optional<P256PublicKey> publicKey;
        std::optional<CompanyMembership> membership;
        // Reads a company details token; none: company details are not read.
        std::function<std::optional<CompanyDetails>(const std::string& token, const P256PublicKey& key,
                                                    const std::string& lid)>
            companyDetails;
        // When set, the membership now, in place of `membership`: one the administrator may
        // change while the program runs (a computer that left its company sends nothing more).
        // Called from any thread.
        std::function<std::optional<CompanyMembership>()> currentMembership;
        // When set, fills in `service`, `device` and `publicKey` the first time a membership
        // needs them, once: a computer of no company never loads what they cost (the TLS and
        // crypto libraries). Runs on whichever thread asks first.
        std::function<void(Inputs&)> complete;
    };

    explicit CompanyTeamService(Inputs inputs) : inputs_(std::move(inputs)) {}

    std::optional<CompanyMembership> membership() const override {
        return inputs_.currentMembership ? inputs_.currentMembership() : inputs_.membership;
    }
    void followMembership(std::function<void()> changed) override;
    // The membership in force changed: tells whoever follows it. On the main thread.
    void membershipChanged();
    // An empty reply, with no request, without a service, a token or a membership.
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>& etag) override;
    std::optional<VerifiedTeamPack> teamPack(const std::string& token) const override;
    std::optional<CompanyDetails> companyDetails(const std::string& token) const override;
    TemplateCountsAnswer sendTemplateCounts(const std::string& week, const std::map<std::string, int64_t>& uses) override;
    std::string sendToAdmins(const Template& sent, const std::optional<std::string>& from) override;

private:
    std::optional<std::string> token() const;
    // The inputs whole (see `Inputs::complete`).
    const Inputs& ready() const;
    mutable Inputs inputs_;
    mutable std::once_flag completed_;
    std::vector<std::function<void()>> followers_;  // main thread only
};

}  // namespace moxel
