/*
 * Checks how the pipeline treats a line that ends in a slash command: it holds the line instead of
 * suggesting text, runs the command on the accept key and looks at the line again when the caret
 * moves. The hooks recognise commands with slashWord and note each run, mark read and caret move,
 * while some keep their callback so that a test decides when the answer arrives. Holding a line
 * comes first in nearly all of the tests, since running, waiting and looking again depend on it.
 * The last two tests cover a guessed line, which is cleaned to one line and needs no field.
 */
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;
using Line = SuggestionPipeline::LineCommand;
using Caret = SuggestionPipeline::HeldCaret::State;

// The reason given by scripted reads that refuse because the caret is not at the line end. During
// a run such a refusal leads to another read instead of ending the run at once.
constexpr const char* lineEnd = "Move the cursor to the end of the line for a suggestion";

// "/word" at a word start ending the text: a slash command. "/nothing" has no work.
std::optional<std::string> slashWord(const std::string& before) {
    // Only the last slash is looked at, and it must open the text or follow a space or newline.
    // "Meeting /date" gives "date", while "and/or" gives nothing.
    std::size_t slash = before.rfind('/');
    if (slash == std::string::npos || (slash > 0 && before[slash - 1] != ' ' && before[slash - 1] != '\n'))
        return std::nullopt;
    std::string word = before.substr(slash + 1);
    // A bare slash is no command, and a space or newline after the word ends it: "Meeting /date x"
    // yields the word "date x" and is turned down here.
    if (word.empty() || word.find_first_of(" \n") != std::string::npos) return std::nullopt;
    return word;
}

class HeldLine : public PipelineFixture {
protected:
    // Clears the recorded results so that a case in a loop does not see those of the case before.
    // mark, holdMarks and caretMoves are left alone, because tests set them before calling
    // build(). more runs last and can therefore replace any hook set here.
    void build(const std::function<void(Hooks&)>& more = nullptr) {
        ran.clear();
        markReads = 0;
        moves.clear();
        warmedInstructions = 0;
        extend([this, more](Hooks& s) {
            // This hook accepts any slash word, while lineCommand below also turns down "nothing".
            // That gap gives the case of a command line that gets no suggestion and yet has
            // nothing to run.
            s.slashCommand = [](const std::string& prefix) { return slashWord(prefix).has_value(); };
            s.lineCommand = [](const std::string& before, const std::string&,
                               const std::optional<FieldSnapshot>&) -> std::optional<Line> {
                auto word = slashWord(before);
                if (!word || *word == "nothing") return std::nullopt;
                // The length includes the slash: "/date" gives 4 + 1 = 5. The third value is true
                // for "note" alone, the one command for which the tests expect the instruction
                // engine to be warmed.
                return Line{static_cast<int64_t>(word->size() + 1), *word, *word == "note", {}};
            };
            s.expandLine = [this](const Line& line, const FieldSnapshot& f, std::function<void()> finished) {
                ran.push_back(line.label + " in " + f.context.prefix);
                // finished is kept, not called, so the command goes on running until the test
                // calls finishLine().
                finishLine = std::move(finished);
                return SuggestionPipeline::Cancel{};
            };
            s.warmInstructionEngine = [this] { ++warmedInstructions; };
            s.readMarks = [this](std::function<void(std::optional<MarkSource>)> done) {
                ++markReads;
                // With holdMarks set the look stays open until the test calls heldMarks; otherwise
                // it is answered inside this call with whatever mark holds, which may be nothing.
                if (holdMarks)
                    heldMarks = std::move(done);
                else
                    done(mark);
                return SuggestionPipeline::Cancel{};
            };
            s.moveCaret = [this](int64_t offset, const MarkSource&, std::function<void(bool)> done) {
                moves.push_back(offset);
                done(caretMoves);
                return SuggestionPipeline::Cancel{};
            };
            if (more) more(s);
        });
    }
    // Types the last letter of a line command and lets its read recognise it.
    void holdLine(const std::string& prefix) {
        // The text goes in without its last letter, which is then typed, because the line is
        // recognised by the read that follows a key. For "Meeting /date" the field starts as
        // "Meeting /dat" and "e" is typed. prefix must not be empty, or size() - 1 would wrap
        // around.
        field.prefix = prefix.substr(0, prefix.size() - 1);
        type(prefix.substr(prefix.size() - 1));
        tick(0);
    }
    // The default pid is that of the fixture's field, so a mark counts as the same process unless
    // a test passes another one.
    static MarkSource markOf(const std::string& text, int64_t caret, pid_t pid = 42) {
        MarkSource m;
        m.pid = pid;
        m.text = text;
        m.caret = caret;
        return m;
    }

