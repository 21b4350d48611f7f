// The fill session: building fields from a snippet and its origin, the card's views, the
// editing keys, the model's guesses, and what a committed fill writes, tallies and remembers.
#include <gtest/gtest.h>

#include "FillEngine/FillSession.h"
#include "Templates/Snippet.h"
#include "Templates/Template.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using moxel::test::PinnedMoment;
using moxel::test::sampleMoment;

namespace {

using SessionBlankKind = Template::Blank::Kind;
using SessionSource = FillSession::Source;
using SessionStatus = FillSession::Status;
// A blank of kind many keeps its picks in one string, joined by this separator.
const std::string sep = FillSession::pickSeparator;

// Parsing at the sample moment keeps the tests independent of the day they run on.
Snippet parsedSnippet(const std::string& text) { return Snippet::parse(text, {}, sampleMoment()); }

Template::Blank described(SessionBlankKind type) {
    Template::Blank b;
    b.type = type;
    return b;
}

// The default id shows up in the memory keys below: blank 1 of this origin is remembered under
// "t-1#1".
FillOrigin originOf(std::map<int64_t, Template::Blank> blanks, std::string id = "t-1") {
    return FillOrigin(std::move(id), {}, std::move(blanks), std::nullopt);
}

// The clipboard comes before the recents here, while FillSession::make takes the recents first.
// Reading is on by default, so a new session has the status reading until guesses are applied.
// Without an origin, remembered values are keyed by the blank's name in lower case instead of by
// template id and number.
FillSession makeSession(const std::string& text, std::optional<FillOrigin> origin = std::nullopt,
                 FillSession::Clipboard clipboard = {}, std::map<std::string, std::string> recents = {},
                 std::map<int64_t, std::string> known = {}, bool reading = true) {
    auto s = FillSession::make(parsedSnippet(text), std::move(recents), clipboard, reading, std::move(origin),
                               std::move(known));
    if (!s) throw std::runtime_error("no session for " + text);
    return *s;
}

// Drops the sources but keeps the order, for checks that are only about what is listed and where.
std::vector<std::string> valuesOf(const std::vector<FillSession::Candidate>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.value);
    return out;
}

std::string clipboardCandidate(const FillSession& s) {
    for (const auto& c : s.candidates(s.active())) {
        if (c.source == SessionSource::clipboard) return c.value;
    }
    return "<none>";
}

}  // namespace

TEST(FillSessionBuild, SnippetWithoutBlanksGivesNoSession) {
    EXPECT_FALSE(FillSession::make(parsedSnippet("Plain words only."), {}, {}, false));
    EXPECT_TRUE(FillSession::make(parsedSnippet("Hi ${1:name},"), {}, {}, false));
}

TEST(FillSessionBuild, ClipboardIsOfferedOnlyWhenShortOneLineAndNotConcealed) {
    const std::string sixty(60, 'x');
    std::string accented;
    // Each accented letter takes two bytes, so this string is 120 bytes long. It must still be
    // offered, which shows that the limit counts characters.
    for (int i = 0; i < 60; ++i) accented += "\xC3\xA9";
    // The limit of sixty applies after trimming. The fourth case has 63 characters with its outer
    // spaces and 61 without them, one too many. A line break counts against the text only when it
    // is inside: the one at the end of "  ACME Ltd\n" is trimmed away.
    struct Case {
        const char* name;
        FillSession::Clipboard clipboard;
        std::string offered;
    } cases[] = {
        {"trimmed at both ends", {"  ACME Ltd\n", false}, "ACME Ltd"},
        {"line break inside", {"ACME\nLtd", false}, "<none>"},
        {"sixty characters", {sixty, false}, sixty},
        {"sixty-one characters after trimming", {" " + sixty + "y ", false}, "<none>"},
        {"sixty accented letters are sixty characters", {accented, false}, accented},
        {"a password manager's copy", {"hunter2-secret", true}, "<none>"},
    };
    for (const auto& c : cases) {
        auto s = makeSession("Dear ${1:someone},", std::nullopt, c.clipboard);
        EXPECT_EQ(clipboardCandidate(s), c.offered) << c.name;
    }
}

