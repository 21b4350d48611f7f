#include "Team/CompanyTeamService.h"

#include "Team/SentTemplate.h"
#include "Team/TeamPackToken.h"

namespace moxel {

std::optional<std::string> CompanyTeamService::token() const {
    if (!inputs_.token) return std::nullopt;
    auto value = inputs_.token();
    if (value && value->empty()) return std::nullopt;
    return value;
}

void CompanyTeamService::followMembership(std::function<void()> changed) {
    if (changed) followers_.push_back(std::move(changed));
}

void CompanyTeamService::membershipChanged() {
    // A follower told may follow again; those added meanwhile hear the next change.
    const auto told = followers_;
    for (const auto& follower : told) follower();
}

const CompanyTeamService::Inputs& CompanyTeamService::ready() const {
    std::call_once(completed_, [this] {
        if (inputs_.complete) inputs_.complete(inputs_);
    });
    return inputs_;
}

std::optional<TeamTemplatesReply> CompanyTeamService::teamTemplates(const std::optional<std::string>& etag) {
    if (!membership()) return TeamTemplatesReply{};
    const Inputs& inputs = ready();
    if (!inputs.service) return TeamTemplatesReply{};
    auto secret = token();
    if (!secret) return TeamTemplatesReply{};
    return inputs.service->teamTemplates(*secret, inputs.device, etag);
}

std::optional<VerifiedTeamPack> CompanyTeamService::teamPack(const std::string& token) const {
    const auto member = membership();
    if (!member || !ready().publicKey) return std::nullopt;
    try {
        return TeamPackToken::verify(token, *inputs_.publicKey, member->lid);
    } catch (const TeamPackToken::Failure&) {
        return std::nullopt;
    }
}

std::optional<CompanyDetails> CompanyTeamService::companyDetails(const std::string& token) const {
    const auto member = membership();
    if (!member || !inputs_.companyDetails || !ready().publicKey) return std::nullopt;
    try {
        return inputs_.companyDetails(token, *inputs_.publicKey, member->lid);
    } catch (...) {  // a reader's refusal may be any type (the token reader throws its Failure)
        return std::nullopt;
    }
}

TemplateCountsAnswer CompanyTeamService::sendTemplateCounts(const std::string& week,
                                                            const std::map<std::string, int64_t>& uses) {
    // Without a membership nothing is sent, whatever the service.
    if (!membership()) throw TeamServiceError::refused("counts_off");
    if (!ready().service) throw TeamServiceError::notConfigured();
    auto secret = token();
    if (!secret) throw TeamServiceError::refused("counts_off");
    return inputs_.service->templateCounts(*secret, inputs_.device, week, uses);
}

std::string CompanyTeamService::sendToAdmins(const Template& sent, const std::optional<std::string>& from) {
    // Without a membership nothing is sent, whatever the service.
    if (!membership()) throw TeamServiceError::refused("no_admins");
    if (!ready().service) throw TeamServiceError::notConfigured();
    auto secret = token();
    if (!secret) throw TeamServiceError::refused("no_admins");
    std::string json;
    try {
        json = SentTemplate::json(sent);
    } catch (const std::exception&) {
        throw TeamServiceError::refused("invalid_template");
    }
    return inputs_.service->sendTemplate(*secret, inputs_.device, json, from);
}

}  // namespace moxel