    std::vector<std::string> ran;
    std::function<void()> finishLine;
    int markReads = 0;
    int warmedInstructions = 0;
    std::optional<MarkSource> mark;
    bool holdMarks = false;
    std::function<void(std::optional<MarkSource>)> heldMarks;
    bool caretMoves = true;
    std::vector<int64_t> moves;
};

TEST_F(HeldLine, AFinishedCommandHoldsTheLineAndTheAcceptKeyRunsIt) {
    struct Case {
        std::string prefix;
        bool pending;
        int warms;
    };
    for (const Case& c : {Case{"Meeting /date", true, 0}, Case{"Minutes /note", true, 1},
                          Case{"Meeting /nothing", false, 0}}) {
        SetUp();
        build();
        holdLine(c.prefix);
        EXPECT_TRUE(calls.empty()) << c.prefix << ": no suggestion on a command line";
        EXPECT_EQ(pipeline().pendingLine().has_value(), c.pending) << c.prefix;
        EXPECT_EQ(pipeline().heldLine().has_value(), c.pending) << c.prefix;
        EXPECT_EQ(warmedInstructions, c.warms) << c.prefix;
        // Well past the time a typed request is given, so a deadline still running would have left
        // a timeout record.
        tick(3);
        EXPECT_TRUE(records.empty()) << c.prefix << ": the deadline was cancelled";

        EXPECT_EQ(pipeline().takesAcceptKey(), c.pending) << c.prefix;
        key(Input::accept(false));
        // The accept key leaves its work on the queue; neither the run nor the key given back can
        // be checked before it is drained.
        queue->drain();
        if (c.pending) {
            EXPECT_EQ(ran, std::vector<std::string>{c.prefix.substr(c.prefix.rfind('/') + 1) + " in " + c.prefix});
            EXPECT_TRUE(givenBack.empty()) << c.prefix;
            EXPECT_TRUE(pipeline().runningLine());
            EXPECT_TRUE(pipeline().handlesAcceptance()) << "a running command swallows keys";
            finishLine();
            EXPECT_FALSE(pipeline().runningLine());
        } else {
            EXPECT_TRUE(ran.empty());
            EXPECT_EQ(givenBack.size(), 1u) << "nothing waits: the key goes back";
        }
    }
}

TEST_F(HeldLine, ANewerCommandEndsTheOlderOneSoOnlyOneResultReachesTheField) {
    int cancelled = 0;
    std::vector<std::function<void()>> finishes;
    build([&](Hooks& s) {
        s.expandLine = [&](const Line& line, const FieldSnapshot&, std::function<void()> finished) {
            ran.push_back(line.label);
            finishes.push_back(std::move(finished));
            return SuggestionPipeline::Cancel{[&cancelled] { ++cancelled; }};
        };
    });
    holdLine("Meeting /date");
    ASSERT_TRUE(pipeline().heldLine());
    // A copy, so both calls below run the same line whatever the pipeline does with its held one
    // once a command starts.
    const FieldSnapshot held = *pipeline().heldLine();
    // The menu's run hook fires twice (a second Return before the first command ended).
    EXPECT_TRUE(pipeline().runLine(held));
    EXPECT_TRUE(pipeline().runLine(held));
    ASSERT_EQ(ran, (std::vector<std::string>{"date", "date"}));
    EXPECT_EQ(cancelled, 1) << "the older command is stopped before its result comes";
    EXPECT_TRUE(pipeline().runningLine());
    // Index 1 is the newer command. Its end alone clears the running state, although the older one
    // never reported that it finished.
    finishes.at(1)();
    EXPECT_FALSE(pipeline().runningLine());
    EXPECT_FALSE(pipeline().runLine(FieldSnapshot{})) << "a line without a command runs nothing";
}