TEST(FillSessionBuild, ConcealedClipboardNeverReachesValuesTextOrMemory) {
    PinnedMoment pinned;
    auto s = makeSession("Code: ${1:code}", std::nullopt, {"s3cr3t", true});
    // Six steps are more than this blank has candidates, so cycling goes through the whole list
    // and wraps around.
    for (int step = 0; step < 6; ++step) {
        s.cycle(true);
        EXPECT_NE(s.field().value, "s3cr3t");
    }
    // The option flag is set because a text blank takes a digit as a pick only with it. Numbers
    // past the end of the list are included on purpose and must change nothing.
    for (std::size_t k = 0; k < 6; ++k) s.pick(static_cast<int64_t>(k + 1), true);
    EXPECT_EQ(s.result(sampleMoment()).text.find("s3cr3t"), std::string::npos);
    for (const auto& [key, value] : s.remembered()) EXPECT_NE(value, "s3cr3t");
}

TEST(FillSessionBuild, FieldNamesKindsAndValues) {
    std::string fifty = "Please find the attached report for your review xy";  // 50 characters
    std::string twentyEight = "Add the signature block here";                   // 28 characters
    // The expected names below depend on these exact lengths, so a change to the sample words
    // fails here first.
    ASSERT_EQ(fifty.size(), 50u);
    ASSERT_EQ(twentyEight.size(), 28u);
    // Blanks 1 and 2 are left without a description, so their kinds have to come from the snippet
    // itself: plain text for the first, and choice for the second because it has options.
    auto origin = originOf({{3, described(SessionBlankKind::optional)},
                            {4, described(SessionBlankKind::optional)},
                            {5, described(SessionBlankKind::many)}});
    auto s = makeSession("$1 ${2|a,b|} ${3:" + fifty + "} ${4:" + twentyEight + "} ${5:fallback}", origin);
    const auto& f = s.fields();
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].name, "blank 1");
    EXPECT_EQ(f[0].kind, SessionBlankKind::text);
    EXPECT_EQ(f[1].kind, SessionBlankKind::choice);  // options, no description
    // The 50-character default is cut to its first 26 characters plus an ellipsis, while the
    // 28-character one below is kept whole.
    EXPECT_EQ(f[2].name, fifty.substr(0, 26) + "…");
    EXPECT_EQ(f[3].name, twentyEight);
    EXPECT_EQ(f[4].kind, SessionBlankKind::many);
    EXPECT_EQ(f[4].value, "");  // many starts empty whatever its fallback
    EXPECT_EQ(s.status().kind, SessionStatus::Kind::reading);
    EXPECT_EQ(makeSession("$1", std::nullopt, {}, {}, {}, false).status().kind, SessionStatus::Kind::plain);
}

TEST(FillOrigin, RememberingIsDecidedByBlankThenTemplateThenPack) {
    PinnedMoment pinned;
    Template t = test::makeTemplate("greet", "$1 $2 $3", "f3a1c2d4-0000-4000-8000-000000000001");
    Template::Blank keeps;
    keeps.remember = true;
    // The template keys its blanks by text, "2", while the origin built from it uses the number 2.
    t.blanks = std::map<std::string, Template::Blank>{{"2", keeps}};
    // Blank 2 asks to be remembered, so it is missing from every forget set, even where the
    // template says no. For blanks 1 and 3 the template's own setting decides, and the pack flag
    // counts only when that setting is unset: false with a pack flag of true still forgets both.
    struct Case {
        std::optional<bool> templateRemembers;
        bool pack;
        std::set<int64_t> forget;
    } cases[] = {
        {false, true, {1, 3}},
        {false, false, {1, 3}},
        {std::nullopt, false, {1, 3}},
        {std::nullopt, true, {}},
        {true, false, {}},
    };
    for (const auto& c : cases) {
        t.remember = c.templateRemembers;
        FillOrigin o(t, c.pack);
        EXPECT_EQ(o.forget, c.forget) << c.pack;
        EXPECT_EQ(o.key(2), t.id + "#2");
        EXPECT_EQ(o.blanks.size(), 1u);
    }
}

