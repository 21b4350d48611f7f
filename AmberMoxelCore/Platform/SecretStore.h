#pragma once
// Small secrets (the cloud providers' API keys) kept out of the settings.
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace moxel {

class CloudProvider;

// The address of one secret: a family of secrets and the secret within it.
struct Secret {
    std::string group;
    std::string name;

    // The secret of a provider's API key: group "inference", name the provider's identifier.
    static Secret apiKey(CloudProvider provider);

    friend bool operator==(const Secret&, const Secret&) = default;
};

}  // namespace moxel

template <>
struct std::hash<moxel::Secret> {
    std::size_t operator()(const moxel::Secret& s) const noexcept {
        std::size_t h = std::hash<std::string>()(s.group);
        return h ^ (std::hash<std::string>()(s.name) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

namespace moxel {

// Where secrets are kept. A failing operation throws an error whose what() is the sentence shown
// to the user; that sentence never holds a secret's value.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored value, or nothing when none is stored.
    virtual std::optional<std::string> read(const Secret& secret) = 0;
    // Stores the value, replacing any value stored before.
    virtual void save(const std::string& value, const Secret& secret) = 0;
    // Deletes the value; removing what is not stored is not an error.
    virtual void remove(const Secret& secret) = 0;

    // Saves `value` over the stored one, or removes the secret when no value is given; never
    // throws. A value is saved over the old one in one step, so a failed save keeps the old
    // value. Answers the failure's sentence, or nothing when the change took effect.
    virtual std::optional<std::string> replace(const std::optional<std::string>& value,
                                               const Secret& secret) noexcept;
};

// Secrets in memory, for runs without a keyring; shared between threads.
class MemorySecretStore : public SecretStore {
public:
    using Items = std::unordered_map<Secret, std::string>;

    explicit MemorySecretStore(Items items = {});

    std::optional<std::string> read(const Secret& secret) override;
    void save(const std::string& value, const Secret& secret) override;
    void remove(const Secret& secret) override;

    // The value of a secret, or nothing.
    std::optional<std::string> operator[](const Secret& secret) const;
    // Stores a value, or removes the entry when given nothing.
    void set(const Secret& secret, std::optional<std::string> value);

private:
    mutable std::mutex lock_;
    Items items_;
};

}  // namespace moxel