TEST_F(HeldLine, AnAcceptKeyThatWaitedForTheReadIsSettled) {
    struct Case {
        const char* name;
        std::string shows;  // what the next read shows
        bool menuTakes;
        std::vector<std::string> ran;
        std::size_t givenBack;
        bool reread = false;  // the caret menu asks for another read: keys it follows are not shown yet
    };
    const std::vector<Case> cases = {
        {"the command is still there", "Meeting /datex", false, {"datex in Meeting /datex"}, 0},
        {"the line no longer holds a command", "Meeting /date x", false, {}, 1},
        {"an open menu takes it", "Meeting /datex", true, {}, 0},
        {"the menu reads again first: the key waits for that read", "Meeting /datex", false,
         {"datex in Meeting /datex"}, 0, true},
    };
    for (const Case& c : cases) {
        SetUp();
        bool menuOpen = false;  // a menu opens while the read is under way
        int rereads = 0;
        build([&menuOpen, &rereads](Hooks& s) {
            s.commitMenu = [&menuOpen] { return menuOpen; };
            // Asks for one more read after 15 ms as often as rereads says, then for none.
            s.menuReread = [&rereads](const std::string&) -> std::optional<double> {
                if (rereads == 0) return std::nullopt;
                --rereads;
                return 0.015;
            };
        });
        holdLine("Meeting /date");
        ASSERT_TRUE(pipeline().heldLine());
        // Set only now, because the read that held the line would otherwise have used up the one
        // repeat.
        rereads = c.reread ? 1 : 0;
        // Another key: its read is under way when the accept key comes.
        field.holdReads = true;
        type("x");
        // Overrides what the key left in the field, so the held read shows the text of this case
        // when it is let through.
        field.prefix = c.shows;
        tick(0);
        key(Input::accept(false));
        EXPECT_TRUE(pipeline().tabWaiting()) << c.name;
        EXPECT_TRUE(ran.empty()) << c.name;
        // The menu opens while the key is already waiting, so who gets the key must be decided
        // when the read arrives and not when the key was pressed.
        menuOpen = c.menuTakes;
        field.holdReads = false;
        field.release();
        queue->drain();
        // The first read has arrived, but the menu wants another. The key must be neither used nor
        // given back until that second read, 15 ms later.
        if (c.reread) {
            EXPECT_TRUE(pipeline().tabWaiting()) << c.name;
            EXPECT_TRUE(ran.empty()) << c.name;
            EXPECT_TRUE(givenBack.empty()) << c.name;
            tick(0.015);
            queue->drain();
        }
        EXPECT_FALSE(pipeline().tabWaiting()) << c.name;
        EXPECT_EQ(ran, c.ran) << c.name;
        EXPECT_EQ(givenBack.size(), c.givenBack) << c.name;
        if (c.givenBack) EXPECT_EQ(givenBack[0].second, 42) << c.name;
    }
}

