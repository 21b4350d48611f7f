#pragma once
// One application from Debian's archive on a desktop of its own with the real program beside
// it: the program runs with an Ollama stand-in that answers at once, the application is started
// with its accessibility switch, and keys are typed through xdotool as a user types them. What
// the tests check is read without help from the program: the field's text through the
// accessibility bus (editors) or from the page's own reports to a loopback server (browsers),
// and the grey text from the screen's pixels next to the host's own ink.
// No test framework here: the reach tests and the reach benchmark share it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/AppUnderTest.h"
#include "support/LoopbackServer.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"

namespace moxel::test::reach {

// What the user types and what the stand-in model continues it with.
inline const std::string typed = "Thanks for the";
inline const std::string reply = " lovely spring flowers.";
inline const std::string firstWord = " lovely";

// `screenTerminal`: a terminal that tells the accessibility bus nothing of its text, running
// `cat` into a file, so what it received is read back from there. `screenWriter`: a word
// processor that draws its own page and tells the bus nothing of its text (its text is not read).
enum class HostKind { editor, writer, browser, terminal, sheet, screenTerminal, screenWriter };

struct Application {
    std::string name;                 // as the tests name it
    std::string program;              // absolute path of the executable
    std::vector<std::string> arguments;  // "{page}", "{profile}" and "{file}" are filled in at start
    std::map<std::string, std::optional<std::string>> environment;
    HostKind kind = HostKind::editor;
    // Further variables of the program started beside it.
    std::map<std::string, std::string> programEnvironment;
    // A terminal's cursor shape as xfce4-terminal names it; its own default (a block) when none.
    std::optional<std::string> cursorShape;
    // Preferences of the program started beside it, beside a new user's.
    PreferenceTable programPreferences;
};

// The applications of the suite by name: "mousepad", "gedit", "gnome-text-editor",
// "featherpad", "kwrite", "kate" (with its default plugins), "writer", "firefox", "chromium",
// "xfce4-terminal" (a shell whose prompt is "$ ", its line the field, with a bar cursor),
// "xfce4-terminal-block" (the same at the terminal's default block cursor), "calc" (a
// spreadsheet: the cell under its cursor, typed into), "qt" (our Qt host's plain text editor)
// and "qt-phantom" (the same host reporting a transient object focused after every edit),
// "qt-cells" (the same host reporting word cells focused and gone at once, then a status panel,
// after every edit),
// "qterminal" (a Qt terminal read from the screen, at its default steady block cursor),
// "qterminal-blinking-bar" (the same, its cursor a blinking bar), and
// "xterm" (a terminal read from the screen, its cursor a bar that does not blink) and
// "xterm-default" (the same started with no options: a bitmap font and a steady block), and
// "abiword" (a word processor read from the screen, which hides its caret while keys come and
// shows it again a whole blink after the last one), "ghostwriter" (a Qt 5 markdown editor that
// soft-wraps in a narrow column), "geany" (a Scintilla editor), "featherpad-screen" (FeatherPad
// read from the screen: off the accessibility bus) and "konsole" (KDE's terminal running `cat`).
std::optional<Application> application(const std::string& name);

// Where grey text shows on screen and the host's ink just left of it.
struct Placement {
    ScreenRect window;       // the program's window that holds the grey text
    ScreenRect grey;         // the grey ink's box
    int greyBaseline = 0;    // lowest row of the first letters' ink (no descenders in " lo")
    std::optional<ScreenRect> typedInk;  // the host's dark ink in the 60 px before the grey text
    int typedBaseline = 0;   // lowest row of that ink, a caret bar left out
    int darkUnderGrey = 0;   // host ink inside the grey text's box (text drawn over text)
    // When the pixels this was found in had been taken from the screen (the look at them after).
    std::chrono::steady_clock::time_point shot{};
};

class ReachDesk {
public:
    explicit ReachDesk(Application application);
    ~ReachDesk();
    ReachDesk(const ReachDesk&) = delete;
    ReachDesk& operator=(const ReachDesk&) = delete;

    // Starts the application, then the stand-in and the program; the reason when something
    // failed. The two steps can also be taken one at a time.
    std::optional<std::string> start();
    std::optional<std::string> startApplication();
    std::optional<std::string> startProgram();
    const Application& app() const { return application_; }
    AppUnderTest& program() { return *program_; }

