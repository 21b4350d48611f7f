#pragma once
// Secrets in the desktop's keyring, through the Secret Service (libsecret).
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "Platform/SecretStore.h"

namespace moxel {

// Each secret is one keyring item of the schema named `prefix`, with the attributes "group" and
// "name"; the item holds the value's UTF-8 bytes and nothing else. Stores with different
// prefixes never see each other's items. No state besides the prefix; usable from any thread.
class LibsecretSecretStore : public SecretStore {
public:
    // The prefix of the application's own store.
    static constexpr const char* applicationPrefix = "org.ambermoxel.AmberMoxel";

    // The one failure of this store: the Secret Service call failed. `status` is the error code
    // the call gave (-1 when it gave none) and `domain` the name of that code's error domain.
    class SecretServiceError : public std::exception {
    public:
        SecretServiceError(int32_t status, std::string domain);
        int32_t status() const { return status_; }
        const std::string& domain() const { return domain_; }
        std::string errorDescription() const { return description_; }
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        int32_t status_;
        std::string domain_;
        std::string description_;
    };

    explicit LibsecretSecretStore(std::string prefix);

    const std::string& prefix() const { return prefix_; }
    // The attributes that select a secret's item (the schema name is the prefix).
    static std::map<std::string, std::string> attributes(const Secret& secret);
    // The label the keyring shows for a secret's item.
    std::string label(const Secret& secret) const;

    std::optional<std::string> read(const Secret& secret) override;
    void save(const std::string& value, const Secret& secret) override;
    void remove(const Secret& secret) override;

private:
    std::string prefix_;
};

}  // namespace moxel
