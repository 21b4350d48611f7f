// The field tracker's verdict on a fresh read against the keys typed since the accepted read.
#include <gtest/gtest.h>

#include "Typing/FieldTracker.h"

namespace moxel {
namespace {

const ElementRef field = std::make_shared<AccessElement>("field");
const ElementRef other = std::make_shared<AccessElement>("other");

FieldSnapshot fieldRead(std::string prefix, int64_t caret, int64_t length, pid_t pid = 7, ElementRef element = field,
                   int64_t selected = 0) {
    FieldSnapshot s;
    s.pid = pid;
    s.element = std::move(element);
    s.selection = {caret, selected};
    s.documentLength = length;
    s.context.prefix = std::move(prefix);
    return s;
}

FieldTracker tracking(FieldSnapshot base, std::vector<std::string> keys) {
    FieldTracker t;
    t.accept(std::move(base));
    for (const auto& k : keys) t.key(k);
    return t;
}

TEST(FieldTrackerVerdict, ReadsAgainstTypedKeys) {
    using V = FieldTracker::Verdict;
    auto base = fieldRead("0123456789", 10, 20);
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        FieldSnapshot read;
        V verdict;
    };
    const Case cases[] = {
        {"every key shown", {"a", "b"}, fieldRead("0123456789ab", 12, 22), V::current},
        {"only the first key", {"a", "b"}, fieldRead("0123456789a", 11, 21), V::behind},
        {"still the base", {"a", "b"}, fieldRead("0123456789", 10, 20), V::behind},
        {"other text", {"a", "b"}, fieldRead("0123456789xy", 12, 22), V::unrelated},
        {"right text, wrong length", {"a", "b"}, fieldRead("0123456789ab", 12, 23), V::unrelated},
        {"another process", {"a"}, fieldRead("0123456789a", 11, 21, 8), V::unrelated},
        {"another element", {"a"}, fieldRead("0123456789a", 11, 21, 7, other), V::unrelated},
        {"a selection", {"a"}, fieldRead("0123456789a", 11, 21, 7, field, 1), V::unrelated},
        {"no edits, the base", {}, fieldRead("0123456789", 10, 20), V::current},
        {"no edits, anything else", {}, fieldRead("012345678", 9, 19), V::unrelated},
        {"a backspace shown", {"a", "\b"}, fieldRead("0123456789", 10, 20), V::current},
        {"backspace not yet shown", {"a", "\b"}, fieldRead("0123456789a", 11, 21), V::behind},
        {"canonically equivalent", {"e\u0301"}, fieldRead("0123456789\u00E9", 12, 22), V::current},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name(tracking(base, c.keys).verdict(c.read)), std::string(name(c.verdict))) << c.name;
    }
}

// A read that looks behind yet ends with every typed key: the keys may have landed on a text the
// host put in the field itself.
TEST(FieldTrackerVerdict, WhetherAReadEndsWithTheTypedKeys) {
    auto base = fieldRead("Thanks for the", 14, 14);
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        FieldSnapshot read;
        bool ends;
    };
    const Case cases[] = {
        {"retyped to the base's own text", {"T", "h", "e"}, fieldRead("The", 3, 3), true},
        {"the base ends with the keys", {"t", "h", "e"}, fieldRead("Thanks for the", 14, 14), true},
        {"the base, keys not shown", {" ", "a"}, fieldRead("Thanks for the", 14, 14), false},
        {"only some keys shown", {"a", "b"}, fieldRead("Thanks for thea", 15, 15), false},
        {"nothing typed", {}, fieldRead("Thanks for the", 14, 14), false},
        {"a backspace among the keys", {"e", "\b", "e"}, fieldRead("Thanks for the", 14, 14), false},
        {"a selection", {"e"}, fieldRead("Thanks for the", 14, 14, 7, field, 1), false},
        {"canonically equivalent", {"e\u0301"}, fieldRead("caf\u00E9", 4, 4), true},
        {"half a character", {"\u0301"}, fieldRead("caf\u00E9", 4, 4), false},
    };
    for (const auto& c : cases) EXPECT_EQ(tracking(base, c.keys).endsWithTyping(c.read), c.ends) << c.name;
}

TEST(FieldTrackerVerdict, OnlyTheLast256UnitsBeforeTheCaretCount) {
    std::string far(300, 'x');
    auto t = tracking(fieldRead(far, 300, 300), {"a"});
    std::string changed = far;
    changed[0] = 'y';  // 301 units before the caret after the key
    EXPECT_EQ(t.verdict(fieldRead(changed + "a", 301, 301)), FieldTracker::Verdict::current);
    changed = far;
    changed[100] = 'y';  // inside the last 256
    EXPECT_EQ(t.verdict(fieldRead(changed + "a", 301, 301)), FieldTracker::Verdict::unrelated);
}

TEST(FieldTrackerExpected, BackspaceSubtractsTheUTF16LengthOfTheLastCharacter) {
    struct Case {
        const char* name;
        std::string basePrefix;
        std::vector<std::string> keys;
        FieldTracker::Expected expected;
    };
    const Case cases[] = {
        {"empty prefix", "", {"\b"}, {5, 9, ""}},
        {"accented letter", "caf\u00E9", {"\b"}, {4, 8, "caf"}},
        {"emoji", "hi \U0001F600", {"\b"}, {3, 7, "hi "}},
        {"emoji typed", "hi", {"\U0001F600", "!"}, {8, 12, "hi\U0001F600!"}},
        {"flag: one character of four units", "go\U0001F1EB\U0001F1F7", {"\b"}, {1, 5, "go"}},
    };
    for (const auto& c : cases) {
        auto t = tracking(fieldRead(c.basePrefix, 5, 9), c.keys);
        EXPECT_EQ(t.expected(c.keys.size()), c.expected) << c.name;
    }
    EXPECT_EQ(FieldTracker{}.expected(0), std::nullopt);
}

