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

std::optional<TeamTemplatesReply> CompanyTeamService::teamTemplates(const std::optional<std::string>& etag) {
    if (!inputs_.service || !membership()) return TeamTemplatesReply{};
    auto secret = token();
    if (!secret) return TeamTemplatesReply{};
    return inputs_.service->teamTemplates(*secret, inputs_.device, etag);
}

std::optional<VerifiedTeamPack> CompanyTeamService::teamPack(const std::string& token) const {
    const auto member = membership();
    if (!inputs_.publicKey || !member) return std::nullopt;
    try {
        return TeamPackToken::verify(token, *inputs_.publicKey, member->lid);
    } catch (const TeamPackToken::Failure&) {
        return std::nullopt;
    }
}

std::optional<CompanyDetails> CompanyTeamService::companyDetails(const std::string& token) const {
    const auto member = membership();
    if (!inputs_.publicKey || !member || !inputs_.companyDetails) return std::nullopt;
    try {
        return inputs_.companyDetails(token, *inputs_.publicKey, member->lid);
    } catch (...) {  // a reader's refusal may be any type (the token reader throws its Failure)
        return std::nullopt;
    }
}

TemplateCountsAnswer CompanyTeamService::sendTemplateCounts(const std::string& week,
                                                            const std::map<std::string, int64_t>& uses) {
    if (!inputs_.service) throw TeamServiceError::notConfigured();
    auto secret = membership() ? token() : std::nullopt;
    if (!secret) throw TeamServiceError::refused("counts_off");
    return inputs_.service->templateCounts(*secret, inputs_.device, week, uses);
}

std::string CompanyTeamService::sendToAdmins(const Template& sent, const std::optional<std::string>& from) {
    if (!inputs_.service) throw TeamServiceError::notConfigured();
    auto secret = membership() ? token() : std::nullopt;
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
