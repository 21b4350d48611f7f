#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Text/SearchText.h"

using namespace moxel;

namespace {

TEST(SearchTextFold, FoldsCaseAndDiacritics) {
    struct Case {
        std::string text;
        bool straight;
        std::string folded;
    };
    const std::vector<Case> table{
        {"", false, ""},
        {"Hello World 42!", false, "hello world 42!"},
        {"Caf\xC3\xA9", false, "cafe"},
        {"CAF\xC3\x89", true, "cafe"},
        {"Cafe\xCC\x81", false, "cafe"},                       // decomposed é
        {"Espa\xC3\xB1" "a", false, "espana"},                 // ñ
        {"DON\xE2\x80\x99T", true, "don't"},
        {"DON\xE2\x80\x99T", false, "don\xE2\x80\x99t"},         // general path keeps U+2019
        {"\xC3\x85ngstr\xC3\xB6m", false, "angstrom"},          // Å, ö
        {"Stra\xC3\x9F" "e", false, "strasse"},                 // ß folds to ss
        {"\xC4\xB0stanbul", false, "istanbul"},                 // İ
        {"\xCE\x86\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1", false, "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1"},  // Αθηνα
        {"\xEF\xBC\xA1\xEF\xBC\xA2", false, "\xEF\xBD\x81\xEF\xBD\x82"},  // full-width AB → ab, still full-width
        {"\xED\x95\x9C\xEA\xB8\x80", false, "\xED\x95\x9C\xEA\xB8\x80"},  // Hangul syllables stay whole
        {"\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80", false,
         "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80"},  // हिंदी keeps its signs
    };
    for (const Case& c : table) {
        EXPECT_EQ(SearchText::fold(c.text, c.straight), c.folded) << c.text;
    }
}

TEST(SearchTextFold, AsciiAndGeneralPathsAgree) {
    // The same ASCII text with one non-ASCII character appended takes the general path.
    const std::string ascii = "The Quick Brown FOX, 'quoted' & [MORE]_~";
    const std::string general = SearchText::fold(ascii + "\xC3\xA9", false);
    EXPECT_EQ(SearchText::fold(ascii, false) + "e", general);
}

TEST(SearchTextWords, SplitsAtWhiteSpaceAndFoldsEachPiece) {
    struct Case {
        std::string text;
        bool straight;
        std::vector<std::string> words;
    };
    const std::vector<Case> table{
        {"", false, {}},
        {"   \t ", false, {}},
        {"  Hello\n  World  ", false, {"hello", "world"}},
        {"Cr\xC3\xA8me\xC2\xA0" "Br\xC3\xBBl\xC3\xA9" "e", false, {"creme", "brulee"}},  // no-break space
        {"it\xE2\x80\x99s\r\nOK", true, {"it's", "ok"}},
        {"a\xE2\x80\xA8" "b\xE3\x80\x80" "c", false, {"a", "b", "c"}},  // line separator, ideographic space
    };
    for (const Case& c : table) {
        EXPECT_EQ(SearchText::words(c.text, c.straight), c.words) << c.text;
    }
}

}  // namespace
