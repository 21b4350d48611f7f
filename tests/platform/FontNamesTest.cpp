/*
 * Checks how font family names are read out of control texts, CSS values and font file names, and
 * how the set of known web families is replaced and read. Most tests run a table of inputs through
 * one static function and print the input when a row fails. The known families are shared by the
 * whole process, so a test that replaces them has to put the shipped list back for the tests that
 * rely on it. The last test replaces the set on one thread while another reads it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Text/FontNames.h"

using namespace moxel;

namespace {

// Replaces the known web families for one test and restores the shipped list after it.
struct KnownFamilies {
    // Give the object a name when using it: a temporary would end with its own statement and bring
    // the shipped list back before the first check.
    explicit KnownFamilies(FontNames::Families families) { FontNames::setGoogleFamilies(std::move(families)); }
    ~KnownFamilies() { FontNames::useShippedGoogleFamilies(); }
};

}  // namespace

TEST(FontNames, CleanRemovesATrailingLabel) {
    // A label is cut only at the very end, so "Arial (Body) Bold" stays whole. After "Default" the
    // parentheses hold the name itself, and that inner text is not trimmed: "Default ( Menlo )"
    // gives " Menlo ".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Helvetica Neue (Body)", "Helvetica Neue"},
        {"Menlo (Monospace)", "Menlo"},
        {"Default (Helvetica Neue)", "Helvetica Neue"},
        {"Default ( Menlo )", " Menlo "},
        {"Default", "Default"},
        {"  Default\t", "Default"},
        {"Arial (Body) Bold", "Arial (Body) Bold"},
        {"\tGeorgia  ", "Georgia"},
        {"(Body)", ""},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(FontNames::clean(name), expected) << name;
}

TEST(FontNames, FamilyInAControlText) {
    // With a small set of its own the table does not depend on what the shipped list holds. Arial
    // is known only as installed, Roboto only as a web family, so both sources are covered.
    KnownFamilies known({"Open Sans", "Roboto", "Source Code Pro"});
    const FontNames::Families installed = {"Arial", "DejaVu Sans", "Noto Sans Mono"};
    struct Case {
        std::string text;
        bool labeled;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Arial", false, "Arial"},
        {"Open Sans (Body)", false, "Open Sans"},
        {"Bold", true, "Bold"},                      // labelled: taken although unknown
        {"Bold", false, std::nullopt},
        {"Arial 12", true, "Arial"},                 // a digit goes on to the token search
        {"Font: Arial", true, "Arial"},              // so does a colon
        {"Font: Roboto", false, "Roboto"},
        {"Fancy Name One Two Three", true, std::nullopt},  // five words, none known
        {"Use “Source Code Pro”, 11 pt", false, "Source Code Pro"},  // the longer run wins
        {"DejaVu Sans Open Sans", false, "DejaVu Sans"},  // of equal runs the leftmost wins
        {"Noto Sans Mono.Regular", false, "Noto Sans Mono"},
        {"", true, std::nullopt},
        {"  (Body)", true, std::nullopt},
        {"a b c d e f g h i j k l Arial", false, std::nullopt},  // thirteen tokens
        {"a b c d e f g h i j k Arial", false, "Arial"},         // twelve
    };
    for (const auto& k : cases)
        EXPECT_EQ(FontNames::family(k.text, installed, k.labeled), k.expected) << k.text;

    // The text counts as labelled here, so the length alone decides: 120 characters pass and 121
    // do not.
    EXPECT_EQ(FontNames::family(std::string(120, 'x'), installed, true), std::string(120, 'x'));
    EXPECT_EQ(FontNames::family(std::string(121, 'x'), installed, true), std::nullopt);
    // Characters, not bytes, are counted: 120 accented letters are still a name.
    std::string accented;
    // Each round adds a letter and a combining accent, which is one visible character but two code
    // points and three UTF-8 bytes. The result is 120 characters in 360 bytes.
    for (int i = 0; i < 120; ++i) accented += "e\u0301";
    EXPECT_EQ(FontNames::family(accented, installed, true), accented);
}

TEST(FontNames, IsFamilyAndReplacedKnownFamilies) {
    EXPECT_TRUE(FontNames::isFamily("Roboto", {}));  // shipped
    EXPECT_TRUE(FontNames::isFamily("Local Face", {"Local Face"}));
    EXPECT_FALSE(FontNames::isFamily("roboto", {}));  // exact comparison
    {
        // The new set takes the place of the old one and is not merged with it, so Roboto is
        // unknown until the closing brace restores the shipped list.
        KnownFamilies known({"Only This"});
        EXPECT_FALSE(FontNames::isFamily("Roboto", {}));
        EXPECT_TRUE(FontNames::isFamily("Only This", {}));
    }
    EXPECT_TRUE(FontNames::isFamily("Roboto", {}));
}

TEST(FontNames, ShippedListIsParsedOnceAndSorted) {
    const auto& shipped = GoogleFontFamilies::shipped();
    EXPECT_GT(shipped.size(), 1500u);
    EXPECT_TRUE(shipped.count("Open Sans"));
    EXPECT_TRUE(shipped.count("Zilla Slab"));
    for (const auto& name : shipped) {
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name.front(), '#');
        EXPECT_LE(name.size(), 80u);
    }
    // The parser returns a vector in the order of the text, so this checks that the text itself is
    // sorted.
    auto lines = GoogleFontFamilies::parse(GoogleFontFamilies::shippedText());
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    EXPECT_EQ(lines.size(), shipped.size());
    // The same address on a second call shows that the list is kept and not built again.
    EXPECT_EQ(&GoogleFontFamilies::shipped(), &shipped);
}

TEST(FontNames, ParseKeepsNamesAndDropsCommentsBlanksAndLongLines) {
    // CRLF, LF, a lone CR and U+2028 all end a line here. The 81 x are dropped while the 80 y are
    // kept, and a comment is recognised even after leading blanks.
    std::string text = "# list\n  Open Sans \r\n\n\t\t\nRoboto\r" + std::string(81, 'x') + "\n" + std::string(80, 'y') +
                       "\u2028Lato\n #indented comment\nLast";
    EXPECT_EQ(GoogleFontFamilies::parse(text),
              (std::vector<std::string>{"Open Sans", "Roboto", std::string(80, 'y'), "Lato", "Last"}));
    EXPECT_TRUE(GoogleFontFamilies::parse("").empty());
}

TEST(FontNames, CssFamilies) {
    // A comma inside quotes belongs to the name, and so does a quote mark of the other kind. An
    // unclosed quote runs to the end of the value, and empty entries are dropped.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"'Open Sans', Arial , sans-serif", {"Open Sans", "Arial", "sans-serif"}},
        {"'Font, with comma', serif", {"Font, with comma", "serif"}},
        {"\"It's\", 'Say \"hi\"'", {"It's", "Say \"hi\""}},
        {"'Unclosed, still", {"Unclosed, still"}},
        {" , ,", {}},
        {"", {}},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(FontNames::cssFamilies(value), expected) << value;
}

TEST(FontNames, FamilyFromFontFile) {
    // Case, spaces and underscores do not matter, and the longest matching key wins:
    // OpenSansCondensed matches both Open Sans families and gives the longer. After the key a
    // digit may follow, as in Inter18pt, but not another letter, as in Interstate. Icon files are
    // refused even when they start with a known family.
    const std::vector<std::string> known = {"Inter", "Open Sans", "Open Sans Condensed", "X", "Fira Code"};
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Inter-Bold.ttf", "Inter"},
        {"Inter18pt-Regular.ttf", "Inter"},
        {"Interstate-Bold.ttf", std::nullopt},
        {"OpenSansCondensed-Bold.ttf", "Open Sans Condensed"},
        {"OpenSans-Italic.woff2", "Open Sans"},
        {"Inter.otf", "Inter"},
        {"FIRACODE_Retina.ttf", "Fira Code"},
        {"X-Regular.ttf", std::nullopt},     // keys shorter than two characters never match
        {"EmojiOne.ttf", std::nullopt},
        {"Inter-Icons.ttf", std::nullopt},
        {"fontawesome-webfont.ttf", std::nullopt},
        {"Unrelated.ttf", std::nullopt},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(FontNames::family(file, known), expected) << file;
    // Of equally long keys the first in the sequence wins.
    EXPECT_EQ(FontNames::family("Ab Cd-Bold.ttf", std::vector<std::string>{"AbCd", "Ab Cd"}), "AbCd");
}

TEST(FontNames, StyleSheetAddress) {
    EXPECT_EQ(FontNames::googleCSSAddress("Open Sans", true),
              "https://fonts.googleapis.com/css2?family=Open+Sans:ital,wght@0,400;0,700;1,400;1,700");
    EXPECT_EQ(FontNames::googleCSSAddress("  Roboto   Slab ", false),
              "https://fonts.googleapis.com/css2?family=Roboto+Slab");
    EXPECT_EQ(FontNames::googleCSSAddress("M PLUS 1p", false), "https://fonts.googleapis.com/css2?family=M+PLUS+1p");
    // Left as they are, these characters would start another parameter, or a fragment, and cut the
    // family name short.
    EXPECT_EQ(FontNames::googleCSSAddress("A&B=C#D", false),
              "https://fonts.googleapis.com/css2?family=A%26B%3DC%23D");
    EXPECT_EQ(FontNames::googleCSSAddress("Caf\u00e9", false), "https://fonts.googleapis.com/css2?family=Caf%C3%A9");
    EXPECT_EQ(FontNames::googleCSSAddress("    ", true), std::nullopt);
    EXPECT_EQ(FontNames::googleCSSAddress("", false), std::nullopt);
}

TEST(FontNames, KnownFamiliesAreSafeToReadWhileReplaced) {
    std::jthread writer([] {
        for (int i = 0; i < 200; ++i) {
            FontNames::setGoogleFamilies({"Only This"});
            FontNames::useShippedGoogleFamilies();
        }
    });
    for (int i = 0; i < 200; ++i) {
        // The copy held here stays the same through both size checks. It must be a whole list,
        // either the single name or the full shipped set, and not something in between.
        auto families = FontNames::googleFamilies();
        EXPECT_TRUE(families.size() == 1 || families.size() == GoogleFontFamilies::shipped().size());
    }
    // The writer has to be finished before the restore below, or one of its replacements could
    // come after it.
    writer.join();
    FontNames::useShippedGoogleFamilies();
}
