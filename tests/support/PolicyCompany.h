#pragma once
// A company the computer belongs to, under a policy of the test's choosing, that sends no team
// templates, packs or details: for tests of what the policy turns off.
#include <string>

#include "Team/TeamService.h"

namespace moxel::test {

class PolicyCompany final : public TeamService {
public:
    explicit PolicyCompany(CompanyPolicy policy) : policy_(std::move(policy)) {}
    // A policy that turns the user's own templates off.
    static CompanyPolicy ownTemplatesOff() {
        CompanyPolicy closed;
        closed.personalTemplates = false;
        return closed;
    }
    std::optional<CompanyMembership> membership() const override {
        return CompanyMembership{"lid", std::string("Acme"), policy_};
    }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override { return std::nullopt; }
    std::optional<VerifiedTeamPack> teamPack(const std::string&) const override { return std::nullopt; }
    std::optional<CompanyDetails> companyDetails(const std::string&) const override { return std::nullopt; }

private:
    CompanyPolicy policy_;
};

}  // namespace moxel::test