TEST(FieldTrackerLimit, The65thEditDropsTheBase) {
    auto t = tracking(fieldRead("", 0, 0), {});
    for (int i = 0; i < 64; ++i) t.key("a");
    EXPECT_TRUE(t.base);
    EXPECT_EQ(t.edits.size(), 64u);
    t.key("b");
    EXPECT_FALSE(t.base);
    EXPECT_TRUE(t.edits.empty());
    EXPECT_FALSE(t.lastTyped);
    EXPECT_EQ(t.verdict(fieldRead("x", 1, 1)), FieldTracker::Verdict::untracked);
}

TEST(FieldTrackerWithoutBase, LastCharacterTest) {
    using V = FieldTracker::Verdict;
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        FieldSnapshot read;
        V verdict;
    };
    const Case cases[] = {
        {"nothing typed", {}, fieldRead("abc", 3, 3), V::untracked},
        {"ends with the letter", {"x", "c"}, fieldRead("abc", 3, 3), V::untracked},
        {"ends with another letter", {"d"}, fieldRead("abc", 3, 3), V::behind},
        {"empty field", {"d"}, fieldRead("", 0, 0), V::behind},
        {"a selection", {"c"}, fieldRead("abc", 2, 3, 7, field, 1), V::untracked},
        {"after a backspace", {"c", "\b"}, fieldRead("ab", 2, 2), V::untracked},
        {"emoji typed", {"\U0001F44D"}, fieldRead("ok \U0001F44D", 5, 5), V::untracked},
        {"multi-character text", {"ab"}, fieldRead("xb", 2, 2), V::untracked},
    };
    for (const auto& c : cases) {
        FieldTracker t;
        for (const auto& k : c.keys) t.key(k);
        EXPECT_EQ(name(t.verdict(c.read)), std::string(name(c.verdict))) << c.name;
    }
}

// A read of another element than the base's is judged by the last key typed since the base,
// as without a base; the base's own element is not.
TEST(FieldTrackerWithBase, ByTheLastKeyTyped) {
    using V = FieldTracker::Verdict;
    auto base = fieldRead("Thanks for the", 14, 14);
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        FieldSnapshot read;
        bool ofBase;
        V verdict;
    };
    const Case cases[] = {
        {"another element ending with the key", {"x", "y"}, fieldRead("xy", 2, 2, 7, other), false, V::untracked},
        {"another element behind", {"x", "y"}, fieldRead("x", 1, 1, 7, other), false, V::behind},
        {"another element, empty", {"x"}, fieldRead("", 0, 0, 7, other), false, V::behind},
        {"another process", {"x"}, fieldRead("x", 1, 1, 8), false, V::untracked},
        {"the last key a backspace", {"x", "\b"}, fieldRead("", 0, 0, 7, other), false, V::untracked},
        {"nothing typed since the base", {}, fieldRead("", 0, 0, 7, other), false, V::untracked},
        {"a selection", {"x"}, fieldRead("y", 1, 1, 7, other, 1), false, V::untracked},
        {"the base's element", {"x"}, fieldRead("Thanks for thex", 15, 15), true, V::untracked},
    };
    for (const auto& c : cases) {
        auto t = tracking(base, c.keys);
        EXPECT_EQ(t.ofBase(c.read), c.ofBase) << c.name;
        EXPECT_EQ(t.lastKey().has_value(), c.keys.size() > 0 && c.keys.back() != "\b") << c.name;
        EXPECT_EQ(name(t.byLastKey(c.read)), std::string(name(c.verdict))) << c.name;
    }
    EXPECT_FALSE(FieldTracker{}.ofBase(fieldRead("x", 1, 1))) << "no base";
    FieldTracker none;
    none.key("d");
    EXPECT_EQ(none.lastKey(), "d") << "no base: the last key typed";
    EXPECT_EQ(tracking(base, {"ab", "c\u0301"}).lastKey(), "c\u0301") << "the last character of the last text";
}

TEST(FieldTrackerValue, ACopyKeepsItsOwnState) {
    auto t = tracking(fieldRead("ab", 2, 2), {"c"});
    FieldTracker copy = t;
    t.key("d");
    EXPECT_EQ(copy.verdict(fieldRead("abc", 3, 3)), FieldTracker::Verdict::current);
    EXPECT_EQ(t.verdict(fieldRead("abc", 3, 3)), FieldTracker::Verdict::behind);
}

TEST(FieldTrackerElsewhere, KeysTypedInAnotherElementJudgeNoReadUntilANewBase) {
    auto t = tracking(fieldRead("ab", 2, 2), {"c"});
    t.elsewhere = true;
    EXPECT_EQ(t.verdict(fieldRead("abc", 3, 3)), FieldTracker::Verdict::unrelated);
    EXPECT_EQ(t.verdict(fieldRead("ab", 2, 2)), FieldTracker::Verdict::unrelated) << "not behind: the keys went elsewhere";
    t.accept(fieldRead("xy", 2, 2));
    EXPECT_FALSE(t.elsewhere);
    t.key("z");
    EXPECT_EQ(t.verdict(fieldRead("xyz", 3, 3)), FieldTracker::Verdict::current);
}

}  // namespace
}  // namespace moxel
