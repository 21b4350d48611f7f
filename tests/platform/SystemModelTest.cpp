/*
 * Pins the wording and the comparison rules of what users are told about Apple's model: why it is
 * unavailable, which error occurred and how it compares with Quenta. Errors take their text from
 * the availability they carry, and the longer comparison sentence is built from the shorter one,
 * so a change of wording in one place shows up in several tests. On Linux the platform offers no
 * such model.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Platform/Platform.h"
#include "Platform/SystemModel.h"

using namespace moxel;

TEST(SystemModel, AvailabilityExplainsEveryCaseButAvailable) {
    const std::vector<std::pair<SystemModelAvailability, std::optional<std::string>>> cases = {
        {SystemModelAvailability::available, std::nullopt},
        {SystemModelAvailability::olderSystem, "Apple\u2019s model needs macOS 26 or later."},
        {SystemModelAvailability::deviceNotEligible,
         "This computer can\u2019t run Apple Intelligence, which Apple\u2019s model is part of."},
        {SystemModelAvailability::turnedOff, "Turn on Apple Intelligence in System Settings to use Apple\u2019s model."},
        {SystemModelAvailability::notReady, "macOS is still downloading Apple\u2019s model. Try again in a while."},
    };
    // If equality or hashing mixed up two cases, the set would end up smaller than the table.
    std::unordered_set<SystemModelAvailability> distinct;
    for (const auto& [availability, explanation] : cases) {
        EXPECT_EQ(availability.explanation(), explanation);
        // Having no explanation and being available must go together, since a caller may test
        // either one.
        EXPECT_EQ(availability.isAvailable(), !explanation.has_value());
        distinct.insert(availability);
    }
    EXPECT_EQ(distinct.size(), cases.size());
}

TEST(SystemModel, ErrorsDescribeThemselvesAndCompareByCase) {
    // An error made from the available case has nothing to explain: the description is absent, yet
    // what() still gives an empty string and not a null pointer.
    auto none = SystemModelError::unavailable(SystemModelAvailability::available);
    EXPECT_EQ(none.errorDescription(), std::nullopt);
    EXPECT_STREQ(none.what(), "");
    auto off = SystemModelError::unavailable(SystemModelAvailability::turnedOff);
    EXPECT_EQ(off.errorDescription(), SystemModelAvailability(SystemModelAvailability::turnedOff).explanation());
    EXPECT_EQ(SystemModelError::timedOut().errorDescription(), "Apple\u2019s model did not answer in time.");

    EXPECT_EQ(SystemModelError::timedOut(), SystemModelError::timedOut());
    EXPECT_EQ(off, SystemModelError::unavailable(SystemModelAvailability::turnedOff));
    // Both are unavailable errors, but the availability inside takes part in the comparison, so
    // they differ.
    EXPECT_FALSE(off == SystemModelError::unavailable(SystemModelAvailability::notReady));
    EXPECT_FALSE(off == SystemModelError::timedOut());
}

TEST(SystemModel, ComparisonSentences) {
    // The wording has to fit the figures: 43 against 19 is about 2.3 times, hence "more than
    // twice". A change to either number may call for another phrase.
    EXPECT_EQ(SystemModelComparison::nextWord(),
              "On our tests, Quenta guesses your next word more than twice as often as Apple\u2019s model "
              "(43% of the time, against 19%, with 0.4 seconds to answer)");
    // Only the name and its own figure are looked for here, as the rest of the sentence may vary
    // with the name.
    EXPECT_NE(SystemModelComparison::nextWord("Quenta Pro").find("Quenta Pro guesses"), std::string::npos);
    EXPECT_NE(SystemModelComparison::nextWord("Quenta Pro").find("(54% of the time"), std::string::npos);
    // A name the table lacks is never named: the sentence speaks of Quenta.
    EXPECT_EQ(SystemModelComparison::nextWord("Unknown Writer"), SystemModelComparison::nextWord());
    EXPECT_EQ(SystemModelComparison::sentence(),
              SystemModelComparison::nextWord() + ", and fills more of your templates\u2019 blanks right.");
}

// The answer is a null pointer, not a model that reports itself unavailable, so callers have to
// check for null first.
TEST(SystemModel, LinuxHasNone) { EXPECT_EQ(platform_defaults::systemModel(), nullptr); }
