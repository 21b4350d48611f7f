// The time-saved ledger: entries kept or eaten by deletions behind them, judged after ten
// seconds; the typing-speed meter's bursts; rewrites counted by changed characters; monthly
// tallies and their stored form.
#include <gtest/gtest.h>

#include <string>

#include "TimeBack/TimeBack.h"

using namespace moxel;
using Source = TimeBack::Source;
using Entry = TimeBackLedger::Entry;

namespace {

// Lists entries in the order they were inserted. One that has been deleted entirely stays in the
// list as 0 until it is judged.
std::vector<int64_t> kept(const TimeBackLedger& ledger) {
    std::vector<int64_t> out;
    for (const auto& e : ledger.entries()) out.push_back(e.kept);
    return out;
}

}  // namespace

// The arguments of insert are the source, characters put in, keys pressed, time, characters
// replaced and spaces left behind the text. Each case starts with an empty ledger.
TEST(TimeBackLedger, DeletionsBehindInsertions) {
    struct Case {
        const char* name;
        std::function<void(TimeBackLedger&)> steps;
        std::vector<int64_t> kept;
    } cases[] = {
        {"nothing inserted for 0 characters, nothing deleted",
         [](TimeBackLedger& l) {
             l.insert(Source::suggestion, 10, 1, 0, 0, 0);
             // An insertion of 0 characters is ignored along with its 4 replaced ones; otherwise
             // the first entry would fall to 6.
             l.insert(Source::suggestion, 0, 1, 1, 4, 0);
         },
         {10}},
        {"each backspace eats one",
         [](TimeBackLedger& l) {
             l.insert(Source::suggestion, 10, 1, 0, 0, 0);
             l.deleted(1);
             l.deleted(1);
         },
         {8}},
        {"a space behind goes first",
         [](TimeBackLedger& l) {
             // The space behind the text absorbs the one deletion, so all 10 characters still
             // count.
             l.insert(Source::suggestion, 10, 1, 0, 0, 1);
             l.deleted(1);
         },
         {10}},
        {"typed characters go before the entry",
         [](TimeBackLedger& l) {
             l.insert(Source::suggestion, 10, 1, 0, 0, 0);
             l.typed(3);
             // Three of the five deletions take the typed characters, and the other two take the
             // entry from 10 to 8.
             l.deleted(5);
         },
         {8}},
        {"deletion carries into the entry beneath",
         [](TimeBackLedger& l) {
             l.insert(Source::suggestion, 4, 1, 0, 0, 0);
             l.insert(Source::template_, 3, 1, 1, 0, 0);
             // The newer entry lies nearest the caret: it loses its 3 characters first, and the
             // remaining 2 come off the 4 beneath.
             l.deleted(5);
         },
         {2, 0}},
        {"replaced characters count as deleted",
         [](TimeBackLedger& l) {
             l.insert(Source::suggestion, 4, 1, 0, 0, 0);
             // The 2 replaced characters are taken from the older entry before the new one goes on
             // top. In the other order the fix itself would drop from 5 to 3.
             l.insert(Source::typo, 5, 0, 1, 2, 0);
         },
         {2, 5}},
        {"nothing after the caret moved",
         [](TimeBackLedger& l) {
             l.insert(Source::suggestion, 10, 1, 0, 0, 0);
             l.moved();
             l.deleted(4);
         },
         {10}},
        {"undo zeroes the last",
         [](TimeBackLedger& l) {
             l.insert(Source::suggestion, 10, 1, 0, 0, 0);
             l.undo();
             // An entry at 0 goes no lower, so the later deletions change nothing.
             l.deleted(4);
         },
         {0}},
        {"a put-back zeroes the newest typo fix",
         [](TimeBackLedger& l) {
             l.insert(Source::typo, 5, 0, 0, 0, 0);
             l.insert(Source::suggestion, 10, 1, 1, 0, 0);
             // Looks past the newer suggestion to the last typo entry, unlike undo, which takes
             // whatever was inserted last.
             l.fixPutBack();
         },
         {0, 10}},
    };
    for (const auto& c : cases) {
        TimeBackLedger ledger;
        c.steps(ledger);
        EXPECT_EQ(kept(ledger), c.kept) << c.name;
    }
}

