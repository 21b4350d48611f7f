// Typing sessions: paragraphs, continuing a session, taking over a measured style, and the one
// measurement with failed, empty and good captures.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "Overlay/TypingSession.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "support/QtTestApp.h"
#include "ScriptedMatcher.h"

namespace moxel {
namespace {

using testing::ScriptedMatcher;

// Drives TypingSession through its life: prepare takes the capture and starts the measurement,
// resolveStyle hands over the answer through a callback, and later sessions either continue or
// take over the style. Work meant for the main thread waits in a ManualMainQueue until a test runs
// it, so the state between prepare and the answer can be checked. The scripted matcher supplies
// scores and baselines, which lets captures be blank frames. Snapshots come from one helper whose
// defaults agree, so a test changes just the property it is about.
FieldSnapshot snapshotAt(std::string prefix, int64_t location, std::optional<HostTypeface> typeface = HostTypeface{{}, "DejaVu Sans", 13}) {
    FieldSnapshot s;
    s.element = std::make_shared<AccessElement>("app:/field/1");
    s.pid = 7;
    s.bundleID = "org.example.Editor";
    s.context.prefix = std::move(prefix);
    s.selection = {location, 0};
    s.caret = {200, 100, 1, 20};
    s.typeface = std::move(typeface);
    s.line = TypedLine{"some typed words", {120, 100, 80, 20}, false, false};
    return s;
}

TEST(TypingSessionParagraphs, StartAfterTheLastLineBreak) {
    struct Case {
        std::string prefix;
        int64_t location, start;
    };
    // The start is the caret's location less the characters after the last break. The prefix may
    // be only the end of the text: in the first row 10 characters follow the break, so 120 - 10 =
    // 110, although the prefix itself is far shorter than 120.
    const std::vector<Case> cases = {
        {"first line\nsecond par", 120, 110},
        {"no line breaks", 14, 0},
        {"ends with a break\n", 18, 18},
        {"crlf\r\nab", 8, 6},
        {"para\u2029sep", 8, 5},
        {"tab\u2028x", 5, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypingSession::paragraphStart(snapshotAt(c.prefix, c.location)), c.start) << c.prefix;
}

TEST(TypingSessionContinuation, SameFieldParagraphAndTypeface) {
    testing::qtApp();
    auto queue = std::make_shared<ManualMainQueue>();
    TypingSession session(snapshotAt("Hello", 5), queue);
    // Typing on moves the caret from 5 to 11, but the paragraph still starts at 0, so the session
    // goes on.
    EXPECT_TRUE(session.continues(snapshotAt("Hello there", 11)));
    auto other = snapshotAt("Hello", 5);
    other.element = std::make_shared<AccessElement>("app:/field/1");  // another handle of the same element
    EXPECT_TRUE(session.continues(other));
    other.element = std::make_shared<AccessElement>("app:/field/2");
    EXPECT_FALSE(session.continues(other));
    auto otherPid = snapshotAt("Hello", 5);
    otherPid.pid = 8;
    EXPECT_FALSE(session.continues(otherPid));
    // The break moves the paragraph's start from 0 to 10 - 4 = 6, which ends the session although
    // field and typeface are the same.
    EXPECT_FALSE(session.continues(snapshotAt("Hello\nNext", 10)));
    EXPECT_FALSE(session.continues(snapshotAt("Hello", 5, HostTypeface{{}, "DejaVu Sans", 14})));
    EXPECT_FALSE(session.continues(snapshotAt("Hello", 5, std::nullopt)));
    // Two absent typefaces count as equal; only a change between absent and present, or between
    // two different ones, ends a session.
    TypingSession bare(snapshotAt("Hello", 5, std::nullopt), queue);
    EXPECT_TRUE(bare.continues(snapshotAt("Hello", 5, std::nullopt)));
}

// Members are initialised in order before the constructor's body runs, so saved holds the earlier
// preferences by the time they are replaced. The destructor puts them back, and after that the
// matcher scope clears the shared matcher.
struct Settled {
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    testing::MatcherScope matcher;
    std::shared_ptr<Preferences> saved = Platform::preferences();
    Settled() {
        testing::qtApp();
        Platform::setPreferences(std::make_shared<MemoryPreferences>());
        // The answer is filed under the face's name, so it serves queries that ask for DejaVu Sans
        // alone. Its baseline of 116 less the caret's top of 100 gives the offset of 16 expected
        // later.
        matcher.matcher->answers = {{"DejaVu Sans", ScriptedMatcher::scored("DejaVu Sans", 0.97, 116)}};
    }
    ~Settled() { Platform::setPreferences(saved); }

    // The returned callback keeps the pointer, so the vector must outlive each prepare call that
    // uses it.
    static TypingSession::Capture frameCapture(std::vector<Rect>* asked = nullptr) {
        return [asked](const Rect& r) {
            if (asked) asked->push_back(r);
            return ScreenSampler::Capture::of(std::make_shared<ScreenFrame>());
        };
    }
    static HostHints noHints(const FieldSnapshot&, std::stop_token) { return HostHints::none(); }

    // Runs the main queue until the style is resolved.
    std::optional<SuggestionStyle> resolve(TypingSession& session, const FieldSnapshot& s, bool measurable = true) {
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // a style. With a single optional, an answer of no style would look like no answer and the
        // loop would not end.
        std::optional<std::optional<SuggestionStyle>> answer;
        session.resolveStyle(s, measurable, [&](std::optional<SuggestionStyle> style) { answer = style; });
        while (!answer) queue->runNext();
        return *answer;
    }
};

TEST(TypingSessionMeasuring, OneCaptureOfTheStripThenTheSettledStyle) {
    Settled t;
    auto s = snapshotAt("Hello", 5);
    TypingSession session(s, t.queue);
    std::vector<Rect> asked;
    session.prepare(s, Settled::noHints, Settled::frameCapture(&asked));
    ASSERT_EQ(asked.size(), 1u);
    // The tail spans 120 to 200, so the strip runs from 116 to 206. Its height is 1.8 * 20 = 36,
    // centred on the caret's middle at 110, hence the top at 92.
    EXPECT_EQ(asked[0], (Rect{116, 92, 90, 36}));  // 4 left of the tail to 6 right of the caret; 1.8 caret heights
    session.prepare(s, Settled::noHints, Settled::frameCapture(&asked));  // measuring: nothing new
    EXPECT_EQ(asked.size(), 1u);
    auto style = t.resolve(session, s);
    ASSERT_TRUE(style);
    EXPECT_TRUE(style->measured);
    EXPECT_DOUBLE_EQ(style->baselineOffset, 16);
    EXPECT_FALSE(session.unseen());
    // Settled: answered at once, and prepare captures nothing more.
    bool immediate = false;
    // The queue is not run here, so the flag can only be set if the callback is called before
    // resolveStyle returns.
    session.resolveStyle(s, true, [&](std::optional<SuggestionStyle> again) { immediate = again.has_value(); });
    EXPECT_TRUE(immediate);
    session.prepare(s, Settled::noHints, Settled::frameCapture(&asked));
    EXPECT_EQ(asked.size(), 1u);
}

TEST(TypingSessionMeasuring, FailedAndEmptyCaptures) {
    Settled t;
    struct Case {
        ScreenSampler::Capture capture;
        bool unseen;
    };
    // Neither capture yields a style, but they are told apart: a failed one leaves the session
    // unseen, an empty one does not. Both end the measurement.
    for (const auto& c : std::vector<Case>{{ScreenSampler::Capture::failure(), true}, {ScreenSampler::Capture::none(), false}}) {
        auto s = snapshotAt("Hello", 5, std::nullopt);
        s.awaitingText = true;
        TypingSession session(s, t.queue);
        session.prepare(s, Settled::noHints, [&](const Rect&) { return c.capture; });
        auto style = t.resolve(session, s);
        EXPECT_FALSE(style);  // no typeface: no confirmed estimate
        EXPECT_EQ(session.unseen(), c.unseen);
        EXPECT_FALSE(session.measuring());
    }
}

TEST(TypingSessionMeasuring, WithoutATypedLineTheConfirmedEstimate) {
    Settled t;
    auto s = snapshotAt("Hello", 5, HostTypeface{{}, "DejaVu Sans", 13});
    s.line.reset();
    QFontMetricsF m(*s.typeface->namedFont());
    // An estimate is confirmed only if the caret is as tall as the font's line, so the height is
    // taken from the font itself instead of the helper's 20.
    s.caret.height = m.lineSpacing();
    TypingSession session(s, t.queue);
    int captures = 0;
    session.prepare(s, Settled::noHints, [&](const Rect&) {
        ++captures;
        return ScreenSampler::Capture::none();
    });
    // With no typed line there is no ink to compare, so prepare does not ask for a capture.
    EXPECT_EQ(captures, 0);
    auto style = t.resolve(session, s);
    ASSERT_TRUE(style);
    EXPECT_FALSE(style->measured);
    // Estimated geometry awaiting text: no style, and the next prepare measures.
    auto estimated = s;
    estimated.estimatedGeometry = true;
    TypingSession other(estimated, t.queue);
    EXPECT_FALSE(t.resolve(other, estimated));
}

TEST(TypingSessionMeasuring, TakingOverAMeasuredStyle) {
    Settled t;
    auto first = snapshotAt("Hello", 5);
    TypingSession earlier(first, t.queue);
    earlier.prepare(first, Settled::noHints, Settled::frameCapture());
    // The earlier session must hold a measured style first; otherwise the refusals below would
    // prove nothing.
    ASSERT_TRUE(t.resolve(earlier, first));
    struct Case {
        const char* what;
        double caretHeight;
        bool canvas, estimated;
        std::optional<HostTypeface> typeface;
        bool takes;
    };
    const std::vector<Case> cases = {
        {"caret 0.5 taller", 20.5, false, false, HostTypeface{{}, "DejaVu Sans", 13}, true},
        {"caret 0.6 taller", 20.6, false, false, HostTypeface{{}, "DejaVu Sans", 13}, false},
        {"canvas", 20, true, false, HostTypeface{{}, "DejaVu Sans", 13}, false},
        {"estimated geometry", 20, false, true, HostTypeface{{}, "DejaVu Sans", 13}, false},
        {"no typeface", 20, false, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The new text is a second paragraph, where a fresh session begins; the style can pass to
        // it without another measurement.
        auto next = snapshotAt("Hello\nWorld", 11, c.typeface);
        next.caret.height = c.caretHeight;
        next.canvas = c.canvas;
        next.estimatedGeometry = c.estimated;
        TypingSession session(next, t.queue);
        // A successful call also stores the style in the new session, and a refused one leaves it
        // without any, which the next check confirms.
        EXPECT_EQ(session.wearsStyle(earlier, next), c.takes) << c.what;
        EXPECT_EQ(session.style().has_value(), c.takes) << c.what;
    }
    // A face that is not installed is never taken over.
    auto missing = snapshotAt("Hello", 5, HostTypeface{{}, "Zzyzx", 13});
    TypingSession a(missing, t.queue);
    // A face that is not installed cannot be asked for by name, so the query is a free choice and
    // is answered under the empty key.
    t.matcher.matcher->answers[""] = ScriptedMatcher::scored("DejaVu Sans", 0.99, 116);
    a.prepare(missing, Settled::noHints, Settled::frameCapture());
    ASSERT_TRUE(t.resolve(a, missing));
    TypingSession b(missing, t.queue);
    // Both sessions use the same snapshot and the first has a style, so the missing face is the
    // only ground for refusal.
    EXPECT_FALSE(b.wearsStyle(a, missing));
}

}  // namespace
}  // namespace moxel
