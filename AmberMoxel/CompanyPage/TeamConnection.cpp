#include "CompanyPage/TeamConnection.h"

#include "CompanyPage/CompanyMembershipSource.h"
#include "Fill/CompanyDetailsToken.h"
#include "Platform/Log.h"
#include "Team/DeviceIdentifier.h"

namespace moxel {

std::shared_ptr<CompanyTeamService> TeamConnection::make(const Inputs& inputs) {
    if (!inputs.preferences) return nullptr;
    auto membership = CompanyMembershipSource::read(*inputs.preferences);
    if (!membership) return nullptr;
    CompanyTeamService::Inputs service;
    service.membership = membership;
    // The administrator's file is followed while the program runs (CompanyMembershipWatch).
    service.currentMembership = [preferences = inputs.preferences] { return CompanyMembershipSource::read(*preferences); };
    if (inputs.configuration.teamServiceAddress) {
        if (auto client = TeamServiceClient::make(*inputs.configuration.teamServiceAddress, inputs.http, inputs.certificates))
            service.service = std::make_shared<TeamServiceClient>(std::move(*client));
        else
            Log::info("TEAM", "The team service address is not an https address: nothing is sent.");
    }
    std::shared_ptr<SecretStore> store = inputs.secrets;
    service.token = [store]() -> std::optional<std::string> {
        if (!store) return std::nullopt;
        try {
            return store->read(tokenSecret());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    service.device = DeviceIdentifier::fromFile(inputs.machineID).value_or("");
    service.publicKey = inputs.configuration.teamKey();
    // The company's details come as a token signed with the team's key, for this team alone.
    service.companyDetails = [](const std::string& token, const P256PublicKey& key,
                                const std::string& lid) -> std::optional<CompanyDetails> {
        try {
            return CompanyDetailsToken::verify(token, key, lid);
        } catch (CompanyDetailsToken::Failure) {
            return std::nullopt;
        }
    };
    return std::make_shared<CompanyTeamService>(std::move(service));
}

}  // namespace moxel