TEST(TimeBackLedger, EntriesAreJudgedAfterTenSeconds) {
    TimeBackLedger ledger;
    ledger.insert(Source::suggestion, 10, 1, 100, 0, 0);
    ledger.insert(Source::suggestion, 6, 1, 105, 0, 0);
    // The oldest entry sets the next wake-up: 100 + 10, not 105 + 10.
    EXPECT_EQ(ledger.nextDue(), 110);
    TimeBackLedger before = ledger;
    // Asking too early must leave the ledger exactly as it was, hence the comparison with a whole
    // copy.
    EXPECT_TRUE(ledger.due(109.99).empty());
    EXPECT_EQ(ledger, before);
    // The limit is inclusive: an entry exactly ten seconds old is judged.
    auto judged = ledger.due(110);
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_EQ(judged[0].id, 1);
    // The judged entry's segment and everything below it leave the stack; the newer one stays.
    ledger.deleted(8);
    // The newer entry held 6 characters. Of the 8 deletions 6 empty it, and the other 2 have
    // nothing left to eat.
    EXPECT_EQ(kept(ledger), std::vector<int64_t>{0});
    // Flushing hands over the remaining entry although it was due only at 115 and has nothing
    // left.
    EXPECT_EQ(ledger.flush().size(), 1u);
    EXPECT_FALSE(ledger.nextDue());
    ledger.insert(Source::note, 3, 0, 200, 0, 0);
    EXPECT_EQ(ledger.entries().front().id, 3);  // numbers go on after a flush
}

