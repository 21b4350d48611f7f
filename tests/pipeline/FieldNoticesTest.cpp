// A host that has not applied the typed or posted keys yet is read again as soon as it tells
// that the field changed, and after the timed wait when it tells nothing.
#include <algorithm>
#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;

class FieldNotices : public PipelineFixture {
protected:
    const ElementRef editor = std::make_shared<AccessElement>(":1.5|/editor");
    const ElementRef status = std::make_shared<AccessElement>(":1.5|/status");
    int readsBefore = 0;
    double behindAt = 0;

    // Reads "Thanks for the" once, then types " " into a host that shows it only later: the
    // read after the key finds the field behind and waits.
    void typeIntoAHostBehind() {
        field.element = editor;
        field.prefix = "Thanks for th";
        type("e");
        tick(0);
        ASSERT_EQ(calls.size(), 1u);
        type(" ");
        field.prefix = "Thanks for the";
        tick(0);
        readsBefore = field.reads;
        behindAt = now();
        ASSERT_EQ(field.changeWaits.size(), 1u) << "the behind read waits for the host's notice";
    }
};

TEST_F(FieldNotices, ABehindFieldIsReadAgainWhenItsHostTellsItChanged) {
    struct Case {
        const char* name;
        ElementRef notice;  // none: the host tells nothing
        double rereadAfter;
    };
    for (const Case& c : {Case{"the field", editor, 0.0}, Case{"another element", status, 0.020},
                          Case{"no notice", nullptr, 0.020}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        typeIntoAHostBehind();
        field.prefix = "Thanks for the ";
        if (c.notice) field.tell(c.notice);
        EXPECT_EQ(field.reads - readsBefore, c.rereadAfter == 0 ? 1 : 0);
        tick(0.019);
        EXPECT_EQ(field.reads - readsBefore, c.rereadAfter == 0 ? 1 : 0) << "no other read before the timed one";
        tick(0.001);
        ASSERT_EQ(field.reads - readsBefore, 1) << "one re-read: the notice ends the timed wait";
        EXPECT_NEAR(field.readTimes.back() - behindAt, c.rereadAfter, 1e-9);
        EXPECT_EQ(calls.back().request.prefix, "Thanks for the ");
        EXPECT_TRUE(field.changeWaits.front()->dropped || !field.changeWaits.front()->changed)
            << "the wait is over either way";
    }
}

// A browser's textarea just emptied, read before it took the first key of a burst, answers
// empty (or shows the key before its caret passed it): the field the refused read reached is
// read again at its host's notice, not only after the timed wait.
TEST_F(FieldNotices, AFieldFoundEmptyOrShortOfItsEndIsReadAgainWhenItsHostTellsItChanged) {
    const char* empty = AccessibilityReader::emptyBeforeCaretReason;
    const char* lineEnd = AccessibilityReader::lineEndReason;
    struct Case {
        const char* name;
        const char* reason;
        ElementRef refused;  // the field the refused read reached (none: it reached none)
        ElementRef notice;
        double rereadAfter;
    };
    for (const Case& c : {Case{"empty, the field tells", empty, editor, editor, 0.0},
                          Case{"caret short of the end, the field tells", lineEnd, editor, editor, 0.0},
                          Case{"empty, another element tells", empty, editor, status, 0.020},
                          Case{"a refusal that reached no field", empty, nullptr, editor, 0.020}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        field.element = editor;
        FieldRead refusal = FieldRead::blocked(c.reason);
        std::get<FieldRead::Blocked>(refusal.value).element = c.refused;
        field.scripted.push_back(std::move(refusal));
        const std::string phrase = "Thanks for the";
        for (char ch : phrase) pipeline().handleInput(Input::typing(std::string(1, ch)), now());
        field.prefix = phrase;
        tick(0);
        ASSERT_EQ(field.reads, 1);
        const double refusedAt = now();
        field.tell(c.notice);
        EXPECT_EQ(field.reads, c.rereadAfter == 0 ? 2 : 1);
        tick(0.019);
        EXPECT_EQ(field.reads, c.rereadAfter == 0 ? 2 : 1) << "no other read before the timed one";
        tick(0.001);
        ASSERT_EQ(field.reads, 2) << "one re-read: the notice ends the timed wait";
        EXPECT_NEAR(field.readTimes.back() - refusedAt, c.rereadAfter, 1e-9);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls.back().request.prefix, phrase);
    }
}

// A host may tell of a change before its answers show it (a browser's cache of the page): the
// read the notice starts is one more, and the timed one comes when it would have.
TEST_F(FieldNotices, AnEarlyNoticeDoesNotPutTheTimedReadLater) {
    typeIntoAHostBehind();
    tick(0.005);
    field.tell(editor);
    EXPECT_EQ(field.reads - readsBefore, 1) << "read at the notice, still behind";
    field.prefix = "Thanks for the ";
    tick(0.014);
    EXPECT_EQ(field.reads - readsBefore, 1);
    tick(0.001);
    ASSERT_EQ(field.reads - readsBefore, 2);
    EXPECT_NEAR(field.readTimes.back() - behindAt, 0.020, 1e-9);
    EXPECT_EQ(calls.back().request.prefix, "Thanks for the ");
}

TEST_F(FieldNotices, NoticesWhileTheHostStaysBehindStartOnlyABoundedNumberOfReads) {
    typeIntoAHostBehind();
    for (int i = 0; i < 3 * SuggestionPipeline::toldRereads; ++i) field.tell(editor);
    EXPECT_EQ(field.reads - readsBefore, SuggestionPipeline::toldRereads);
    // The timed re-reads go on as before, then the road gives up waiting.
    for (double wait : {0.020, 0.028, 0.036, 0.044, 0.052, 0.060}) tick(wait);
    EXPECT_GE(field.reads - readsBefore, SuggestionPipeline::toldRereads + 4);
    EXPECT_LE(field.reads - readsBefore, SuggestionPipeline::toldRereads + 6);
    int settled = field.reads;
    tick(1);
    EXPECT_EQ(field.reads, settled);
}

// A terminal's screen (its rows under the shell's line empty) tells that its cursor moved before
// its text holds the key: the read then finds the caret past the line's text, at the start of
// the empty row under it. That read is not taken: the model is asked once the text holds the key.
// A host that stays so is read a bounded number of times, then taken as it is.
TEST_F(FieldNotices, ACaretMovedAheadOfTheTextIsReadAgainUntilTheTextHoldsTheKey) {
    for (bool textComes : {true, false}) {
        SCOPED_TRACE(textComes ? "the text follows" : "the text never follows");
        SetUp();
        field.element = editor;
        field.prefix = "$ Thanks for th";
        field.suffix = "\n\n\n";
        type("e");
        tick(0);
        ASSERT_EQ(calls.size(), 1u);
        type(" ");
        field.prefix = "$ Thanks for the";
        tick(0);
        ASSERT_EQ(calls.size(), 1u) << "the read right after the key is behind";
        // The cursor's notice, the text not changed yet.
        FieldSnapshot ahead = field.snapshot();
        ahead.selection.location += 1;
        ahead.context = TextContext(field.prefix + "\n", "\n\n", "", "");
        const int readsBefore = field.reads;
        for (int i = 0; i < (textComes ? 1 : 40); ++i) field.scripted.push_back(FieldRead::ready(ahead));
        field.tell(editor);
        EXPECT_EQ(field.reads - readsBefore, 1);
        if (textComes) {
            EXPECT_EQ(calls.size(), 1u) << "the caret's move alone asks nothing";
            field.prefix = "$ Thanks for the ";
            field.tell(editor);
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls.back().request.prefix, "$ Thanks for the ");
            continue;
        }
        for (int i = 0; i < SuggestionPipeline::toldRereads + 2; ++i) field.tell(editor);
        for (int i = 0; i < 500; ++i) tick(0.001);
        ASSERT_EQ(calls.size(), 2u) << "asked once the re-reads are spent";
        EXPECT_EQ(calls.back().request.prefix, "$ Thanks for the\n");
        EXPECT_LE(field.reads - readsBefore, SuggestionPipeline::toldRereads + 6);
    }
}

TEST_F(FieldNotices, ANewKeyDropsTheWaitOfTheRequestItReplaces) {
    typeIntoAHostBehind();
    auto wait = field.changeWaits.front();
    type("l");
    EXPECT_TRUE(wait->dropped);
}

TEST_F(FieldNotices, PostedWordsTheHostTellsOfAreConfirmedWithoutWaiting) {
    field.element = editor;
    showSuggestion("Thanks for the", " lovely spring flowers");
    field.typeElsewhere = true;
    key(Input::accept(false));
    queue->drain();
    ASSERT_FALSE(field.typed.empty());
    ASSERT_FALSE(field.changeWaits.empty()) << "the read-back found the words missing and waits";
    field.prefix += field.typed.back();
    field.tell(editor);
    auto all = outcomes();
    EXPECT_NE(std::find(all.begin(), all.end(), "took"), all.end());
    EXPECT_FALSE(pipeline().acceptanceInFlight());
}

}  // namespace
}  // namespace moxel::test
