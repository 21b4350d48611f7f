/*
 * Exercises the keyring store against a running Secret Service in a private session. The tests
 * write through the store, then ask the service directly over D-Bus what it holds, so duplicates
 * and leftovers show even when the store's own reads look right. All tests in a process share one
 * session and are kept apart by the prefix given to each store. Locking would spoil that session
 * for the rest, so the locked case runs in a child process and reports through its exit status.
 */
#include "Linux/LibsecretSecretStore.h"
#include "Platform/Platform.h"
#include "Platform/CloudProvider.h"
#include "support/SecretServiceSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace moxel;
using moxel::test::SecretServiceSession;

namespace {

// The object paths of the items that the Secret Service itself finds for these attributes.
std::vector<std::string> itemsFor(const std::string& schema, const Secret& secret) {
    // The values are pasted into a dictionary literal without escaping, so a prefix, group or name
    // passed here must not contain a single quote.
    std::string attributes =
        "{'xdg:schema': '" + schema + "', 'group': '" + secret.group + "', 'name': '" + secret.name + "'}";
    auto found = SecretServiceSession::shared().callSecretService(
        {"--object-path", "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.SearchItems",
         attributes});
    EXPECT_EQ(found.status, 0) << found.err;
    std::vector<std::string> paths;
    // Paths are cut out of the printed reply: in (['/a/1'], ['/a/2']) the first match is at 2, the
    // closing quote at 7, and the four characters between them are the path. The reply lists
    // unlocked and locked items separately; the scan takes both, so a locked item still counts.
    for (size_t at = found.out.find("'/"); at != std::string::npos; at = found.out.find("'/", at + 1)) {
        size_t end = found.out.find('\'', at + 1);
        paths.push_back(found.out.substr(at + 1, end - at - 1));
        // Going on from the closing quote keeps it from being taken for the start of another path.
        at = end;
    }
    return paths;
}

std::string property(const std::string& item, const std::string& name) {
    auto got = SecretServiceSession::shared().callSecretService(
        {"--object-path", item, "--method", "org.freedesktop.DBus.Properties.Get", "org.freedesktop.Secret.Item",
         name});
    EXPECT_EQ(got.status, 0) << got.err;
    // This is the reply as printed, with its type wrapping, so callers search in it instead of
    // comparing it whole.
    return got.out;
}

// Every test runs against the private keyring; a keyring that cannot start fails the test.
class LibsecretSecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& session = SecretServiceSession::shared();
        // A fatal failure in SetUp keeps the test body from running, so no store is used without a
        // keyring.
        ASSERT_TRUE(session.ready()) << session.failure();
    }
};

// Runs in a fresh copy of the test program (locking cannot be undone without a prompt); reports
// on standard error and answers the exit status.
int lockedKeyringChecks() {
    int failures = 0;
    // The parent sees only the exit status and standard error, so failures are counted here and
    // the remaining checks still run.
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) {
            std::fprintf(stderr, "CHECK FAILED: %s\n", what.c_str());
            ++failures;
        }
    };
    auto& session = SecretServiceSession::shared();
    if (!session.ready()) {
        std::fprintf(stderr, "%s\n", session.failure().c_str());
        // Differs from the 1 for failed checks, so a keyring that did not start can be told apart.
        return 2;
    }
    LibsecretSecretStore store("org.ambermoxel.test.locked");
    Secret secret{"inference", "openai"};
    // The value must be stored before the lock; the last check looks for this item.
    store.save("sk-old-value", secret);
    auto locked = session.callSecretService({"--object-path", "/org/freedesktop/secrets", "--method",
                                             "org.freedesktop.Secret.Service.Lock",
                                             "['/org/freedesktop/secrets/collection/login']"});
    check(locked.status == 0, "locking the keyring: " + locked.err);

    // replace does not throw for a locked keyring: it answers a sentence on failure and nullopt on
    // success.
    auto sentence = store.replace(std::string("sk-new-value"), secret);
    check(sentence.has_value(), "a failed replacement is reported");
    if (sentence) {
        check(sentence->find("Unlock your keyring and try again.") != std::string::npos, *sentence);
        // The old and the new value both begin with "sk-", so one search covers both.
        check(sentence->find("sk-") == std::string::npos, "no key in the sentence");
    }
    // Unlike replace, these two report the lock by throwing. An exception of another type is not
    // caught here and ends the child, which also fails the test.
    for (std::string step : {"read", "remove"}) {
        try {
            if (step == "read") store.read(secret);
            else store.remove(secret);
            check(false, step + " on a locked keyring reports success");
        } catch (const LibsecretSecretStore::SecretServiceError& error) {
            check(error.status() == 2 && std::string(error.what()).find("sk-") == std::string::npos,
                  step + ": " + error.what());
        }
    }
    // Attributes can be searched while the item is locked. Exactly one match shows that the failed
    // calls neither deleted the item nor added a second.
    check(itemsFor("org.ambermoxel.test.locked", secret).size() == 1, "the stored key survives, locked");
    return failures == 0 ? 0 : 1;
}

TEST_F(LibsecretSecretStoreTest, SavesReadsReplacesAndRemoves) {
    LibsecretSecretStore store("org.ambermoxel.test.cycle");
    Secret secret{"inference", "openai"};

    EXPECT_EQ(store.read(secret), std::nullopt);  // never saved: nothing, no error
    EXPECT_NO_THROW(store.remove(secret));        // removing what is not stored succeeds

    store.save("sk-first", secret);
    EXPECT_EQ(store.read(secret), "sk-first");
    store.save("sk-second ✓", secret);
    EXPECT_EQ(store.read(secret), "sk-second ✓");
    EXPECT_EQ(itemsFor("org.ambermoxel.test.cycle", secret).size(), 1u);  // one item, second value

    store.remove(secret);
    EXPECT_EQ(store.read(secret), std::nullopt);
    EXPECT_TRUE(itemsFor("org.ambermoxel.test.cycle", secret).empty());
}