    // Gives the keyboard focus to a field: the browsers' "area" (a textarea) or "edit" (a
    // contenteditable); editors have one field (""). Then empties it with keys.
    bool focusField(const std::string& which);
    // Puts the pointer over the middle of a field (as above), as a user does on a desktop whose
    // keyboard follows the pointer.
    bool pointAt(const std::string& which);
    // The field's text, or nothing when it could not be read.
    std::optional<std::string> text();
    // A browser's other field ("area" or "edit") as the page last reported it.
    std::optional<std::string> pageText(const std::string& field);
    // A screen-read terminal's lines received so far (complete lines, without their breaks).
    std::vector<std::string> received();
    // A screen-read terminal's width in columns now; nothing when unknown.
    std::optional<int> columns();
    // Ends the application (its windows close as when it quits); false when it did not end.
    bool closeApplication();
    // The application's window on screen (its inside, without a window manager's frame).
    std::optional<ScreenRect> applicationWindow();
    // Waits until the application's window looks the same for a while (its drawing is done);
    // false when it still changed after `limit`.
    bool awaitStillWindow(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The text once it equals `expected` (or the last text read after `limit`).
    std::string textOnce(const std::string& expected, std::chrono::milliseconds limit = std::chrono::seconds(8));

    bool type(const std::string& text);
    bool key(const std::string& keys);
    // Quick taps (each key let go as soon as it is pressed), one key every `everyMs` milliseconds.
    bool tap(const std::vector<std::string>& keys, int everyMs);
    // `text` typed as such taps, one character a key.
    bool tapText(const std::string& text, int everyMs);

    // The program's grey text on screen now, if any.
    std::optional<Placement> suggestion();
    // For a terminal whose caret line holds `typedColumns` characters from its left edge, the
    // grey text after them (its first column blank) `greyColumns` long: why its letters are not
    // drawn one cell each, in the cells the typed letters take, if they are not.
    // With `grey` (the grey text, its first column blank) its second word is looked for too: the
    // first ink after the first word's blank cell starts in that word's cell (a key cap after
    // the grey text hides where its last letter ends).
    std::optional<std::string> offCells(const Placement& p, int typedColumns, int greyColumns,
                                        const std::string& grey = "");
    // Waits until grey text shows; nothing when none came within `limit`.
    std::optional<Placement> awaitSuggestion(std::chrono::milliseconds limit = std::chrono::seconds(8));
    bool awaitNoSuggestion(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Writes the screen area of the last grey text found to $MOXEL_REACH_SHOTS/<app>-<name>.ppm.
    void saveShot(const std::string& name);

    // Types the phrase until the program shows suggestions at all (its tap, focus watch and
    // model come up after it starts); false when it never did.
    bool awaitReady(const std::string& field, std::chrono::seconds limit = std::chrono::seconds(90));

    // The texts the model was asked to continue, in order.
    std::vector<std::string> prompts();
    // The program's finished latency records (one JSON object each: kind, cause, outcome,
    // stages), oldest first.
    std::vector<nlohmann::json> records();
    // The outcome of the last finished request for a suggestion ("shown", "timeout", ...), if any.
    std::optional<std::string> lastAskedOutcome();
    // Last lines of the program's and the application's standard error, for failure messages.
    std::string diagnostics();

    // ---- For the templates' cases
    // As start(), with files placed in the program's data folder before it starts (by name, such
    // as "MyTemplates.json"); the program keeps its storage there as a user's does.
    std::optional<std::string> startWith(const std::map<std::string, std::string>& dataFiles);
    // The caret's offset in the field (in characters), nothing when it could not be read.
    std::optional<int> caretOffset();
    // The box of the character before the caret on screen (the first one at the start).
    std::optional<ScreenRect> caretBox();

    // ---- For the caret's cases
    // Starts the program as `startProgram` does, with extension scripts (file name to text)
    // placed in its storage first, and the model's chat answered with `answer`'s text for a
    // request whose body it recognises (the usual continuation for any other).
    std::optional<std::string> startProgramWith(
        const std::map<std::string, std::string>& extensions,
        std::function<std::optional<std::string>(const std::string& body)> answer);
    // Where the field's characters [start, end) stand on screen, from the accessibility bus
    // (character offsets of the field as `text` reads it).
    std::optional<ScreenRect> rangeBox(int start, int end);
    // The program's windows on screen now (a window manager's frame is looked through).
    std::vector<ScreenRect> programWindows();
    // The field's first selection (character offsets), if it has one; and a selection made
    // through the accessibility bus.
    std::optional<std::pair<int, int>> selection();
    bool select(int start, int end);
    // The folder the application's home, configuration and data folders are made in (before
    // `startApplication`, settings may be placed there).
    const std::filesystem::path& folder() const { return root_; }

private:
    // Starts the program over the model stand-in; `dataFiles` (paths in its data folder) are
    // placed first when given, and `answer` may write the reply to a request it recognises.
    std::optional<std::string> launch(const std::optional<std::map<std::string, std::string>>& dataFiles,
                                      std::function<std::optional<std::string>(const std::string& body)> answer);
    std::optional<std::string> browserReport(const std::string& field);

    Application application_;
    std::filesystem::path root_;
    std::filesystem::path latencyLog_;
    std::unique_ptr<OllamaStandIn> ollama_;
    std::unique_ptr<LoopbackServer> pages_;
    std::unique_ptr<SpawnedProgram> host_;
    std::unique_ptr<AppUnderTest> program_;
    std::unique_ptr<ScreenProbe> screen_;
    struct Probe;
    std::unique_ptr<Probe> probe_;
    std::string field_;
    std::vector<uint32_t> shot_;  // the last grey text's surroundings, 0xRRGGBB
    ScreenRect shotArea_;
};

// Whether the grey text sits on the typed text's line: its first letters' baseline within
// `tolerance` px of the typed ink's, right after that ink, over no host text. The reason
// when not.
std::optional<std::string> offLine(const Placement& p, int tolerance = 1);

}  // namespace moxel::test::reach
