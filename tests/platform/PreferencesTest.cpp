/*
 * Pins down how a stored preference value of one kind is read as another. Tables of cases put one
 * value at a time into a memory store and ask for it as text, boolean, integer or real; lists,
 * tables and bytes are read back only as what they are. The conversions differ on purpose in how
 * strict they are, so the same text can give a number through one read and zero through another.
 * The last two tests check that a typed read asks the store once and that kinds stay distinct
 * under equality.
 */
#include "Platform/MemoryPreferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace moxel;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

struct StringCase {
    PreferenceValue stored;
    std::optional<std::string> expected;
};

// Reads that return an optional can say that the key is absent. The boolean and number reads
// cannot: they give false and zero, the same as a stored false or 0.
TEST(PreferencesTypedReads, AbsentKeyGivesEmptyValues) {
    MemoryPreferences store;
    EXPECT_EQ(store.string("k"), std::nullopt);
    EXPECT_EQ(store.stringArray("k"), std::nullopt);
    EXPECT_EQ(store.array("k"), std::nullopt);
    EXPECT_EQ(store.dictionary("k"), std::nullopt);
    EXPECT_EQ(store.data("k"), std::nullopt);
    EXPECT_FALSE(store.boolValue("k"));
    EXPECT_EQ(store.integer("k"), 0);
    EXPECT_EQ(store.doubleValue("k"), 0.0);
}

