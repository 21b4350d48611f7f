// A field whose application replaces its text itself (a chat box empties itself after sending):
// the keys typed afterwards land on the new text, and what the field then shows is read as it is.
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;

const std::string typed = "Thanks for the";

class HostReplacedText : public PipelineFixture {
protected:
    void build(bool speculative) {
        extend([speculative](Hooks& s) {
            s.usesRemote = [speculative] { return !speculative; };
        });
    }

    // The pipeline reads the field holding `before` and shows a suggestion there; Escape
    // dismisses it; then the application empties the field without a key.
    void knownThenEmptied(const std::string& before) {
        field.prefix = before.substr(0, before.size() - 1);
        type(before.substr(before.size() - 1));
        tick(0);
        ASSERT_FALSE(calls.empty());
        answer(" lovely spring flowers.");
        tick(0.5);
        ASSERT_FALSE(pipeline().visibleSuggestion().empty());
        key(Input::escape());
        field.prefix.clear();
    }

    // Types `text` a key every 60 ms while the host is slower to answer reads than that, then
    // lets the reads through and gives the re-reads their time.
    void typeWithSlowReads(const std::string& text) {
        field.holdReads = true;
        for (char c : text) {
            type(std::string(1, c));
            tick(0.060);
        }
        field.holdReads = false;
        field.release();
        for (int i = 0; i < 400; ++i) tick(0.001);
    }

    // The model calls from number `from` on still running about exactly `prefix`.
    std::vector<std::size_t> liveCallsAbout(const std::string& prefix, std::size_t from) const {
        std::vector<std::size_t> out;
        for (std::size_t i = from; i < calls.size(); ++i)
            if (!calls[i].cancelled && calls[i].request.prefix == prefix) out.push_back(i);
        return out;
    }
};

TEST_F(HostReplacedText, KeysTypedAfterTheApplicationEmptiedTheFieldAreSuggestedForAsRead) {
    struct Case {
        const char* name;
        std::string before;  // the field's text when the application emptied it
        bool speculative;    // the model is asked while the field is read
    };
    const std::vector<Case> cases = {
        // The retyped field ends up just as it was: it looks like a host that applied no key.
        {"retyped to the very text it held, speculating", typed, true},
        {"retyped to the very text it held", typed, false},
        {"held a longer text, speculating", typed + " lovely spring flowers.", true},
        {"held a shorter text, speculating", "Thanks", true},
    };
    for (const Case& c : cases) {
        SetUp();
        build(c.speculative);
        knownThenEmptied(c.before);
        ASSERT_FALSE(HasFatalFailure()) << c.name;
        std::size_t before = calls.size();
        typeWithSlowReads(typed);

        auto live = liveCallsAbout(typed, before);
        ASSERT_EQ(live.size(), 1u) << c.name << ": the model is asked about what the field holds";
        for (std::size_t i = before; i < calls.size(); ++i) {
            if (calls[i].request.prefix.find(typed + "Thanks") != std::string::npos) {
                EXPECT_TRUE(calls[i].cancelled) << c.name << ": a guess at the old text was left running";
            }
        }
        answer(" lovely spring flowers.", live[0]);
        tick(0.5);
        EXPECT_EQ(pipeline().visibleSuggestion(), " lovely spring flowers.") << c.name;
        ASSERT_TRUE(pipeline().externalField()) << c.name;
        EXPECT_EQ(pipeline().externalField()->context.prefix, typed) << c.name;
        ASSERT_FALSE(outcomes().empty()) << c.name;
        EXPECT_EQ(outcomes().back(), "shown") << c.name;
    }
}

// A screen reader of drawn fields that keeps, as the real one does, its last reading and the keys
// typed since.
struct KeepingCanvas final : CanvasPort {
    std::string reading;  // the field's text as last read from the screen
    std::string typed;
    void type(const std::string& text) override { typed += text; }
    void accepted(const std::string& text) override { typed += text; }
    void reset(bool) override {
        reading.clear();
        typed.clear();
    }
    bool reads(const CanvasHost&) override { return false; }
    RoadCancel snapshot(const CanvasHost&, std::function<void(std::optional<FieldSnapshot>)> done) override {
        done(std::nullopt);
        return nullptr;
    }
};

