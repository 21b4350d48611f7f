/*
 * Checks how a snapshot of a text field is judged, moved forward and compared, and how the small
 * types around it read their input. Most tests take a snapshot from one helper, change a copy and
 * look at the answer, so a case differs from its base only in what it names. The web host tests
 * add an element tree in a FakeAccess, which the snapshot climbs from its own element. The rest
 * covers URL hosts, the kinds of field read and host typefaces.
 */
#include <gtest/gtest.h>

#include "Accessibility/FieldSnapshot.h"
#include "FakeAccess.h"

namespace moxel {
namespace {

// Caret and length are taken as given and not worked out from the texts, so a test can change one
// without the other. The caret rectangle starts at x 100, which later sums rely on.
FieldSnapshot snapshot(std::string prefix, std::string suffix, int64_t caret, int64_t length) {
    FieldSnapshot s;
    s.element = std::make_shared<AccessElement>("app|/field");
    s.pid = 42;
    s.bundleID = "org.example.Writer";
    s.appName = "Writer";
    s.selection = {caret, 0};
    s.documentLength = length;
    s.context = TextContext(prefix, suffix, "", "");
    s.caret = {100, 200, 1, 18};
    return s;
}

TEST(FieldSnapshot, LineEndIsOnlyWhiteSpaceBeforeTheNextLineBreak) {
    // What counts is the suffix up to its first line break, or all of it when there is none. "
    // \nmore text" has only spaces before the break and passes; " a\n" has a letter there and
    // fails.
    struct Case {
        std::string suffix;
        bool atEnd;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"  \nmore text", true},
        {" a\n", false},
        {"   ", true},
        {"\t\u00a0", true},               // no line break: all white space
        {" x", false},
        {"\r\nnext", true},               // CR LF is one character, a line break
        {"\u2028after", true},
        {"\u0085after", true},
        {" \u000bafter", true},
        {"\u00e9\n", false},
    };
    for (const auto& c : cases) {
        // Caret and length stay at 5 for all suffixes, so the suffix alone decides.
        auto s = snapshot("Hello", c.suffix, 5, 5);
        EXPECT_EQ(s.isAtLineEnd(), c.atEnd) << '"' << c.suffix << '"';
    }
    auto selected = snapshot("Hello", "", 5, 5);
    // The empty suffix would count as a line end, but a selection of two units rules it out.
    selected.selection = {3, 2};
    EXPECT_FALSE(selected.isAtLineEnd());
}

TEST(FieldSnapshot, AdvancedMovesCaretLengthPrefixAndFieldCaret) {
    auto s = snapshot("0123456789", std::string(30, 'x'), 10, 40);
    s.fieldCaret = 7;
    s.editable = true;
    s.typeface = HostTypeface{std::nullopt, "Inter", 13};
    auto next = s.advanced("caf\u00e9s", 12);  // five letters, one accented: five UTF-16 units
    // 10 plus the five units of the inserted text. The length grows by the same five, from 40 to
    // 45.
    EXPECT_EQ(next.selection, (UTF16Range{15, 0}));
    EXPECT_EQ(next.documentLength, 45);
    EXPECT_EQ(next.context.prefix, "0123456789caf\u00e9s");
    EXPECT_EQ(next.context.suffix, s.context.suffix);
    // The second argument is the width of the text: x goes from 100 to 112 and the rest of the
    // rectangle stays.
    EXPECT_EQ(next.caret, (Rect{112, 200, 1, 18}));
    // 7 plus five units. That this equals the width of 12 is chance.
    EXPECT_EQ(next.fieldCaret, 12);
    EXPECT_TRUE(next.editable);
    EXPECT_EQ(next.typeface, s.typeface);
    EXPECT_TRUE(sameElement(next.element, s.element));

    // An unknown field caret stays unknown and is not counted from zero.
    s.fieldCaret.reset();
    EXPECT_FALSE(s.advanced("word", 3).fieldCaret);
    // A scalar outside the basic plane counts two units.
    EXPECT_EQ(s.advanced("\U0001F600", 0).selection, (UTF16Range{12, 0}));
}

// The order of the checks is field, caret, length, text, and only the first difference is named.
// With caret and prefix both changed the answer is therefore the cursor.
TEST(FieldSnapshot, DifferenceNamesTheFirstChange) {
    auto base = snapshot("Hello", " world", 5, 11);
    struct Case {
        const char* what;
        std::function<void(FieldSnapshot&)> change;
        std::optional<std::string> reason;
    };
    // The first case changes only the caret rectangle and flags. They do not make it another state
    // of the text, so there is no reason to report.
    const std::vector<Case> cases = {
        {"caret rectangle and flags", [](FieldSnapshot& s) { s.caret = {1, 2, 3, 4}; s.editable = true; s.monospaced = true; },
         std::nullopt},
        {"same offsets, other process", [](FieldSnapshot& s) { s.pid = 43; }, "focus moved to another field"},
        {"other element", [](FieldSnapshot& s) { s.element = std::make_shared<AccessElement>("app|/other"); },
         "focus moved to another field"},
        {"caret moved", [](FieldSnapshot& s) { s.selection = {4, 0}; }, "the cursor moved"},
        {"selection length", [](FieldSnapshot& s) { s.selection = {5, 1}; }, "the cursor moved"},
        {"length", [](FieldSnapshot& s) { s.documentLength = 12; }, "the text length changed"},
        {"suffix", [](FieldSnapshot& s) { s.context.suffix = " World"; }, "the text changed"},
        {"clipboard", [](FieldSnapshot& s) { s.context.clipboard = "copied"; }, "the text changed"},
        {"nearby", [](FieldSnapshot& s) { s.context.nearby = "around"; }, "the text changed"},
        {"caret and text", [](FieldSnapshot& s) { s.selection = {4, 0}; s.context.prefix = "Hell"; }, "the cursor moved"},
    };
    for (const auto& c : cases) {
        auto other = base;
        c.change(other);
        EXPECT_EQ(other.difference(base), c.reason) << c.what;
    }
    // The same element reached through another handle is the same field.
    auto again = base;
    // A new handle with the same identity, as when the element is fetched again.
    again.element = std::make_shared<AccessElement>("app|/field");
    EXPECT_EQ(again.difference(base), std::nullopt);
    // Canonically equivalent text is the same text.
    auto composed = snapshot("caf\u00e9", "", 4, 4);
    // Given the same caret and length as the composed text, although it has one unit more, so that
    // only the comparison of the texts is tested.
    auto decomposed = snapshot("cafe\u0301", "", 4, 4);
    EXPECT_EQ(composed.difference(decomposed), std::nullopt);
}

// A field nested `depth` levels below a web area.
struct WebTree {
    testing::FakeAccess access;
    ElementRef field;
    ElementRef area;
    // The default address has a user, a port, a query and a capital letter, so a plain cut at the
    // slashes would not give the host. With depth 0 the field is the web area itself.
    explicit WebTree(int depth, std::string url = "https://user@Docs.example.org:8443/page?q=1") {
        area = access.element("area");
        access.set(area, AX::role, std::string(AX::webAreaRole));
        access.set(area, AX::url, url);
        ElementRef parent = area;
        // Links e0 under the area, e1 under e0 and so on; the last one becomes the field.
        for (int i = 0; i < depth; ++i) {
            auto e = access.element("e" + std::to_string(i));
            access.set(e, AX::role, std::string("AXGroup"));
            access.link(parent, e);
            parent = e;
        }
        field = parent;
    }
};

TEST(FieldSnapshot, WebHostFindsTheWebAreaWithinFortyElements) {
    {
        // The field and the groups above it make 39 elements and the area is the 40th, the last
        // one within reach. One level more puts it out of reach.
        WebTree tree(39);
        auto s = snapshot("", "", 0, 0);
        s.element = tree.field;
        // The host keeps its capital letter, while user and port are dropped.
        EXPECT_EQ(s.webHost(tree.access), "Docs.example.org");
        // A short timeout is set on the elements asked on the way up, the area included, so a slow
        // application cannot hold up the climb for long. at() throws if none was set.
        EXPECT_EQ(tree.access.timeouts.at("area"), 0.05);
        EXPECT_EQ(tree.access.timeouts.at("e0"), 0.05);
    }
    {
        WebTree tree(40);
        auto s = snapshot("", "", 0, 0);
        s.element = tree.field;
        EXPECT_EQ(s.webHost(tree.access), std::nullopt);
    }
    {
        // The area is found at once, but its address has no host.
        WebTree tree(0, "about:blank");
        auto s = snapshot("", "", 0, 0);
        s.element = tree.field;
        EXPECT_EQ(s.webHost(tree.access), std::nullopt);
    }
    {
        // An element whose parent cannot be read, outside any web area.
        testing::FakeAccess access;
        auto s = snapshot("", "", 0, 0);
        // With no parent to go to, the climb ends without a result.
        s.element = access.element("lonely");
        access.set(s.element, AX::role, std::string(AX::textFieldRole));
        EXPECT_EQ(s.webHost(access), std::nullopt);
    }
}

TEST(FieldSnapshot, UrlHost) {
    // User, password, port, path, query and the brackets of an IPv6 address are not part of the
    // host. A file address with an empty host and a mailto address both give nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"https://example.org/a", "example.org"},
        {"http://user:pw@host.test:80", "host.test"},
        {"https://[::1]:8080/x", "::1"},
        {"file:///home/me/a.html", std::nullopt},
        {"mailto:me@example.org", std::nullopt},
        {"not a url", std::nullopt},
        {"https://a.example?x=1", "a.example"},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(urlHost(url), host) << url;
}

TEST(FieldRead, CasesCarryTheirValues) {
    auto ready = FieldRead::ready(snapshot("a", "", 1, 1));
    // Stops the test if the case is wrong. The accessors give an empty result for a case the read
    // does not hold, as the next check shows.
    ASSERT_TRUE(ready.snapshot());
    EXPECT_FALSE(ready.blockedReason());
    auto blocked = FieldRead::blocked("Secure input \u2014 suggestions off");
    ASSERT_TRUE(blocked.blockedReason());
    EXPECT_EQ(*blocked.blockedReason(), "Secure input \u2014 suggestions off");
    // The element may be null here, since only the process id is read back.
    auto canvas = FieldRead::canvas(CanvasHost{nullptr, 7, "org.example.Canvas", "Canvas", Rect{0, 0, 10, 10}, {}});
    ASSERT_TRUE(canvas.canvasHost());
    EXPECT_EQ(canvas.canvasHost()->pid, 7);
}

TEST(HostTypeface, FromTextAttributes) {
    using Attributes = std::map<std::string, std::string>;
    // The size may end in "pt", and the family loses surrounding quotes or a leading "!". When
    // nothing is left of the family, or it is missing, the size alone still makes a typeface.
    EXPECT_EQ(HostTypeface::fromAttributes(Attributes{{"family-name", "DejaVu Sans"}, {"size", "10"}}),
              (HostTypeface{std::nullopt, "DejaVu Sans", 10}));
    EXPECT_EQ(HostTypeface::fromAttributes(Attributes{{"family-name", "Inter"}, {"size", "9.5pt"}}),
              (HostTypeface{std::nullopt, "Inter", 9.5}));
    EXPECT_EQ(HostTypeface::fromAttributes(Attributes{{"family-name", "\"Sans Serif\""}, {"size", "9pt"}}),
              (HostTypeface{std::nullopt, "Sans Serif", 9}));
    EXPECT_EQ(HostTypeface::fromAttributes(Attributes{{"family-name", "!Monospace"}, {"size", "10"}}),
              (HostTypeface{std::nullopt, "Monospace", 10}));
    EXPECT_EQ(HostTypeface::fromAttributes(Attributes{{"family-name", "!"}, {"size", "10"}}),
              (HostTypeface{std::nullopt, std::nullopt, 10}));
    EXPECT_EQ(HostTypeface::fromAttributes(Attributes{{"size", "12"}}), (HostTypeface{std::nullopt, std::nullopt, 12}));
    // A size must be a finite number above 0 and at most 1024. One bad size discards the whole
    // typeface, even with a good family.
    for (const char* bad : {"0", "-3", "1025", "nan", "inf", "", "big"})
        EXPECT_FALSE(HostTypeface::fromAttributes(Attributes{{"family-name", "Inter"}, {"size", bad}})) << bad;
    EXPECT_FALSE(HostTypeface::fromAttributes(Attributes{{"family-name", "Inter"}}));
    // 1024 is the largest size accepted; 1025 is refused above.
    EXPECT_EQ(HostTypeface::fromAttributes(Attributes{{"size", "1024"}})->size, 1024);

    // The part in brackets is dropped from the name. Unlike the attributes, a toolbar name may not
    // be empty.
    EXPECT_EQ(HostTypeface::fromToolbarName("Menlo (Monospace)", 12), (HostTypeface{std::nullopt, "Menlo", 12}));
    EXPECT_FALSE(HostTypeface::fromToolbarName("", 12));
    EXPECT_FALSE(HostTypeface::fromToolbarName("Menlo", 0));
}

}  // namespace
}  // namespace moxel
