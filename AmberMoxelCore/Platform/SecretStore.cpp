#include "Platform/SecretStore.h"

#include "Platform/CloudProvider.h"

#include <exception>

namespace moxel {

Secret Secret::apiKey(CloudProvider provider) {
    return Secret{"inference", std::string(provider.rawValue())};
}

std::optional<std::string> SecretStore::replace(const std::optional<std::string>& value,
                                                const Secret& secret) noexcept {
    try {
        // Saving writes over the old value; removing first would lose it when the save fails.
        if (value) {
            save(*value, secret);
        } else {
            remove(secret);
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        return std::string("The key could not be stored.");
    }
}

MemorySecretStore::MemorySecretStore(Items items) : items_(std::move(items)) {}

std::optional<std::string> MemorySecretStore::read(const Secret& secret) { return (*this)[secret]; }

void MemorySecretStore::save(const std::string& value, const Secret& secret) { set(secret, value); }

void MemorySecretStore::remove(const Secret& secret) { set(secret, std::nullopt); }

std::optional<std::string> MemorySecretStore::operator[](const Secret& secret) const {
    std::lock_guard guard(lock_);
    auto found = items_.find(secret);
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

void MemorySecretStore::set(const Secret& secret, std::optional<std::string> value) {
    std::lock_guard guard(lock_);
    if (value) {
        items_.insert_or_assign(secret, std::move(*value));
    } else {
        items_.erase(secret);
    }
}

}  // namespace moxel