// Counts the characters of the new text's tokens that have no match, in order, in the old one.
// "there" and one space make 6; "dog" for "cat" makes 3, since removed text adds nothing; in "c b
// a" only "c" and "a" are new.
TEST(TimeBack, ChangedCharactersOfARewrite) {
    struct Case {
        std::string from, to;
        int64_t changed;
    } cases[] = {
        {"Hello world", "Hello there world", 6},
        {"Hello world", "Hello world", 0},
        {"", "abc", 3},
        {"the cat sat", "the dog sat", 3},
        {"a b c", "c b a", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeBack::changed(c.from, c.to), c.changed) << c.from << " -> " << c.to;
    std::string a, b;
    for (int i = 0; i < 2100; ++i) {
        // The words and the separators differ between the two texts, so only the leading "start "
        // is shared, and it stays out of the count.
        a += "x" + std::to_string(i) + " ";
        b += "y" + std::to_string(i) + ",";
    }
    // Beyond the cap the new middle counts whole.
    EXPECT_EQ(TimeBack::changed("start " + a, "start " + b), static_cast<int64_t>(b.size()));
    // Spaces and punctuation are tokens of their own, so joining the tokens gives the text back.
    EXPECT_EQ(TimeBack::tokens("Hi, Ann"), (std::vector<std::string>{"Hi", ",", " ", "Ann"}));
}

TEST(TimeBack, MonthOfAnInstantInAZone) {
    const double firstOfMarchUTC = 1740787200;  // 2025-03-01T00:00:00Z
    EXPECT_EQ(TimeBack::month(firstOfMarchUTC, "UTC"), "2025-03");
    // New York is five hours behind UTC on this date, so there it is still 19:00 on 28 February.
    EXPECT_EQ(TimeBack::month(firstOfMarchUTC, "America/New_York"), "2025-02");
}

TEST(TypingSpeed, BurstsAreCountedWhenBelievable) {
    struct Case {
        const char* name;
        int keys;
        double seconds;
        bool counted;
    } cases[] = {
        {"19 quick keys", 19, 1.8, false},
        {"20 keys in 1 s is too fast", 20, 1.0, false},
        {"20 keys in 2 s", 20, 2.0, true},
    };
    for (const auto& c : cases) {
        TypingSpeed speed;
        // Spreads the keys evenly, the first at 10 and the last at 10 + seconds. 20 keys make 19
        // gaps: over 1 s that is 228 words a minute and is refused, over 2 s it is 114 and counts.
        for (int k = 0; k < c.keys; ++k) speed.key(10 + c.seconds * k / (c.keys - 1));
        EXPECT_EQ(speed.pause(), c.counted) << c.name;
        EXPECT_EQ(speed.keys(), c.counted ? 19 : 0) << c.name;
    }
    // One key short of the 1000 needed. Its own speed would be 999 / 300 * 12 = 39.96, so an exact
    // 40 shows that the standard is used.
    TypingSpeed nearly(999, 300);
    EXPECT_FALSE(nearly.measured());
    EXPECT_EQ(nearly.wordsPerMinute(), 40);
    TypingSpeed enough(1000, 300);
    // The 12 is 60 seconds a minute over 5 keys a word.
    EXPECT_EQ(enough.wordsPerMinute(), 1000.0 / 300 * 12);
    TypingSpeed full(19990, 4000);
    for (int k = 0; k < 30; ++k) full.key(k * 0.1);
    EXPECT_TRUE(full.pause());
    // When the total grows this large, keys and seconds are both halved. The speed stays the same,
    // but later typing weighs more against the old.
    EXPECT_EQ(full.keys(), (19990 + 29) / 2.0);
    EXPECT_EQ(full.seconds(), (4000 + 2.9) / 2);
    // A negative time makes the keys worthless too, so both are dropped.
    EXPECT_EQ(TypingSpeed(5, -1).keys(), 0);
}

TEST(TimeBackMonth, TalliesAndStoredForm) {
    TimeBackMonth month;
    TypingSpeed standard;
    // The third argument is what was kept; nullopt means the whole text. Here (21 - 1) / 200 gives
    // 0.1 minutes.
    month.add(Entry(Source::suggestion, 21, std::nullopt, 1, 0), standard);
    // Only the 15 characters kept count, so this adds (15 - 1) / 200 = 0.07 minutes.
    month.add(Entry(Source::suggestion, 21, 15, 1, 0), standard);
    // A rewrite earns half: (41 - 1) / 200 is 0.2 minutes, and 0.1 is credited.
    month.add(Entry(Source::rewrite, 41, std::nullopt, 1, 0), standard);
    // With nothing kept the entry goes to dropped and leaves count, characters and minutes alone.
    month.add(Entry(Source::suggestion, 10, 0, 1, 0), standard);
    const auto& suggestions = month.sources.at(Source::suggestion);
    EXPECT_EQ(suggestions.count, 2);
    EXPECT_EQ(suggestions.characters, 36);
    EXPECT_EQ(suggestions.dropped, 1);
    EXPECT_DOUBLE_EQ(suggestions.minutes, 0.1 + 0.07);
    EXPECT_DOUBLE_EQ(month.sources.at(Source::rewrite).minutes, 0.1);

    auto stored = month.propertyList();
    EXPECT_EQ(TimeBackMonth::fromPropertyList(stored), month);
    EXPECT_EQ(*stored.at("wordsPerMinute").real(), 40);

    // Damage costs only the value it touches: 2.9 is cut to 2, the text in "minutes" reads as 0,
    // and a source that is not a table is left out while the template's count survives.
    PreferenceTable damaged{{"template", PreferenceValue(PreferenceTable{{"count", PreferenceValue(2.9)},
                                                                          {"minutes", PreferenceValue("x")}})},
                            {"note", PreferenceValue("not a table")}};
    auto read = TimeBackMonth::fromPropertyList(damaged);
    EXPECT_EQ(read.sources.at(Source::template_).count, 2);
    EXPECT_EQ(read.sources.at(Source::template_).minutes, 0);
    EXPECT_FALSE(read.sources.count(Source::note));
    EXPECT_FALSE(read.wordsPerMinute);
    EXPECT_FALSE(read.measured);
}