// A host that answers some reads only from the screen: once a read through accessibility shows
// the field, what the screen reader kept from before (the text the application has since replaced,
// the keys typed onto it) is dropped, so a later screen reading starts from the field as it is.
TEST_F(HostReplacedText, AReadThroughAccessibilityEndsWhatTheScreenReaderKept) {
    auto canvas = std::make_shared<KeepingCanvas>();
    extend([canvas](Hooks& s) { s.canvas = canvas; });
    canvas->reading = typed;
    field.prefix.clear();
    for (std::string key : {"T", "h"}) {
        type(key);
        EXPECT_EQ(canvas->typed, key) << "the key before the read reaches the screen reader";
        tick(0);
        EXPECT_EQ(canvas->reading, "");
        EXPECT_EQ(canvas->typed, "") << "the read shows the field; the typed keys are in it";
    }
}

// After the keys were read as typed on the replaced text, the next key is checked against that
// read, not against the text the field held before.
TEST_F(HostReplacedText, TheReadTakenAfterTheReplacementIsTheNextKeysBase) {
    build(true);
    knownThenEmptied(typed);
    ASSERT_FALSE(HasFatalFailure());
    std::size_t before = calls.size();
    typeWithSlowReads(typed);
    ASSERT_EQ(liveCallsAbout(typed, before).size(), 1u);

    field.holdReads = true;
    type(" ");
    tick(0);
    ASSERT_EQ(liveCallsAbout(typed + " ", before).size(), 1u) << "the early request starts from the read text";
    field.holdReads = false;
    field.release();
    EXPECT_EQ(liveCallsAbout(typed + " ", before).size(), 1u) << "the read proves it and it is kept";
    EXPECT_TRUE(pipeline().speculating());
}

// The words of an acceptance change the field: the read taken before them is no base for later
// keys, even when Escape comes before the read-back could confirm them.
TEST_F(HostReplacedText, AnAcceptanceLeavesNoOldBaseForTheKeysAfterIt) {
    build(true);
    field.prefix = "Thanks for th";
    type("e");
    tick(0);
    ASSERT_EQ(calls.size(), 1u);
    answer(" lovely spring flowers.");
    tick(0.5);
    ASSERT_EQ(pipeline().visibleSuggestion(), " lovely spring flowers.");
    field.holdReads = true;
    key(Input::accept(true));
    ASSERT_EQ(field.prefix, typed + " lovely spring flowers.");
    key(Input::escape());
    field.holdReads = false;
    field.release();
    field.prefix.clear();

    std::size_t before = calls.size();
    typeWithSlowReads(typed);
    for (std::size_t i = before; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].request.prefix.find(typed + "Thanks"), std::string::npos)
            << "the model was asked about text the field no longer holds: " << calls[i].request.prefix;
    auto live = liveCallsAbout(typed, before);
    ASSERT_EQ(live.size(), 1u);
    answer(" lovely spring flowers.", live[0]);
    tick(0.5);
    EXPECT_EQ(pipeline().visibleSuggestion(), " lovely spring flowers.");
}

// Focus can reach a protected field before the program hears of it: once a read of the field is
// refused, the keys typed there are never added to the field read before.
TEST_F(HostReplacedText, ARefusedReadEndsTheOldBase) {
    build(true);
    field.prefix = "Thanks for th";
    type("e");
    tick(0);
    ASSERT_EQ(calls.size(), 1u);
    std::size_t before = calls.size();
    for (int i = 0; i < 40; ++i) field.scripted.push_back(FieldRead::blocked("Protected field"));
    for (char c : std::string("Hunter")) {
        type(std::string(1, c));
        tick(0.060);
    }
    for (std::size_t i = before; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].request.prefix.find("Hu"), std::string::npos)
            << "keys typed into the protected field reached the model: " << calls[i].request.prefix;
    EXPECT_FALSE(pipeline().speculating());
}

}  // namespace
}  // namespace moxel::test
