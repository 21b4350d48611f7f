// The burst typed since the caret moved: its start in the field, lag, resync and replacements.
#include <gtest/gtest.h>

#include "Typing/TypingBurst.h"

namespace moxel {
namespace {

// The whole text goes in through a single type() call.
TypingBurst burstOf(std::string_view text) {
    TypingBurst b;
    b.type(text);
    return b;
}

TEST(TypingBurst, StartIsBehindAndResync) {
    struct Case {
        const char* name;
        std::string burst;
        std::string field;
        std::optional<int64_t> start;
        bool behind;
        std::string resynced;
    };
    // Starts count UTF-16 units: "Sam, " puts the burst at 5, and an emoji before it takes two. A
    // lag needs the field to end with at least four of the burst's first characters, so "x hello"
    // is behind "hello wo" while "x hel" is not.
    const Case cases[] = {
        {"field ends with it", "hello wo", "Sam, hello wo", 5, false, "hello wo"},
        {"canonically equivalent", "caf\u00E9", "a cafe\u0301", 2, false, "caf\u00E9"},
        {"emoji before", "ok", "\U0001F600ok", 2, false, "ok"},
        {"empty burst", "", "abc", std::nullopt, false, ""},
        {"lags by keys", "hello wo", "x hello", std::nullopt, true, ""},
        {"lag under 4 characters", "hello wo", "x hel", std::nullopt, false, ""},
        {"short burst never lags", "hell", "x hel", std::nullopt, false, ""},
        {"tail after a word end", "I saw teh dog", "I seen teh dog", std::nullopt, false, "teh dog"},
        {"tail after a line break", "one\ntwo", "zero\ntwo", std::nullopt, false, "two"},
        {"no common tail", "abc def", "xyz", std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        // start() and isBehind() are asked before resync(), which rewrites the burst they judge.
        auto b = burstOf(c.burst);
        EXPECT_EQ(b.start(c.field), c.start) << c.name;
        EXPECT_EQ(b.isBehind(c.field), c.behind) << c.name;
        b.resync(c.field);
        EXPECT_EQ(b.text(), c.resynced) << c.name;
    }
}

TEST(TypingBurst, Replacements) {
    auto b = burstOf("I saw teh ");
    EXPECT_TRUE(b.replaceEnd("teh ", "the "));
    EXPECT_EQ(b.text(), "I saw the ");
    // A mismatch at the end empties the burst, whereas a refused replace() further down leaves the
    // text as it was.
    EXPECT_FALSE(b.replaceEnd("dog", "cat"));
    EXPECT_EQ(b.text(), "");

    b = burstOf("\U0001F600 recieve it");
    EXPECT_TRUE(b.replace({3, 7}, "recieve", "receive"));  // the emoji counts two units
    EXPECT_EQ(b.text(), "\U0001F600 receive it");
    EXPECT_FALSE(b.replace({1, 2}, "\xF0", "x"));   // cuts the pair
    EXPECT_FALSE(b.replace({-1, 2}, "x", "y"));
    // The text is 2 + 1 + 7 + 1 + 2 = 13 units long, so a range from 12 to 17 runs over its end.
    EXPECT_FALSE(b.replace({12, 5}, "it", "it"));   // past the end
    EXPECT_FALSE(b.replace({3, 7}, "recieve", "x"));  // no longer there
    EXPECT_EQ(b.text(), "\U0001F600 receive it");

    // A correction inside a full burst keeps every character; only the next key trims.
    b = burstOf("teh " + std::string(196, 'a'));
    // The burst holds 4 + 196 = 200 characters and grows to 201 here. The next key would make 202,
    // so two are dropped from the front and "thee " becomes "ee ".
    EXPECT_TRUE(b.replace({0, 3}, "teh", "thee"));
    EXPECT_EQ(b.text(), "thee " + std::string(196, 'a'));
    b.type("b");
    EXPECT_EQ(b.text(), "ee " + std::string(196, 'a') + "b");
}

TEST(TypingBurst, WordEnds) {
    for (std::string c : {" ", ".", ",", ";", ":", "!", "?", ")", "]", "}", "\u201D", "\"", "\n", "\r", "\u2028",
                          "\u2029", "\u0085"})
        EXPECT_TRUE(TypingBurst::endsAWord(c)) << c;
    // Apostrophes, straight or curly, and hyphens occur inside words, so they must not count as an
    // end.
    for (std::string c : {"a", "'", "-", "(", "\u2019", "\t", "1"}) EXPECT_FALSE(TypingBurst::endsAWord(c)) << c;
    EXPECT_TRUE(burstOf("word.").endsWord());
    EXPECT_FALSE(burstOf("word").endsWord());
    // An empty burst has no last character and so no word end.
    EXPECT_FALSE(TypingBurst{}.endsWord());
}

}  // namespace
}  // namespace moxel
