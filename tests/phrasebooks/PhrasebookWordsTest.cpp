// The words of the phrasebook pages: counts, the note of the phrasebooks in use with its
// emphasised words, a phrasebook's field, meta line, word search and count, and the chip width.
#include <gtest/gtest.h>

#include "Phrasebooks/PhrasebookWords.h"
#include "Phrasebooks/PhrasebooksPageModel.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// Checks the wording behind the phrasebook pages by comparing what PhrasebookWords returns with
// literal text, so a changed plural, separator or clause fails here. The two builders make the
// smallest inputs: a package with terms for the note, and a shelf item for the word search and
// count. The tests share no state and need no app model or disk; the chip width test alone starts
// the Qt test application, since it measures text.
ExtensionPackage book(const std::string& name, std::vector<std::string> terms) {
    ExtensionPackage p;
    p.schemaVersion = ExtensionPackage::phrasebookSchema;
    p.id = name;
    p.name = name;
    p.terms = std::move(terms);
    return p;
}

// The optional keeps two states apart: no value means the words have not been read ("Reading its
// words…"), while an empty list is a phrasebook without words ("0 words").
PhraseShelf::Item withWords(std::optional<std::vector<std::string>> terms) {
    PhraseShelf::Item item;
    item.id = "x";
    item.terms = std::move(terms);
    return item;
}

// The flag matters only at zero, where the section in use says so and the other stays blank.
TEST(PhrasebookWords, SectionCountsSayNothingYetOnlyInUse) {
    EXPECT_EQ(PhrasebookWords::sectionCount(0, true), "nothing yet");
    EXPECT_EQ(PhrasebookWords::sectionCount(0, false), "");
    EXPECT_EQ(PhrasebookWords::sectionCount(1, false), "1 phrasebook");
    EXPECT_EQ(PhrasebookWords::sectionCount(3, true), "3 phrasebooks");
    EXPECT_EQ(PhrasebookWords::terms(1), "1 term");
    EXPECT_EQ(PhrasebookWords::terms(57), "57 terms");
}

TEST(PhrasebookWords, TheNoteTakesExamplesInTurnsAcrossPhrasebooks) {
    EXPECT_EQ(PhrasebookWords::note({}).sentence,
              "Moxel tells its model your field, and its suggestions use a phrasebook’s words when they fit.");
    EXPECT_TRUE(PhrasebookWords::note({}).emphasised.empty());
    // Showcase order puts capitals first: GDPR, then tort; the second book's first word comes
    // before the first book's second.
    PhrasebookWords::Note two = PhrasebookWords::note({book("Law", {"tort", "GDPR", "clause"}), book("Medicine", {"stent", "sepsis"})});
    // Five words are on offer and three are taken: GDPR from Law, stent from Medicine, then tort
    // from Law again.
    EXPECT_EQ(two.sentence, "Using Law and Medicine, so suggestions use words like GDPR, stent and tort when they fit.");
    EXPECT_EQ(two.emphasised, (std::vector<std::string>{"GDPR", "stent", "tort"}));
    // Phrasebooks without words drop the whole clause about suggestions, so the sentence never
    // introduces an empty list.
    EXPECT_EQ(PhrasebookWords::note({book("A", {}), book("B", {}), book("C", {})}).sentence, "Using A, B and C.");
}

TEST(PhrasebookWords, EmphasisFollowsTheSentenceInOrder) {
    // "late" occurs only before the earlier emphasised word: it stays plain, and "zeta" after it
    // is still found.
    PhrasebookWords::Note n{"late alpha then zeta", {"alpha", "late", "missing", "zeta"}};
    // The search goes on from where the last match ended: "alpha" covers 5 to 9, so "late" at 0 is
    // out of reach and "zeta" is found at 16. The runs joined together give the sentence back
    // unchanged.
    std::vector<PhrasebookWords::Run> expected = {{"late ", false}, {"alpha", true}, {" then ", false}, {"zeta", true}};
    EXPECT_EQ(PhrasebookWords::runs(n), expected);
    EXPECT_EQ(PhrasebookWords::runs(PhrasebookWords::Note{"plain", {}}), (std::vector<PhrasebookWords::Run>{{"plain", false}}));
}

