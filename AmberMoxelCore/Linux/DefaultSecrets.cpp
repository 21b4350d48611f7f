// Default of Platform::secrets(): the desktop keyring through the Secret Service.
#include "Linux/LibsecretSecretStore.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<SecretStore> secrets() {
    return std::make_shared<LibsecretSecretStore>(LibsecretSecretStore::applicationPrefix);
}

}  // namespace moxel::platform_defaults
