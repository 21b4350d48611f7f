// Sending a template to the admins: the JSON they get, the size check's sentence, the sender's
// name, and the sentence and retry choice of every failure.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Team/SentTemplate.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using namespace moxel::test;
using nlohmann::json;

// The checks search the raw text, because parsing it would hide both the order of the keys and any
// escaped slashes.
TEST(SentTemplate, TheAdminsGetSortedKeysWithoutIdOrUpdatedAndSlashesAsTheyAre) {
    Template t = makeTemplate("addr", "See https://example.com/a/b", "3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    t.title = "Address";
    // The id and this date both hold values, so their absence from the text shows that they were
    // left out rather than merely empty.
    t.updated = "2025-03-03T10:00:00Z";
    t.locales = std::map<std::string, std::string>{{"fr", "Voir"}, {"de", "Siehe"}};
    std::string sent = SentTemplate::json(t);
    EXPECT_EQ(sent.find("\"id\""), std::string::npos);
    EXPECT_EQ(sent.find("\"updated\""), std::string::npos);
    EXPECT_NE(sent.find("https://example.com/a/b"), std::string::npos) << sent;
    // A missing key on the left gives npos, the largest position, and so fails the comparison.
    EXPECT_LT(sent.find("\"de\""), sent.find("\"fr\""));
    EXPECT_LT(sent.find("\"locales\""), sent.find("\"text\""));
    EXPECT_LT(sent.find("\"text\""), sent.find("\"title\""));
    EXPECT_LT(sent.find("\"title\""), sent.find("\"trigger\""));
}

// 32769 bytes is 32 × 1024 + 1. Rounded down, the sentence would say that a template of 32 KB is
// over a limit of 32 KB; rounded up, it says 33. In the same way 65537 gives 65, and a single byte
// gives 1 rather than 0.
TEST(SentTemplate, TooLongSentencesRoundKilobytesUp) {
    struct Case {
        std::size_t bytes;
        const char* kb;
    } cases[] = {{32769, "33"}, {65537, "65"}, {1, "1"}};
    for (const Case& c : cases)
        EXPECT_EQ(SentTemplate::tooLong(c.bytes),
                  std::string("It\u2019s too long to send: the admin page takes a template of up to 32 KB, and this one is ") + c.kb +
                      " KB. Shorten it, then send it.");
    // The sentence above spells out 32 KB, so a change to the limit has to change that wording as
    // well.
    EXPECT_EQ(SentTemplate::limit, 32768u);
}

// A run of separators becomes one space and the ends are trimmed; U+2028 and U+0085 count as
// separators too. The cut comes at 60 code points but never inside a character: 59 letters plus an
// e and its accent make 61, so the e goes with its accent and 59 remain.
TEST(SentTemplate, SenderNameIsCleanedAndCut) {
    std::string seventy(70, 'a');
    // 59 letters and then a letter with a combining accent: the whole character would pass 60.
    std::string accent = std::string(59, 'b') + "e\u0301";
    struct Case {
        const char* what;
        std::map<std::string, std::string> values;
        // Nothing here means that no name is left to send, which is distinct from an empty name.
        std::optional<std::string> sender;
    } cases[] = {
        {"tab and line break", {{"first", "Ann\t\nMarie"}}, std::string("Ann Marie")},
        {"only spaces", {{"first", "   "}}, std::nullopt},
        {"none", {}, std::nullopt},
        {"seventy letters", {{"first", seventy}}, std::string(60, 'a')},
        {"separators", {{"first", "  Jo\u2028Ann\u0085 "}}, std::string("Jo Ann")},
        {"a character that would pass 60", {{"first", accent}}, std::string(59, 'b')},
    };
    for (const Case& c : cases) EXPECT_EQ(SentTemplate::sender(MeProfile(c.values)), c.sender) << c.what;
}

// The service's own message is shown only for invalid_template, and the number only for
// inbox_full; rate_limited is given both and uses neither. Codes match by exact case, so
// Rate_Limited gets the general sentence, which still offers a retry.
TEST(SentTemplate, EveryFailureHasItsSentenceAndRetryChoice) {
    using E = TeamServiceError;
    struct Case {
        E error;
        std::string sentence;
        // False where sending the same template again can't help: a build without the service, a
        // refused template, a team without admins.
        bool retries;
    } cases[] = {
        {E::unreachable(), "Couldn\u2019t reach the team service. Check your internet connection, then try again.", true},
        {E::notConfigured(), "This build of Amber Moxel can\u2019t send templates to the admins.", false},
        {E::refused("invalid_template", std::string("Too many blanks.")), "The admin page can\u2019t take this template. Too many blanks.", false},
        {E::refused("invalid_template"), "The admin page can\u2019t take this template as it is.", false},
        {E::refused("inbox_full", std::nullopt, 25),
         "Fernhill\u2019s admins already have 25 templates waiting. Try again once they\u2019ve added some to a pack or let them go.", true},
        {E::refused("inbox_full"),
         "Fernhill\u2019s admins already have as many templates waiting as the admin page keeps. Try again once they\u2019ve added some to a pack or let them go.",
         true},
        {E::refused("no_admins"), "This computer\u2019s team has no admins to send it to.", false},
        {E::refused("rate_limited", std::string("ignored"), 3),
         "That\u2019s 30 templates from this computer in an hour, as many as the team service takes. Try again later.", true},
        {E::refused("invalid_token"), "This computer\u2019s team membership couldn\u2019t be checked just now. Try again in a few minutes.", true},
        {E::refused("Rate_Limited"), "The team service couldn\u2019t take it just now. Try again later.", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SentTemplate::problem(c.error, "Fernhill"), c.sentence) << c.error.code;
        EXPECT_EQ(SentTemplate::retries(c.error), c.retries) << c.error.code;
    }
}