TEST(PhrasebookWords, FieldsAreSentenceCasedOnlyForAWordWithACapitalFirst) {
    // A second capital ("UX"), a small first letter ("iOS") or a lone letter leaves the text as it
    // is. "É" takes two bytes in UTF-8, so lowering the first byte alone would not do.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Law", "law"}, {"Medicine", "medicine"}, {"UX design", "UX design"}, {"iOS", "iOS"},
        {"law", "law"}, {"L", "L"}, {"Écologie", "écologie"}, {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(PhrasebookWords::sentenceCase(in), out) << in;
    EXPECT_EQ(PhrasebookWords::field(std::nullopt), "your field");
    EXPECT_EQ(PhrasebookWords::field(std::string("Law")), "law");
    EXPECT_NE(PhrasebookWords::whatItDoes(std::nullopt).find("you work in your field and"), std::string::npos);
    EXPECT_EQ(PhrasebookWords::trySteps("law", "⇥"),
              (std::vector<std::string>{"Start a sentence about law", "Moxel suggests the rest", "⇥ takes it"}));
}

TEST(PhrasebookWords, MetaJoinsWhatIsPresent) {
    PhraseShelf::Item item;
    EXPECT_EQ(PhrasebookWords::meta(item), "");
    item.author = "Ana";
    EXPECT_EQ(PhrasebookWords::meta(item), "by Ana");
    item.domain = "Law";
    item.version = "1.2";
    EXPECT_EQ(PhrasebookWords::meta(item), "Law · Version 1.2 · by Ana");
}

TEST(PhrasebookWords, WordSearchAndCount) {
    std::vector<std::string> forty;
    for (int i = 0; i < 37; ++i) forty.push_back("word" + std::to_string(i));
    forty.insert(forty.end(), {"Café", "New York City", "New Jersey"});
    PhraseShelf::Item item = withWords(forty);
    struct Case {
        std::string find;
        std::string count;
        std::vector<std::string> words;
    };
    // Spaces alone narrow nothing but still count as a search, hence "40 of 40". Case and accents
    // are ignored, and "new york" must match beyond "new", or New Jersey would come too.
    const std::vector<Case> cases = {
        {"", "40 words", forty},
        {"   ", "40 of 40 words", forty},
        {"xyz", "0 of 40 words", {}},
        {"cafe", "1 of 40 words", {"Café"}},
        {"new york", "1 of 40 words", {"New York City"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhrasebookWords::count(item, c.find), c.count) << c.find;
        EXPECT_EQ(PhrasebookWords::words(item, c.find), c.words) << c.find;
    }
    EXPECT_EQ(PhrasebookWords::count(withWords(std::nullopt), ""), "Reading its words…");
    EXPECT_EQ(PhrasebookWords::count(withWords(std::vector<std::string>{"one"}), ""), "1 word");
    // The noun follows the total, not the matches: 0 of 1 is still "word".
    EXPECT_EQ(PhrasebookWords::count(withWords(std::vector<std::string>{"one"}), "z"), "0 of 1 word");
    EXPECT_EQ(PhrasebookWords::count(withWords(std::vector<std::string>{}), ""), "0 words");
}

TEST(PhrasebookWords, ChipWidthIsTheRoundedTextPlusInsets) {
    testing::qtApp();
    EXPECT_EQ(chipWidth(""), 22);
    // Widths with text depend on the font at hand, so they are checked by rounding and order, not
    // by number.
    const double tort = chipWidth("tort");
    EXPECT_EQ(tort, std::ceil(tort));
    EXPECT_GT(tort, 22);
    EXPECT_GT(chipWidth("tortious interference"), tort);
}

}  // namespace
}  // namespace moxel