TEST(FillOrigin, UnreadAndForgottenBlanks) {
    FillOrigin o("t", {7}, {}, std::nullopt);
    o.profile = {{2, "name"}};
    o.fields = {{3, {Snippet::Field("company.name"), Snippet::Asked::Reason::missing}},
                {4, {Snippet::Field("date"), Snippet::Asked::Reason::check}}};
    // Blank 4 is unread because its field is asked for as a check, and blank 2 because it comes
    // from the profile. Blank 3, whose field is missing, still has to be read. All three are
    // forgotten, together with 7 from the explicit set.
    EXPECT_EQ(o.unread(), (std::set<int64_t>{2, 4}));
    EXPECT_EQ(o.forgotten(), (std::set<int64_t>{2, 3, 4, 7}));
}

TEST(FillSessionViews, PicksListOptionsFirstThenTheRestSorted) {
    FillSession::Field f;
    f.kind = SessionBlankKind::many;
    f.options = std::vector<std::string>{"Email", "Phone", "Post"};
    // The value has Post twice, an empty piece, and two entries that are not options. The repeat
    // and the empty piece disappear, Email and Post follow the option order, and alpha and zeta
    // come after them in sorted order.
    f.value = "Post" + sep + "Email" + sep + "zeta" + sep + sep + "alpha" + sep + "Post";
    EXPECT_EQ(FillSession::picks(f), (std::vector<std::string>{"Email", "Post", "alpha", "zeta"}));
}

TEST(FillSessionViews, CandidatesInOrderWithoutRepeats) {
    auto dates = makeSession("Due ${1:today}", originOf({{1, described(SessionBlankKind::date)}}));
    // The guess, the default and the first date suggestion are all "today". The list keeps one
    // entry, with the source of the guess, so three candidates remain.
    dates.apply({{1, "today"}}, {{1, SessionSource::field}}, {});
    auto list = dates.candidates(0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (FillSession::Candidate{"today", SessionSource::field}));
    EXPECT_EQ(valuesOf(list), (std::vector<std::string>{"today", "tomorrow", "+5 business days"}));

    // Sam comes from the clipboard, the recents and the known values at once, and appears once, as
    // a contact. The recents key "name" belongs to a blank called "Name", while "other" matches no
    // blank and is not listed.
    auto text = makeSession("Hi ${1:Name}", std::nullopt, {"Sam", false}, {{"name", "Sam"}, {"other", "x"}}, {{1, "Sam"}});
    EXPECT_EQ(text.candidates(0), (std::vector<FillSession::Candidate>{{"Sam", SessionSource::contact}, {"Name", SessionSource::standard}}));

    auto remembered = makeSession("Hi ${1:Name}", std::nullopt, {"Kim", false}, {{"name", "Alex"}});
    EXPECT_EQ(valuesOf(remembered.candidates(0)), (std::vector<std::string>{"Alex", "Kim", "Name"}));

    auto origin = originOf({});
    // A blank in the forget set is not offered its old value either, although the recents still
    // hold one under its key.
    origin.forget = {1};
    auto forgotten = makeSession("Hi ${1:Name}", origin, {}, {{"t-1#1", "Alex"}});
    EXPECT_EQ(valuesOf(forgotten.candidates(0)), (std::vector<std::string>{"Name"}));
    // With a template id, the recent value is looked up by "t-1#1", so the one stored under the
    // plain name is left out.
    auto kept = makeSession("Hi ${1:Name}", originOf({}), {}, {{"t-1#1", "Alex"}, {"name", "Other"}});
    EXPECT_EQ(valuesOf(kept.candidates(0)), (std::vector<std::string>{"Alex", "Name"}));

    // An optional section is switched on or off, not filled, so neither the clipboard nor its own
    // words become candidates.
    auto optional = makeSession("${1:Some words}", originOf({{1, described(SessionBlankKind::optional)}}), {"clip", false});
    EXPECT_TRUE(optional.candidates(0).empty());
}

