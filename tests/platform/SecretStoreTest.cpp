/*
 * Checks how secrets are named, stored and replaced. A secret is identified by a group and a name
 * together, and the memory store maps that pair to a text. replace() does the work of save and
 * remove in one call, but reports failure as a returned message and not as an exception. It must
 * leave the old value in place when it fails, and must not let another thread see the secret
 * missing while the value changes.
 */
#include "Platform/SecretStore.h"
#include "Platform/CloudProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace moxel;

namespace {

TEST(Secret, ApiKeyOfEveryProvider) {
    const std::pair<CloudProvider, const char*> cases[] = {
        {CloudProvider::openai, "openai"},     {CloudProvider::anthropic, "anthropic"},
        {CloudProvider::google, "google"},     {CloudProvider::deepseek, "deepseek"},
        {CloudProvider::qwen, "qwen"},         {CloudProvider::kimi, "kimi"},
        {CloudProvider::openrouter, "openrouter"},
    };
    for (const auto& [provider, name] : cases) {
        // The group is the same for all providers and the name tells them apart. Stored keys are
        // found by this exact pair, so a changed spelling would leave saved ones unreachable.
        EXPECT_EQ(Secret::apiKey(provider), (Secret{"inference", name}));
    }
}

TEST(MemorySecretStore, ReadSaveRemoveAndSubscript) {
    MemorySecretStore store({{Secret{"inference", "openai"}, "sk-start"}});
    Secret openai{"inference", "openai"};
    Secret other{"other", "openai"};

    EXPECT_EQ(store.read(openai), "sk-start");
    EXPECT_EQ(store.read(other), std::nullopt);  // same name, other group
    // Saving over an existing entry replaces it. Note the order of arguments: save takes the value
    // first, while set takes the secret first.
    store.save("sk-second", openai);
    EXPECT_EQ(store.read(openai), "sk-second");
    EXPECT_EQ(store[openai], "sk-second");

    store.set(other, std::string("sk-other"));
    EXPECT_EQ(store.read(other), "sk-other");
    EXPECT_EQ(store.read(openai), "sk-second");
    store.set(other, std::nullopt);  // setting nothing removes the entry
    EXPECT_EQ(store[other], std::nullopt);

    store.remove(openai);
    EXPECT_EQ(store.read(openai), std::nullopt);
    EXPECT_NO_THROW(store.remove(openai));  // removing what is not stored
}

TEST(MemorySecretStore, ReplaceCreatesOverwritesAndRemoves) {
    MemorySecretStore store;
    Secret kimi = Secret::apiKey(CloudProvider::kimi);
    // An empty result means success. It says nothing about whether an entry existed before, as
    // this first call creates one.
    EXPECT_EQ(store.replace(std::string("sk-a"), kimi), std::nullopt);
    EXPECT_EQ(store.read(kimi), "sk-a");
    EXPECT_EQ(store.replace(std::string("sk-b"), kimi), std::nullopt);
    EXPECT_EQ(store.read(kimi), "sk-b");
    // Replacing with nothing removes the entry, and success is again the empty result.
    EXPECT_EQ(store.replace(std::nullopt, kimi), std::nullopt);
    EXPECT_EQ(store.read(kimi), std::nullopt);
}

// A replacement is never seen half done: a reader finds the old or the new key, never none.
TEST(MemorySecretStore, ReplaceNeverShowsTheSecretAbsent) {
    MemorySecretStore store;
    Secret secret = Secret::apiKey(CloudProvider::google);
    store.save("sk-0", secret);
    std::atomic<bool> done = false;
    std::atomic<int> absent = 0;
    std::thread reader([&] {
        // The reader keeps polling until the writer has finished all 2000 replacements. A replace
        // made of a removal and then a save would leave a gap for this loop to hit.
        while (!done) {
            if (!store.read(secret)) ++absent;
        }
    });
    for (int i = 1; i <= 2000; ++i) store.replace("sk-" + std::to_string(i), secret);
    done = true;
    // After the join no other thread touches the counter or the store, so both checks see final
    // values.
    reader.join();
    EXPECT_EQ(absent, 0);
    EXPECT_EQ(store.read(secret), "sk-2000");
}

// A store whose saves or removals fail, to see what replace keeps and reports.
class FailingStore : public MemorySecretStore {
public:
    // Both flags start off, so a test can store its first value normally and then switch on the
    // failure it wants.
    bool failSave = false;
    bool failRemove = false;
    void save(const std::string& value, const Secret& secret) override {
        // Thrown before the base class is called, so a refused save leaves the stored value as it
        // was.
        if (failSave) throw std::runtime_error("The keyring refused the key.");
        MemorySecretStore::save(value, secret);
    }
    void remove(const Secret& secret) override {
        if (failRemove) throw std::runtime_error("The keyring refused the removal.");
        MemorySecretStore::remove(secret);
    }
};

TEST(SecretStore, FailedReplacementKeepsTheOldKeyAndSaysWhy) {
    FailingStore store;
    Secret secret = Secret::apiKey(CloudProvider::anthropic);
    store.save("sk-old", secret);

    store.failSave = true;
    // The text of the exception comes back as the result, which shows that replace goes through
    // the overridden save and catches what it throws.
    EXPECT_EQ(store.replace(std::string("sk-new"), secret), "The keyring refused the key.");
    EXPECT_EQ(store.read(secret), "sk-old");

    store.failSave = false;
    store.failRemove = true;
    // Replacing with nothing goes through remove, so failRemove alone decides here; saving works
    // again by this point.
    EXPECT_EQ(store.replace(std::nullopt, secret), "The keyring refused the removal.");
    EXPECT_EQ(store.read(secret), "sk-old");
    // Saving over the old key needs no removal.
    EXPECT_EQ(store.replace(std::string("sk-new"), secret), std::nullopt);
    // failRemove is still on. A replace that removed the old value first would have failed and
    // kept "sk-old".
    EXPECT_EQ(store.read(secret), "sk-new");
}

}  // namespace
