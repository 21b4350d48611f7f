#pragma once
// The company's team service as this computer reaches it. It follows the company membership
// of the administrator's managed settings while the program runs (a computer may join a company,
// or leave it, after start) and sends nothing while there is none. Its address and the key that
// checks the company's signed tokens come with the program's own information file (the key is
// pinned there, never fetched from the service it checks); this computer's team token is read
// from the desktop's keyring whenever a request needs it (never from the settings file, never
// logged); the device identifier is the machine id hashed for this program. Made once, on the
// main thread.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Library/LibraryKeys.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/Preferences.h"
#include "Platform/SecretStore.h"
#include "Team/CompanyTeamService.h"

namespace moxel {

class TeamConnection {
public:
    TeamConnection() = delete;

    // The keyring entry of this computer's team token.
    static Secret tokenSecret() { return Secret{"team", "token"}; }

    struct Inputs {
        AppConfiguration configuration;
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<SecretStore> secrets;  // the keyring
        std::shared_ptr<HTTPStreaming> http;
        std::optional<std::string> certificates;  // a test's own authority; the system's when absent
        std::filesystem::path machineID = "/etc/machine-id";
    };

    // Nothing without settings to follow. A service address that is not https makes a service
    // that sends nothing (not configured).
    static std::shared_ptr<CompanyTeamService> make(const Inputs& inputs);
};

}  // namespace moxel