TEST(PreferencesTypedReads, StringOfEachKind) {
    // A real is written with the fewest digits that read back as the same number, and a whole one
    // without a fraction: 2.0 gives "2". Plain notation ends at 1e16 on the large side, so
    // 9999999999999998.0 keeps its sixteen digits, and below 0.0001 on the small side, where
    // 0.00001 becomes "1e-05". Negative zero keeps its sign. Dates, bytes, lists and tables have
    // no text form.
    const std::vector<StringCase> cases = {
        {"plain", "plain"},
        {true, "1"},
        {false, "0"},
        {int64_t{-42}, "-42"},
        {2.0, "2"},
        {-12.0, "-12"},
        {-0.0, "-0"},
        {0.0, "0"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {-3.25, "-3.25"},
        {1e20, "1e+20"},
        {1e16, "1e+16"},
        {9999999999999998.0, "9999999999999998"},
        {123456.789, "123456.789"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.5e-300, "1.5e-300"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {PreferenceDate{}, std::nullopt},
        {PreferenceBytes{1, 2}, std::nullopt},
        {PreferenceList{"a"}, std::nullopt},
        {PreferenceTable{{"a", "b"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        MemoryPreferences store({{"k", c.stored}});
        // The described value in the message tells which row of the table failed.
        EXPECT_EQ(store.string("k"), c.expected) << describe(c.stored);
    }
}

TEST(PreferencesTypedReads, BoolOfEachKind) {
    // A number is true unless it equals zero, so NaN is true and -0.0 is false. Text is true only
    // as "1", "yes" or "true" in any letter case; it is neither trimmed nor read as a number,
    // which makes " yes" and "2" false.
    const std::vector<std::pair<PreferenceValue, bool>> cases = {
        {true, true},        {false, false},        {int64_t{2}, true},    {int64_t{0}, false},
        {int64_t{-1}, true}, {0.0, false},          {-0.0, false},         {0.25, true},
        {nan, true},         {"1", true},           {"yes", true},         {"YeS", true},
        {"TRUE", true},      {"true", true},        {"no", false},         {"0", false},
        {"2", false},        {"", false},           {" yes", false},       {"1.0", false},
        {PreferenceBytes{1}, false}, {PreferenceList{true}, false}, {PreferenceDate{}, false},
    };
    for (const auto& [stored, expected] : cases) {
        MemoryPreferences store({{"k", stored}});
        EXPECT_EQ(store.boolValue("k"), expected) << describe(stored);
    }
}

TEST(PreferencesTypedReads, IntegerOfEachKind) {
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    // Reals are cut toward zero and held to the 64-bit range: 3.9 gives 3, and
    // 9223372036854775808.0, one above the maximum, gives the maximum. Text is stricter. Leading
    // white space and a sign are allowed, but whatever follows the digits, even a space, makes the
    // result 0, and so does a number out of range. The same 9223372036854775808 is therefore the
    // maximum as a real and 0 as text.
    const std::vector<std::pair<PreferenceValue, int64_t>> cases = {
        {int64_t{7}, 7},
        {true, 1},
        {false, 0},
        {3.9, 3},
        {-3.9, -3},
        {1e300, max},
        {-1e300, min},
        {9223372036854775808.0, max},
        {-9223372036854775808.0, min},
        {nan, 0},
        {inf, max},
        {" 42", 42},
        {"\n\t\u00a042", 42},   // any Unicode white space, line breaks included
        {"\u300042", 42},       // ideographic space
        {"42 ", 0},
        {"+17", 17},
        {"-17", -17},
        {"3.5", 0},
        {"3.9", 0},
        {"1e3", 0},
        {"", 0},
        {"  ", 0},
        {"-", 0},
        {"abc", 0},
        {"9223372036854775807", max},
        {"-9223372036854775808", min},
        {"9223372036854775808", 0},
        {"\xef\xbc\x91", 0},  // a full-width digit is not an ASCII digit
        {PreferenceDate{}, 0},
        {PreferenceList{int64_t{1}}, 0},
    };
    for (const auto& [stored, expected] : cases) {
        MemoryPreferences store({{"k", stored}});
        EXPECT_EQ(store.integer("k"), expected) << describe(stored);
    }
}

TEST(PreferencesTypedReads, DoubleOfEachKind) {
    // Text is read as far as it forms a number and the rest is ignored: "1e3x" gives 1000, and
    // "2e+" gives 2 because an exponent without digits is dropped. "42 " is thus 42 here, though
    // the integer read gives 0. A number too large for a double becomes infinity.
    const std::vector<std::pair<PreferenceValue, double>> cases = {
        {2.5, 2.5},
        {int64_t{-4}, -4.0},
        {true, 1.0},
        {false, 0.0},
        {" 42", 42.0},
        {"42 ", 42.0},
        {"3.9", 3.9},
        {"\t-.5", -0.5},
        {"5.", 5.0},
        {"1e3x", 1000.0},
        {"2e", 2.0},
        {"2e+", 2.0},
        {"2E-2", 0.02},
        {"3 apples", 3.0},
        {"+7", 7.0},
        {".", 0.0},
        {"-", 0.0},
        {"abc", 0.0},
        {"", 0.0},
        {"\n5", 0.0},  // only spaces and tabs are skipped
        {"1e999", inf},
        {PreferenceBytes{}, 0.0},
    };
    for (const auto& [stored, expected] : cases) {
        MemoryPreferences store({{"k", stored}});
        // The comparison is exact, with no tolerance, so "3.9" has to give the very double that
        // the literal 3.9 gives. No row expects NaN, which would not equal itself.
        EXPECT_EQ(store.doubleValue("k"), expected) << describe(stored);
    }
}

TEST(PreferencesTypedReads, ListsTablesAndBytes) {
    PreferenceList mixed{"a", int64_t{1}};
    PreferenceTable table{{"x", 1.5}};
    PreferenceBytes bytes{0, 255};
    MemoryPreferences store({{"texts", std::vector<std::string>{"a", "b"}},
                             {"mixed", mixed},
                             {"empty", PreferenceList{}},
                             {"table", table},
                             {"bytes", bytes},
                             {"text", "QUJD"}});

    EXPECT_EQ(store.stringArray("texts"), (std::vector<std::string>{"a", "b"}));
    // One element that is not text spoils the whole list; the text elements are not picked out. An
    // empty list has no such element and reads as an empty list of strings, not as absent.
    EXPECT_EQ(store.stringArray("mixed"), std::nullopt);
    EXPECT_EQ(store.stringArray("empty"), std::vector<std::string>{});
    EXPECT_EQ(store.array("mixed"), mixed);
    EXPECT_EQ(store.array("table"), std::nullopt);
    EXPECT_EQ(store.dictionary("table"), table);
    EXPECT_EQ(store.dictionary("mixed"), std::nullopt);
    EXPECT_EQ(store.data("bytes"), bytes);
    EXPECT_EQ(store.data("text"), std::nullopt);  // text is not decoded
    EXPECT_EQ(store.string("bytes"), std::nullopt);
    EXPECT_FALSE(store.objectIsForced("texts"));
}

// A store that counts how often object(key) is asked.
class CountingPreferences final : public Preferences {
public:
    // Mutable, because the counting happens inside the const object().
    mutable int reads = 0;
    // Answers the same text for any key, so even the reads that cannot convert "yes" still have to
    // ask.
    std::optional<PreferenceValue> object(const std::string&) const override {
        ++reads;
        return PreferenceValue("yes");
    }
    void set(std::optional<PreferenceValue>, const std::string&) override {}
    void removeObject(const std::string&) override {}
    PreferenceTable dictionaryRepresentation() const override { return {}; }
};

TEST(PreferencesTypedReads, EachReadAsksTheStoreOnce) {
    CountingPreferences store;
    store.string("k");
    store.stringArray("k");
    store.array("k");
    store.dictionary("k");
    store.data("k");
    store.boolValue("k");
    store.integer("k");
    store.doubleValue("k");
    // Eight typed reads, eight questions. A read that asked twice could combine two different
    // values if another thread wrote in between.
    EXPECT_EQ(store.reads, 8);
    // This class does not override objectIsForced, so the false comes from the base class.
    EXPECT_FALSE(store.objectIsForced("k"));
}

TEST(PreferenceValueTest, KindsAndEquality) {
    EXPECT_EQ(PreferenceValue(5).kind(), PreferenceValue::Kind::integer);
    // Narrower integers are widened to the one integer kind, and the sign survives: int16_t -5
    // equals int64_t -5. A float likewise becomes a real.
    EXPECT_EQ(PreferenceValue(uint32_t{5}).kind(), PreferenceValue::Kind::integer);
    EXPECT_EQ(PreferenceValue(int16_t{-5}), PreferenceValue(int64_t{-5}));
    EXPECT_EQ(PreferenceValue(1.5f).kind(), PreferenceValue::Kind::real);
    EXPECT_EQ(PreferenceValue("x").kind(), PreferenceValue::Kind::text);
    EXPECT_EQ(PreferenceValue(true).kind(), PreferenceValue::Kind::boolean);
    // Kinds never compare equal across: 1, 1.0, true and "1" are four values.
    EXPECT_NE(PreferenceValue(1), PreferenceValue(1.0));
    EXPECT_NE(PreferenceValue(1), PreferenceValue(true));
    EXPECT_NE(PreferenceValue("1"), PreferenceValue(1));
    // Lists and tables compare by content, down through nested ones, and the order of a list
    // counts.
    EXPECT_EQ(PreferenceValue(PreferenceTable{{"a", PreferenceList{1, "b"}}}),
              PreferenceValue(PreferenceTable{{"a", PreferenceList{1, "b"}}}));
    EXPECT_NE(PreferenceValue(PreferenceList{1, 2}), PreferenceValue(PreferenceList{2, 1}));
}

}  // namespace