TEST_F(LibsecretSecretStoreTest, ValuesKeepEveryByte) {
    LibsecretSecretStore store("org.ambermoxel.test.bytes");
    // The explicit length 10 is needed for the third value: without it the string would stop at
    // the zero byte, after "nul".
    for (std::string value : {std::string(""), std::string("a b\tc\n"), std::string("nul\0inside", 10),
                              std::string(4096, 'k')}) {
        // The lengths 0, 6, 10 and 4096 differ, so using them as names gives each value its own
        // item.
        Secret secret{"bytes", std::to_string(value.size())};
        store.save(value, secret);
        EXPECT_EQ(store.read(secret), value);
    }
}

TEST_F(LibsecretSecretStoreTest, ApiKeyItemIsFoundByPrefixGroupAndName) {
    LibsecretSecretStore store(LibsecretSecretStore::applicationPrefix);
    Secret kimi = Secret::apiKey(CloudProvider::kimi);
    store.save("sk-kimi", kimi);

    // The search spells out the prefix, group and name by hand, which pins the attributes that
    // already stored keys are found by.
    auto items = itemsFor("org.ambermoxel.AmberMoxel", Secret{"inference", "kimi"});
    ASSERT_EQ(items.size(), 1u);
    std::string label = property(items[0], "Label");
    EXPECT_NE(label.find("kimi (org.ambermoxel.AmberMoxel.inference)"), std::string::npos) << label;
    // A label is shown in keyring managers and is not protected like the value, so the key must
    // not appear in it.
    EXPECT_EQ(label.find("sk-kimi"), std::string::npos);
    // This test writes under the application's own prefix, not one made for the test, so it clears
    // its item.
    store.remove(kimi);
}

TEST_F(LibsecretSecretStoreTest, PrefixesAndGroupsKeepSecretsApart) {
    LibsecretSecretStore first("org.ambermoxel.test.first");
    LibsecretSecretStore second("org.ambermoxel.test.second");
    Secret secret{"inference", "google"};

    first.save("sk-first", secret);
    EXPECT_EQ(second.read(secret), std::nullopt);
    second.save("sk-second", secret);
    EXPECT_EQ(first.read(secret), "sk-first");
    // Prefix and name match here; the group alone has to keep the two apart.
    EXPECT_EQ(first.read(Secret{"other", "google"}), std::nullopt);

    second.remove(secret);
    EXPECT_EQ(first.read(secret), "sk-first");
}

TEST_F(LibsecretSecretStoreTest, ValueThatIsNotUtf8ReadsAsAbsent) {
    LibsecretSecretStore store("org.ambermoxel.test.utf8");
    Secret secret{"inference", "qwen"};
    // The bytes FF and FE never occur in valid UTF-8.
    store.save(std::string("\xff\xfe key"), secret);
    EXPECT_EQ(store.read(secret), std::nullopt);
    EXPECT_EQ(itemsFor("org.ambermoxel.test.utf8", secret).size(), 1u);  // still stored, only unread
}

TEST_F(LibsecretSecretStoreTest, ReplaceSavesOverTheOldValueOrRemoves) {
    LibsecretSecretStore store("org.ambermoxel.test.replace");
    Secret secret{"inference", "deepseek"};

    EXPECT_EQ(store.replace(std::string("sk-new"), secret), std::nullopt);  // not stored before: created
    EXPECT_EQ(store.read(secret), "sk-new");
    EXPECT_EQ(store.replace(std::string("sk-newer"), secret), std::nullopt);
    EXPECT_EQ(store.read(secret), "sk-newer");
    EXPECT_EQ(store.replace(std::nullopt, secret), std::nullopt);  // without a value: deleted
    EXPECT_EQ(store.read(secret), std::nullopt);
    EXPECT_EQ(store.replace(std::nullopt, secret), std::nullopt);
}

TEST_F(LibsecretSecretStoreTest, ApplicationDefaultIsTheKeyringStore) {
    // The cast gives null if the platform hands out another kind of store, hence the assertion
    // before the prefix is read.
    auto store = std::dynamic_pointer_cast<LibsecretSecretStore>(Platform::secrets());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->prefix(), "org.ambermoxel.AmberMoxel");
}

TEST_F(LibsecretSecretStoreTest, LockedKeyringFailsLoudlyAndKeepsTheStoredKey) {
    // In this style the child starts the program anew instead of continuing a fork, so it sets up
    // its own shared session and the lock does not reach the parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit turns the returned count of trouble into the status: only 0 passes. The empty
    // pattern accepts whatever was printed to standard error.
    EXPECT_EXIT(std::exit(lockedKeyringChecks()), ::testing::ExitedWithCode(0), "");
}

// Needs no keyring, so it does without the fixture and runs even where no session can start.
TEST(LibsecretSecretStoreError, SentenceCarriesTheStatusAndNothingElse) {
    struct Case {
        int32_t status;
        std::string sentence;
    } cases[] = {
        {2, "The system keyring could not access this key (2). Unlock your keyring and try again."},
        {-1, "The system keyring could not access this key (-1). Unlock your keyring and try again."},
        {-25293, "The system keyring could not access this key (-25293). Unlock your keyring and try again."},
    };
    for (const auto& c : cases) {
        LibsecretSecretStore::SecretServiceError error(c.status, "secret-error");
        // The whole sentence is compared, so the domain must stay out of it and is available only
        // through domain().
        EXPECT_STREQ(error.what(), c.sentence.c_str());
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.domain(), "secret-error");
    }
}

}  // namespace
