/*
 * Fixes the sentences shown for provider and inference errors, along with the data the errors
 * carry. Each error is made by a named factory, and its text is compared in full, so a change of
 * wording has to be repeated here. Inference errors must also compare and hash by kind, so that
 * they can be matched in tests and kept in sets.
 */
#include "Completion/ModelErrors.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace moxel;

TEST(ProviderError, SentencesByCaseAndStatus) {
    const std::string rejected = "The provider rejected access. Check your key, account and region.";
    struct Case {
        ProviderError error;
        std::string sentence;
    };
    // 401 and 403 share a sentence, and 404 and 429 have their own. The other statuses fall back
    // to the general sentence with the number as given, even 0, -1 or 12345, so nothing is
    // clamped. An empty vendor message still keeps its introduction.
    const std::vector<Case> cases = {
        {ProviderError::http(401), rejected},
        {ProviderError::http(403), rejected},
        {ProviderError::http(404), "The provider could not find this model or endpoint."},
        {ProviderError::http(429), "The provider's usage or rate limit was reached."},
        {ProviderError::http(402), "The provider could not complete the request (HTTP 402)."},
        {ProviderError::http(405), "The provider could not complete the request (HTTP 405)."},
        {ProviderError::http(500), "The provider could not complete the request (HTTP 500)."},
        {ProviderError::http(0), "The provider could not complete the request (HTTP 0)."},
        {ProviderError::http(-1), "The provider could not complete the request (HTTP -1)."},
        {ProviderError::http(12345), "The provider could not complete the request (HTTP 12345)."},
        {ProviderError::vendor("Overloaded"), "The provider reported: Overloaded"},
        {ProviderError::vendor(""), "The provider reported: "},
        {ProviderError::configuration(), "Check the model ID and the provider's HTTPS address."},
        {ProviderError::missingKey(), "Add an API key for this provider."},
        {ProviderError::unusableKey(),
         "The API key holds a line break or another character that cannot be sent. Paste the key again."},
        {ProviderError::invalidStream(), "The provider returned an unusable response."},
        {ProviderError::denied(), "Cloud suggestions are not enabled for this app."},
    };
    for (const auto& c : cases) {
        // Turned into a string because what() returns a pointer, and the contents are to be
        // compared. The next check holds errorDescription() to the same sentence.
        EXPECT_EQ(std::string(c.error.what()), c.sentence);
        EXPECT_EQ(c.error.errorDescription(), c.sentence);
    }
    EXPECT_EQ(ProviderError::http(302).status(), 302);
    EXPECT_EQ(ProviderError::vendor("x").message(), "x");
}

TEST(InferenceError, SentencesEqualityAndHashing) {
    // The STREQ form compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(InferenceError::serviceUnavailable().what(), "Start Ollama to use local AI suggestions.");
    EXPECT_STREQ(InferenceError::nonLocalModel().what(),
                 "This model\u2019s location changed or is unsupported. Refresh the list and choose it again.");
    EXPECT_STREQ(InferenceError::ollamaSignIn().what(), "Sign in to Ollama to use this cloud model, then try again.");
    EXPECT_STREQ(InferenceError::deadline().what(), "The model did not answer in time. Try a smaller model.");
    EXPECT_STREQ(InferenceError::empty().what(), "No usable continuation returned.");

    // The factory and the constructor that takes a kind must give equal errors.
    EXPECT_EQ(InferenceError::deadline(), InferenceError(InferenceError::Kind::deadline));
    EXPECT_FALSE(InferenceError::deadline() == InferenceError::empty());
    // Two of the three entries are equal and collapse into one, which works only if equal errors
    // also have equal hashes.
    std::unordered_set<InferenceError> set = {InferenceError::empty(), InferenceError::empty(), InferenceError::deadline()};
    EXPECT_EQ(set.size(), 2u);
}
