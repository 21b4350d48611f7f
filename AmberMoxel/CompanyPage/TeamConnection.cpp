#include "CompanyPage/TeamConnection.h"

#include "CompanyPage/CompanyMembershipSource.h"
#include "CompanyPage/CompanyMembershipWatch.h"
#include "Fill/CompanyDetailsToken.h"
#include "Platform/Log.h"
#include "Team/DeviceIdentifier.h"

namespace moxel {

std::shared_ptr<CompanyTeamService> TeamConnection::make(const Inputs& inputs) {
    if (!inputs.preferences) return nullptr;
    CompanyTeamService::Inputs service;
    service.membership = CompanyMembershipSource::read(*inputs.preferences);
    // The administrator's file is followed while the program runs (CompanyMembershipWatch): a
    // computer that joins a company later gets its service then, one that leaves sends nothing
    // more. Without a membership the service asks nothing of the network.
    service.currentMembership = [preferences = inputs.preferences] { return CompanyMembershipSource::read(*preferences); };
    // The wire client, the device identifier and the pinned key wait for a membership to need
    // them: they bring the TLS and crypto libraries.
    service.complete = [configuration = inputs.configuration, http = inputs.http, certificates = inputs.certificates,
                        machineID = inputs.machineID](CompanyTeamService::Inputs& whole) {
        if (configuration.teamServiceAddress) {
            if (auto client = TeamServiceClient::make(*configuration.teamServiceAddress, http, certificates))
                whole.service = std::make_shared<TeamServiceClient>(std::move(*client));
            else
                Log::info("TEAM", "The team service address is not an https address: nothing is sent.");
        }
        whole.device = DeviceIdentifier::fromFile(machineID).value_or("");
        whole.publicKey = configuration.teamKey();
    };
    std::shared_ptr<SecretStore> store = inputs.secrets;
    service.token = [store]() -> std::optional<std::string> {
        if (!store) return std::nullopt;
        try {
            return store->read(tokenSecret());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    // The company's details come as a token signed with the team's key, for this team alone.
    service.companyDetails = [](const std::string& token, const P256PublicKey& key,
                                const std::string& lid) -> std::optional<CompanyDetails> {
        try {
            return CompanyDetailsToken::verify(token, key, lid);
        } catch (CompanyDetailsToken::Failure) {
            return std::nullopt;
        }
    };
    auto made = std::make_shared<CompanyTeamService>(std::move(service));
    // Told when the followed membership of these settings changes. The service may go first:
    // the next change then drops the connection.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &CompanyMembershipChanges::shared(), &CompanyMembershipChanges::changed,
        [followed = inputs.preferences.get(), weak = std::weak_ptr<CompanyTeamService>(made), connection](
            const Preferences* store) {
            auto alive = weak.lock();
            if (!alive) {
                QObject::disconnect(*connection);
                return;
            }
            if (store == followed) alive->membershipChanged();
        });
    return made;
}

}  // namespace moxel
