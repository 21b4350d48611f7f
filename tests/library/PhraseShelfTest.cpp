// The phrasebook shelf's showcase terms and chip sets.
#include <gtest/gtest.h>

#include "ExtensionStore/PhraseShelf.h"

namespace moxel {
namespace {

using Sets = std::vector<std::vector<std::string>>;

TEST(PhraseShelfChips, ShowcasePutsCapitalsNumbersAndHyphensFirst) {
    // Terms with a capital, a number or a hyphen move to the front, each group keeps its given
    // order, and the limit is applied last.
    EXPECT_EQ(PhraseShelf::showcase({"tort", "lien", "estoppel", "Habeas corpus", "mens rea"}, 3),
              (std::vector<std::string>{"Habeas corpus", "tort", "lien"}));
    // A limit above the length returns every term. The fraction and the Roman numeral sign count
    // as numbers although they are not ASCII digits.
    EXPECT_EQ(PhraseShelf::showcase({"a", "b-c", "d", "½ dose", "Ⅳ drip", "e"}, 10),
              (std::vector<std::string>{"b-c", "½ dose", "Ⅳ drip", "a", "d", "e"}));
    EXPECT_EQ(PhraseShelf::showcase({"a", "B"}, 0), std::vector<std::string>{});
    EXPECT_EQ(PhraseShelf::ordered({"x", "Y", "z"}), (std::vector<std::string>{"Y", "x", "z"}));
}

TEST(PhraseShelfChips, SetsPackRowsAndStopAtFourSets) {
    auto fixed = [](double width) { return [width](const std::string&) { return width; }; };
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i) ten.push_back("t" + std::to_string(i));
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("n" + std::to_string(i));

    // A row with no width gives no sets at all, not one chip to a row.
    EXPECT_TRUE(PhraseShelf::sets(ten, 0, fixed(10)).empty());
    EXPECT_TRUE(PhraseShelf::sets(ten, -5, fixed(10)).empty());

    // Four fit a row (4 × 20 + 3 × 6 = 98 ≤ 100): sets of 4, 4 and 2.
    Sets fourToARow = PhraseShelf::sets(ten, 100, fixed(20));
    ASSERT_EQ(fourToARow.size(), 3u);
    EXPECT_EQ(fourToARow[0], (std::vector<std::string>{"t0", "t1", "t2", "t3"}));
    EXPECT_EQ(fourToARow[2], (std::vector<std::string>{"t8", "t9"}));

    // Nine chips would fit a row here (9 × 5 + 8 × 6 = 93), yet a set stops at four terms, so four
    // sets end at n15 and the rest are dropped.
    Sets narrow = PhraseShelf::sets(many, 100, fixed(5));
    ASSERT_EQ(narrow.size(), 4u);
    size_t total = 0;
    for (const auto& set : narrow) total += set.size();
    EXPECT_EQ(total, 16u);
    EXPECT_EQ(narrow[3].back(), "n15");

    // A chip wider than the row counts as the row: alone on its row, the next term goes below.
    Sets wide = PhraseShelf::sets({"wide", "a", "b", "c"}, 100,
                                  [](const std::string& term) { return term == "wide" ? 500.0 : 60.0; });
    // A set holds two rows: "wide" fills the first and "a" takes the second. Then b and c need 60
    // + 6 + 60 = 126, so each gets its own row.
    EXPECT_EQ(wide, (Sets{{"wide", "a"}, {"b", "c"}}));
}

}  // namespace
}  // namespace moxel