TEST_F(HeldLine, MovingTheCaretLooksAtTheHeldLineAgain) {
    struct Case {
        const char* name;
        MarkSource mark;
        Caret state;
        int64_t end;
    };
    // "Meeting " takes offsets 0 to 7, so the slash is at 8 and the command ends at 13, where the
    // line break stands. Any caret from 8 to 13 is on the command and the end is reported as 13; 7
    // is still before it, and off comes with an end of 0.
    const std::string text = "Meeting /date\nNext line";
    const std::vector<Case> cases = {
        {"caret at the end of the command", markOf(text, 13), Caret::on, 13},
        {"caret on the slash", markOf(text, 8), Caret::on, 13},
        {"caret just before the command", markOf(text, 7), Caret::off, 0},
        {"no line break after the caret", markOf("Meeting /date", 10), Caret::on, 13},
        {"another process", markOf(text, 13, 99), Caret::off, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        mark = c.mark;
        build();
        holdLine("Meeting /date");
        key(Input::move());
        EXPECT_TRUE(pipeline().heldLine()) << c.name << ": a caret move keeps the held line";
        EXPECT_EQ(markReads, 1) << c.name;
        ASSERT_TRUE(pipeline().heldCaret()) << c.name;
        EXPECT_EQ(pipeline().heldCaret()->state, c.state) << c.name;
        EXPECT_EQ(pipeline().heldCaret()->end, c.end) << c.name;
        EXPECT_EQ(pipeline().takesAcceptKey(), c.state == Caret::on) << c.name;
    }

    // A newline drops the held line.
    SetUp();
    // This mark would put the caret on the command, so a look after the newline would have
    // succeeded. The count of 0 shows that none was made.
    mark = markOf(text, 13);
    build();
    holdLine("Meeting /date");
    key(Input::newline());
    EXPECT_FALSE(pipeline().heldLine());
    EXPECT_EQ(markReads, 0);
}

TEST_F(HeldLine, AnAcceptKeyDuringTheLookRunsTheLineOrGoesBack) {
    for (bool on : {true, false}) {
        SetUp();
        holdMarks = true;
        build();
        holdLine("Meeting /date");
        key(Input::move());
        ASSERT_EQ(pipeline().heldCaret()->state, Caret::looking);
        key(Input::accept(true));
        EXPECT_TRUE(pipeline().tabWaiting());
        // The moved caret: the host reports the line end only on the third read.
        field.scripted.push_back(FieldRead::blocked(lineEnd));
        field.scripted.push_back(FieldRead::blocked(lineEnd));
        // Offset 10 lies inside "/date" and lets the waiting key run the line; offset 3 lies in
        // "Meeting", so the key goes back to the application. In that case the two scripted
        // refusals are not needed.
        heldMarks(markOf("Meeting /date", on ? 10 : 3));
        queue->drain();
        EXPECT_FALSE(pipeline().tabWaiting());
        if (!on) {
            EXPECT_TRUE(moves.empty());
            ASSERT_EQ(givenBack.size(), 1u);
            EXPECT_EQ(givenBack[0], std::make_pair(std::string("Tab"), pid_t(42)));
            continue;
        }
        // The caret is sent from 10 to the end of the command before anything runs. With two
        // refusals the run has not started after 20 ms and has started by 48 ms.
        EXPECT_EQ(moves, std::vector<int64_t>{13});
        EXPECT_TRUE(ran.empty());
        tick(0.020);
        EXPECT_TRUE(ran.empty());
        tick(0.028);
        EXPECT_EQ(ran, std::vector<std::string>{"date in Meeting /date"});
        EXPECT_TRUE(givenBack.empty());
        EXPECT_TRUE(reactions.empty());
    }
}

TEST_F(HeldLine, ARunThatCannotReachTheLineEndOnlyShowsTheRefusal) {
    struct Case {
        const char* name;
        bool moves;
        int blockedReads;
    };
    // Without a caret move there is no point in reading, so no reads are expected. In the second
    // case five refusals use up the attempts; a sixth read would find the scripted refusals gone
    // and break both the count and the check that nothing ran.
    for (const Case& c : {Case{"caret cannot be moved", false, 0}, Case{"host keeps refusing", true, 5}}) {
        SetUp();
        caretMoves = c.moves;
        mark = markOf("Meeting /date", 13);
        build();
        holdLine("Meeting /date");
        key(Input::move());
        for (int i = 0; i < c.blockedReads; ++i) field.scripted.push_back(FieldRead::blocked(lineEnd));
        int reads = field.reads;
        key(Input::accept(false));
        // Gives 0.25 s in all, in small steps, so that each retry can schedule the next.
        for (int i = 0; i < 5; ++i) tick(0.05);
        EXPECT_EQ(field.reads - reads, c.blockedReads) << c.name;
        EXPECT_TRUE(ran.empty()) << c.name;
        EXPECT_EQ(reactions, std::vector<MoxelReaction>{MoxelReaction::refused})
            << c.name;
        EXPECT_TRUE(givenBack.empty()) << c.name << ": the key that started the run is spent";
    }
}

TEST_F(HeldLine, AReplacementFieldSourceCannotLookAtTheLine) {
    // The same mark gives Caret::on in the test of caret moves, so the off state here comes from
    // the hook alone, without a mark read.
    mark = markOf("Meeting /date", 13);
    build([](Hooks& s) { s.replacedFieldSource = [] { return true; }; });
    holdLine("Meeting /date");
    key(Input::move());
    ASSERT_TRUE(pipeline().heldCaret());
    EXPECT_EQ(pipeline().heldCaret()->state, Caret::off);
    EXPECT_EQ(markReads, 0);
}

TEST_F(HeldLine, TheGuessedLineIsCleanedToOneLine) {
    struct Case {
        std::string reply;
        std::string before;
        std::optional<std::string> line;
    };
    // Blank lines at the front are skipped and the rest is cut at the next line break. A leading
    // space stays only where it parts two words: " word" keeps it after "Dear" but loses it after
    // "Dear " or at a line start. Trailing space goes, 200 characters are cut to 140, and a reply
    // that is blank or carries the cursor marker gives no line.
    const std::vector<Case> cases = {
        {"\n  Second line\nThird", "", "Second line"},
        {" word\nmore", "Dear", " word"},
        {" word\nmore", "Dear ", "word"},
        {"Next item  \n", "List:\n", "Next item"},
        {std::string(200, 'x'), "", std::string(140, 'x')},
        {"  \t \n", "Dear ", std::nullopt},
        {"<|cursor|> here", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestionPipeline::line(c.reply, c.before), c.line) << "'" << c.reply << "' after '" << c.before << "'";
}

TEST_F(HeldLine, AGuessAsksTheModelForSixSecondsAndAnswersNothingWhenItCannot) {
    build();
    std::vector<std::optional<std::string>> answers;
    auto keep = [&](std::optional<std::string> line) { answers.push_back(std::move(line)); };
    pipeline().guessLine("Dear Sam,\n", "\nBest", keep);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request.prefix, "Dear Sam,\n");
    EXPECT_EQ(calls[0].request.suffix, "\nBest");
    EXPECT_DOUBLE_EQ(calls[0].remaining, 6);
    EXPECT_FALSE(calls[0].target);
    answer("Thanks for dinner.\nMore");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "Thanks for dinner.");

    pipeline().guessLine("a", "b", keep);
    fail(SuggestionPipeline::ModelFailure{.timedOut = true});
    // While paused, and again with a refusal set below, the model is not reached: the total stays
    // at two calls, one answered and one timed out. Each guess still gets its callback, so the
    // four requests give four answers, and the failures raise no notice.
    settings.paused = true;
    pipeline().guessLine("a", "b", keep);
    settings.paused = false;
    refusal = SuggestionPipeline::ModelFailure{.denied = true};
    pipeline().guessLine("a", "b", keep);
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"Thanks for dinner.", std::nullopt, std::nullopt,
                                                                 std::nullopt}));
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(notices.empty());
}

}  // namespace
}  // namespace moxel::test