TEST(FillSessionViews, RowsFollowTheLongestOptionList) {
    // These cases fit the longest option list plus one, held between 4 and 6: three options give
    // 4, four give 5, five give 6, and eight still give 6. Blanks without options also give 4.
    struct Case {
        const char* text;
        int64_t rows;
    } cases[] = {
        {"$1 $2", 4},
        {"${1|a,b,c|}", 4},
        {"${1|a,b,c,d|}", 5},
        {"${1|a,b,c,d,e|} $2", 6},
        {"${1|a,b,c,d,e,f,g,h|}", 6},
    };
    for (const auto& c : cases) EXPECT_EQ(makeSession(c.text).rows(), c.rows) << c.text;
}

TEST(FillSessionViews, ShownBlanksFollowChosenSections) {
    // Blank 1 only decides the section; blank 2 is inside its "yes" branch, 3 inside "no".
    auto s = makeSession("${1=yes: Call ${2}|no: Write ${3}} end");
    ASSERT_EQ(s.fields().size(), 3u);
    EXPECT_FALSE(s.fields()[0].placed);
    s.focus(0);
    s.cycle(true);  // first option
    // Works on a copy, so each call starts from the same session. The loop stops only when the
    // wanted value comes up, so the choice has to be one of the decider's candidates or the test
    // never ends.
    auto shownFor = [&](const std::string& choice) {
        auto copy = s;
        copy.focus(0);
        while (copy.field().value != choice) copy.cycle(true);
        std::vector<int64_t> ids;
        for (auto i : copy.shown()) ids.push_back(copy.fields()[i].id);
        return ids;
    };
    // The decider itself is shown although it has no place of its own in the text, followed by the
    // blanks of the chosen branch only.
    EXPECT_EQ(shownFor("yes"), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(shownFor("no"), (std::vector<int64_t>{1, 3}));

    // Written as a blank too: the number is met where it is written.
    auto written = makeSession("${1=yes: Call ${2}|no: Write} and $1");
    EXPECT_TRUE(written.fields()[0].placed);
}

TEST(FillSessionViews, PlaceCountsShownFields) {
    auto s = makeSession("$1 $2 $3");
    // A place counts from one, while focus takes an index from zero: focus(2) is place 3 of 3.
    EXPECT_EQ(s.place(), (FillSession::Place{1, 3}));
    s.focus(2);
    EXPECT_EQ(s.place(), (FillSession::Place{3, 3}));
}

TEST(FillSessionEditing, TypingReplacesThenAppends) {
    auto s = makeSession("Hi ${1:name},");
    // The first typing after a blank gets the focus replaces its default, and further typing is
    // appended. Focusing the blank again starts this over, which is why "A" replaces "Joe" below.
    s.type("Jo");
    EXPECT_EQ(s.field().value, "Jo");
    s.type("e");
    EXPECT_EQ(s.field().value, "Joe");
    s.focus(0);
    s.type("A");
    EXPECT_EQ(s.field().value, "A");
    // Empty input neither clears the value nor counts as a replacement.
    s.type("");
    EXPECT_EQ(s.field().value, "A");
}

TEST(FillSessionEditing, BackspaceClearsAGuessThenKeepsTheBlankTyped) {
    auto s = makeSession("Hi ${1:name} $2");
    s.apply({{1, "Morgan"}}, {}, {});
    ASSERT_TRUE(s.fields()[0].guessed);
    // Applying the guesses moves the focus to the first blank left without one, here blank 2, so
    // the test has to go back to blank 1.
    s.focus(0);
    s.backspace();
    EXPECT_EQ(s.field().value, "");
    // A backspace on an empty value changes no text, and the blank stays marked as typed, so the
    // emptiness counts as the user's own.
    s.backspace();
    EXPECT_EQ(s.field().value, "");
    EXPECT_TRUE(s.field().typed);
    EXPECT_FALSE(s.field().guessed);
    s.type("Ad\xC3\xA9");  // é is one character
    // Both bytes of the letter must go together; removing only one would leave a broken character
    // after "Ad".
    s.backspace();
    EXPECT_EQ(s.field().value, "Ad");
}

TEST(FillSessionEditing, KeysDoNothingOnSectionDecidersAndOptionalSections) {
    auto decider = makeSession("${1=yes: Call|no: Write}");
    std::string before = decider.field().value;
    // A decider's value chooses a branch, so free text would match none of them. Both keys leave
    // the value and the typed mark as they were.
    decider.type("x");
    decider.backspace();
    EXPECT_EQ(decider.field().value, before);
    EXPECT_FALSE(decider.field().typed);

    auto optional = makeSession("${1:Some words}", originOf({{1, described(SessionBlankKind::optional)}}));
    optional.type("x");
    EXPECT_EQ(optional.field().value, "Some words");
    // Toggling without a pick flips the section's switch. It was never set, which counts as on, so
    // one toggle turns it off.
    optional.toggle(std::nullopt);
    EXPECT_FALSE(optional.field().on);
}

TEST(FillSessionEditing, TogglingAManyBlank) {
    auto s = makeSession("${1|Email,Phone,Post|}", originOf({{1, described(SessionBlankKind::many)}}));
    // Toggling adds a pick at the end of the value or removes it if it is already there, so Phone
    // toggled twice leaves Email alone.
    s.toggle("Email");
    s.toggle("Phone");
    s.toggle("Phone");
    EXPECT_EQ(FillSession::picks(s.field()), (std::vector<std::string>{"Email"}));
    s.toggle("Phone");
    EXPECT_EQ(s.field().value, "Email" + sep + "Phone");
    // Switching Email off and on again moves it behind Phone in the stored value. The picks view
    // still lists Email first, because it follows the order of the options.
    s.toggle("Email");
    s.toggle("Email");
    EXPECT_EQ(s.field().value, "Phone" + sep + "Email");
    EXPECT_EQ(FillSession::picks(s.field()), (std::vector<std::string>{"Email", "Phone"}));
    // Without a named pick there is nothing to switch on a blank of this kind, so the value stays
    // the same.
    s.toggle(std::nullopt);
    EXPECT_EQ(s.field().value, "Phone" + sep + "Email");
}

TEST(FillSessionEditing, ChooseSetsTheCandidateAndMovesOn) {
    auto s = makeSession("Hi ${1:name} $2", std::nullopt, {"Clip", false});
    // The last argument lists blanks whose guess is only offered. The candidates are then Morgan,
    // Clip and name, so index 1 is the clipboard and index 0 the guess.
    s.apply({{1, "Morgan"}}, {}, {1});
    s.focus(0);
    EXPECT_TRUE(s.choose(1));  // the clipboard
    EXPECT_EQ(s.fields()[0].value, "Clip");
    EXPECT_FALSE(s.fields()[0].guessed);
    EXPECT_EQ(s.active(), 1u);
    s.focus(0);
    EXPECT_TRUE(s.choose(0));
    // Choosing the guess itself from the list marks the blank as guessed again, while choosing the
    // clipboard had cleared that mark.
    EXPECT_TRUE(s.fields()[0].guessed);
    EXPECT_FALSE(s.choose(9));
    s.focus(1);
    EXPECT_TRUE(s.choose(0));  // the last shown blank stays
    EXPECT_EQ(s.active(), 1u);
}

TEST(FillSessionEditing, DigitPicks) {
    // The blank starts on its first option, A. An offered guess goes to the front of the list, so
    // with Z the list is Z, A, B, C and digit 3 gives B. Once the user has typed, a digit is no
    // longer taken as a pick, so it can be part of the text. A refused pick returns false and
    // leaves the value alone.
    struct Case {
        const char* name;
        std::optional<std::string> guess;
        bool typed;
        int64_t number;
        bool option;
        bool used;
        std::string value;
    } cases[] = {
        {"third option", std::nullopt, false, 3, false, true, "C"},
        {"guess comes first", "Z", false, 3, false, true, "B"},
        {"past the list", std::nullopt, false, 4, false, false, "A"},
        {"after typing", std::nullopt, true, 2, false, false, "x"},
        {"option held on a choice blank", std::nullopt, false, 2, true, false, "A"},
    };
    for (const auto& c : cases) {
        auto s = makeSession("${1|A,B,C|} $2");
        if (c.guess) s.apply({{1, *c.guess}}, {}, {1});
        s.focus(0);
        if (c.typed) s.type("x");
        EXPECT_EQ(s.pick(c.number, c.option), c.used) << c.name;
        EXPECT_EQ(s.fields()[0].value, c.value) << c.name;
    }

    auto text = makeSession("Hi ${1:name} $2", std::nullopt, {"Clip", false});
    // Text blanks work the other way round from choice blanks: a digit alone is left for typing,
    // and it picks only with option held.
    EXPECT_FALSE(text.pick(2, false));
    EXPECT_TRUE(text.pick(2, true));
    EXPECT_EQ(text.fields()[0].value, "name");  // clipboard first, then the default

    auto many = makeSession("${1|Email,Phone,Post|}", originOf({{1, described(SessionBlankKind::many)}}));
    many.apply({{1, "phone"}}, {}, {1});
    // The guess was only offered, so nothing is switched on yet and the pick leaves Post alone in
    // the list.
    EXPECT_TRUE(many.pick(3, false));
    EXPECT_EQ(FillSession::picks(many.field()), (std::vector<std::string>{"Post"}));
}

TEST(FillSessionEditing, CycleWrapsAround) {
    auto s = makeSession("${1|A,B,C|}");
    s.focus(0);
    s.cycle(true);
    EXPECT_EQ(s.field().value, "B");
    s.cycle(true);
    s.cycle(true);
    EXPECT_EQ(s.field().value, "A");
    // Typed words that match no candidate give cycling no position to start from. Going backwards
    // then lands on the last option, C.
    s.type("none of them");
    s.cycle(false);
    EXPECT_EQ(s.field().value, "C");
}

TEST(FillSessionEditing, TabMovesCommitsOrStays) {
    auto s = makeSession("$1 $2");
    // Going back from the first blank stays put. Going forward from the last one asks for a commit
    // and leaves the active blank unchanged.
    EXPECT_EQ(s.tab(false), FillSession::Step::stayed);
    EXPECT_EQ(s.active(), 0u);
    EXPECT_EQ(s.tab(true), FillSession::Step::moved);
    EXPECT_EQ(s.active(), 1u);
    EXPECT_EQ(s.tab(true), FillSession::Step::commit);
    EXPECT_EQ(s.active(), 1u);
    // An index past the last field is ignored.
    s.focus(7);
    EXPECT_EQ(s.active(), 1u);
}

TEST(FillSessionGuesses, ManyBlankReadsAListOfOptions) {
    // The guess is split into parts that are matched to the options without regard to case, and
    // the result follows the option order. Only the lower-case "and" splits: "Email And Post"
    // stays one piece, matches no option, and so leaves no guess, just like "fax".
    struct Case {
        const char* guess;
        std::optional<std::string> value;
    } cases[] = {
        {"post, email", "Email" + sep + "Post"},
        {"email and post", "Email" + sep + "Post"},
        {"fax", std::nullopt},
        {"Email And Post", std::nullopt},
    };
    for (const auto& c : cases) {
        auto s = makeSession("${1|Email,Phone,Post|}", originOf({{1, described(SessionBlankKind::many)}}));
        s.apply({{1, c.guess}}, {}, {});
        if (c.value) {
            EXPECT_EQ(s.field().value, *c.value) << c.guess;
            EXPECT_TRUE(s.field().guessed) << c.guess;
        } else {
            EXPECT_EQ(s.field().value, "") << c.guess;
            EXPECT_FALSE(s.field().guess) << c.guess;
        }
    }
}

TEST(FillSessionGuesses, StatusAndFocusAfterAnAnswer) {
    auto s = makeSession("${1:first} ${2:second} ${3:third}");
    s.apply({{1, "A"}, {3, "C"}}, {}, {});
    // The status carries the number of blanks filled and the name of the first one left open. As
    // nothing was typed before the answer, the focus moves to that open blank.
    EXPECT_EQ(s.status(), (SessionStatus{SessionStatus::Kind::partial, 2, "second"}));
    EXPECT_EQ(s.active(), 1u);

    auto typedFirst = makeSession("${1:first} ${2:second} ${3:third}");
    // Typing before the answer arrives holds both the focus and the typed value in place. The
    // guess is still stored beside the value, ready to be offered.
    typedFirst.type("x");
    typedFirst.apply({{1, "A"}, {3, "C"}}, {}, {});
    EXPECT_EQ(typedFirst.active(), 0u);
    EXPECT_EQ(typedFirst.fields()[0].value, "x");
    EXPECT_EQ(typedFirst.fields()[0].guess, "A");

    auto all = makeSession("${1:first} ${2:second} ${3:third}");
    all.apply({{1, "A"}, {2, "B"}, {3, "C"}}, {}, {});
    EXPECT_EQ(all.status().kind, SessionStatus::Kind::ready);

    auto none = makeSession("${1:first} ${2:second}");
    // An empty guess counts as no guess, so an answer made only of these gives the status nothing.
    none.apply({{1, ""}}, {}, {});
    EXPECT_EQ(none.status().kind, SessionStatus::Kind::nothing);

    auto origin = originOf({});
    // A blank filled from the profile is not expected from the model, so an answer without it is
    // still complete.
    origin.profile = {{2, "name"}};
    auto profile = makeSession("${1:first} ${2:me}", origin);
    profile.apply({{1, "A"}}, {}, {});
    EXPECT_EQ(profile.status().kind, SessionStatus::Kind::ready);
}

TEST(FillSessionGuesses, SuggestedGuessIsOfferedButNotTaken) {
    auto s = makeSession("Hi ${1:name}");
    s.apply({{1, "Morgan"}}, {{1, SessionSource::screen}}, {1});
    // With blank 1 in the last argument the value stays at the default, and the guess waits at the
    // front of the candidates with its source.
    EXPECT_EQ(s.field().value, "name");
    EXPECT_EQ(s.candidates(0).front(), (FillSession::Candidate{"Morgan", SessionSource::screen}));
    EXPECT_EQ(FillSession::label(SessionSource::screen), "from the screen");
}

TEST(FillSessionResult, WrittenValues) {
    SnippetMoment moment = sampleMoment();  // Saturday 17 October 2026
    // All dates start from the sample day, so "tomorrow" is 18 October. Named formats are
    // recognised in any case, other formats are used as date patterns, and no format gives the
    // weekday with day and month. Words that are not a date are written as typed.
    struct Case {
        const char* name;
        std::string text;
        std::map<int64_t, Template::Blank> blanks;
        std::string value;
        std::string written;
    } cases[] = {
        {"iso date", "$1", {{1, [] { auto b = described(SessionBlankKind::date); b.format = "iso"; return b; }()}},
         "tomorrow", "2026-10-18"},
        {"short in any case", "$1", {{1, [] { auto b = described(SessionBlankKind::date); b.format = "SHORT"; return b; }()}},
         "tomorrow", "18/10/2026"},
        {"pattern as written", "$1", {{1, [] { auto b = described(SessionBlankKind::date); b.format = "d MMM"; return b; }()}},
         "tomorrow", "18 Oct"},
        {"no format", "$1", {{1, described(SessionBlankKind::date)}}, "tomorrow", "Sunday 18 October"},
        {"not a date", "$1", {{1, described(SessionBlankKind::date)}}, "soon", "soon"},
        {"plain text", "$1", {}, "as typed", "as typed"},
    };
    for (const auto& c : cases) {
        auto s = makeSession(c.text, originOf(c.blanks));
        s.type(c.value);
        // Commas are taken out before comparing, so the expected texts must be written without
        // them.
        EXPECT_EQ(test::withoutCommas(s.typed(s.field(), moment)), c.written) << c.name;
    }
}

TEST(FillSessionResult, NamedFieldsAreWrittenWithTheirOptions) {
    auto origin = originOf({});
    origin.fields = {{1, {Snippet::Field("company.name", {"upper"}), Snippet::Asked::Reason::missing}}};
    auto s = makeSession("${1:Company}", origin);
    // The field's options do not touch the default: "Company" keeps its case until something is
    // typed. After that "acme" is written as "ACME".
    EXPECT_EQ(s.typed(s.field(), sampleMoment()), "Company");
    s.type("acme");
    EXPECT_EQ(s.result(sampleMoment()).text, "ACME");
}

TEST(FillSessionResult, ManyBlankWritesAList) {
    auto s = makeSession("By ${1|Email,Phone,Post|}.", originOf({{1, described(SessionBlankKind::many)}}));
    // With nothing picked the blank writes no text at all, and the words around it stay.
    EXPECT_EQ(s.result(sampleMoment()).text, "By .");
    s.toggle("Post");
    s.toggle("Email");
    EXPECT_EQ(s.result(sampleMoment()).text, "By Email and Post.");
    s.toggle("Phone");
    SnippetMoment us = sampleMoment();
    // The locale decides how the list is joined, so a US English moment puts a comma before the
    // last "and" in a list of three.
    us.locale = "en_US";
    EXPECT_EQ(s.result(us).text, "By Email, Phone, and Post.");
}

TEST(FillSessionResult, CaretAndOptionalSections) {
    auto origin = originOf({{2, described(SessionBlankKind::optional)}});
    auto s = makeSession("H\xC3\xA9llo $1,$0${2: PS from ${3}}", origin);
    s.type("Ann");
    auto on = s.result(sampleMoment());
    EXPECT_EQ(on.text, "Héllo Ann, PS from ");
    // The caret counts characters: five for the greeting, a space, three for Ann and the comma
    // make 10, although the accented letter makes this 11 bytes.
    EXPECT_EQ(on.caret, 10);
    s.focus(1);
    s.toggle(std::nullopt);
    auto off = s.result(sampleMoment());
    // Switching the section off removes its leading space too. The caret stands before the
    // section, so it does not move.
    EXPECT_EQ(off.text, "Héllo Ann,");
    EXPECT_EQ(off.caret, 10);
}

TEST(FillSessionResult, TallyCountsWhoSuppliedTheCharacters) {
    auto s = makeSession("Dear ${1:name},");
    s.apply({{1, "Morgan Smith"}}, {}, {});
    // The numbers are the whole text, the part from guesses and the part typed. "Dear Morgan
    // Smith," has 5 + 12 + 1 = 18 characters, 12 of them guessed.
    EXPECT_EQ(s.tally(sampleMoment()), (FillSession::Tally{18, 12, 0}));
    s.focus(0);
    s.type("Jo");
    // Typing over the guess moves the credit: "Dear Jo," has 8 characters, none guessed and 2
    // typed.
    EXPECT_EQ(s.tally(sampleMoment()), (FillSession::Tally{8, 0, 2}));
    s.focus(0);
    s.cycle(false);  // the default, a candidate other than the guess: nobody's
    ASSERT_EQ(s.field().value, "name");
    EXPECT_EQ(s.tally(sampleMoment()), (FillSession::Tally{10, 0, 0}));
}

TEST(FillSessionResult, RememberedValues) {
    auto origin = originOf({});
    origin.forget = {3};
    origin.profile = {{4, "email"}};
    auto s = makeSession("${1:Company} ${2:Role} ${3:Secret} ${4:Mail}", origin);
    for (std::size_t i = 0; i < 4; ++i) {
        s.focus(i);
        // Blank 2 gets the focus but no typing, so its default is not remembered. Blank 3 is in
        // the forget set and blank 4 comes from the profile, so only the first value is kept.
        if (i != 1) s.type("v" + std::to_string(i + 1));
    }
    EXPECT_EQ(s.remembered(), (std::map<std::string, std::string>{{"t-1#1", "v1"}}));

    auto plain = makeSession("${1:Company}");
    plain.type("Fernhill");
    EXPECT_EQ(plain.remembered(), (std::map<std::string, std::string>{{"company", "Fernhill"}}));
}
