#pragma once
// The application run for real on a desktop of its own, with one of our host programs to type
// into and a stand-in model source. A suite shares one program and one host; each test starts
// from an empty field. What the tests check is read back independently of the program: the
// host's own report of its field, the program's windows and the screen's pixels through Xlib,
// and the requests the stand-in received.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"

namespace moxel::test::mainroad {

// What the user types and what the stand-in model continues it with.
inline const std::string typed = "Thanks for the";
inline const std::string reply = " lovely spring flowers.";
inline const std::string firstWord = " lovely";

// Polls `check` every 25 ms until it holds or `limit` passes.
bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(10));

enum class HostKind { qt, gtk };
enum class SourceKind { builtIn, ollama };

// One program, host and model source, shared by the tests of a suite.
struct Stage {
    HostKind hostKind = HostKind::qt;
    SourceKind sourceKind = SourceKind::builtIn;
    std::unique_ptr<OllamaStandIn> ollama;
    std::unique_ptr<SpawnedProgram> host;
    std::unique_ptr<AppUnderTest> app;
    std::unique_ptr<ScreenProbe> screen;
    std::optional<std::string> failure;  // why the stage could not be set up
    bool primed = false;
};

class MainRoad : public ::testing::Test {
protected:
    // The stage of this suite, set up on first use.
    static Stage& stage(HostKind host, SourceKind source);
    static void endStage();

    void use(HostKind host, SourceKind source);

    SpawnedProgram& host() { return *stage_->host; }
    AppUnderTest& app() { return *stage_->app; }
    ScreenProbe& screen() { return *stage_->screen; }

    // Gives `field` the keyboard focus and empties it; a suggestion still shown is dismissed first.
    void focusEmpty(const std::string& field);
    void type(const std::string& text);
    void key(const std::string& keys);

    std::string text(const std::string& field);
    // The field's text once it equals `expected`, else its last text after the wait.
    std::string textOnce(const std::string& field, const std::string& expected,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));
    ScreenRect caret(const std::string& field);

    // The program's viewable window at the caret of `field`, if one is mapped there.
    std::optional<ScreenWindow> overlayAt(const ScreenRect& caret);
    // Grey pixels in the strip right after the caret.
    int greyAfter(const ScreenRect& caret);
    // Grey pixels of the program's suggestion window `w` right of the caret.
    int greyWithin(const ScreenWindow& w, const ScreenRect& caret);
    // True once the program's suggestion window is mapped at the caret of `field` with grey text in it.
    bool suggestionShown(const std::string& field, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // True once no window of the program is mapped at the caret and nothing grey follows it.
    bool suggestionGone(const std::string& field, std::chrono::milliseconds limit = std::chrono::seconds(10));

    // The texts the model was asked to continue (completion or chat requests), in order.
    std::vector<std::string> modelPrompts();
    // Waits until the program shows suggestions at all: the first keys after its start may come
    // before its keyboard tap, focus watch and model are up.
    void awaitSuggestions(const std::string& field);
    // Types the opening words and waits for their suggestion.
    void typeUntilSuggested(const std::string& field);

    // The cases every host and source go through.
    // The grey text appears at the caret; the whole-accept key types all of it into the field.
    void showsThenTakesWhole(const std::string& field);
    // The word-accept key takes the first word; the rest stays shown after the new caret.
    void takesOneWord(const std::string& field);
    // Typing the suggestion's next letters keeps the rest on screen and acceptable.
    void typingThroughKeepsTheRest(const std::string& field);
    // Escape hides the suggestion and the field keeps what was typed.
    void escapeDismisses(const std::string& field);
    // After the host application replaced the field's text itself, the program reads it afresh.
    void replacedByTheApplicationIsReadAfresh(const std::string& field);
    // Typing in a password field asks the model nothing and shows nothing; the next field does.
    void passwordNeverRead(const std::string& passwordField, const std::string& field);

    // Stops the program with SIGTERM and expects it to end with status 0.
    void expectCleanStop();

    std::string diagnostics();

    Stage* stage_ = nullptr;
};

}  // namespace moxel::test::mainroad
