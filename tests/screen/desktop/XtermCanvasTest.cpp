// The real program beside xterm, a terminal that draws its own text and tells the accessibility
// bus nothing: typed into through xdotool, the program finds the caret on screen, reads the text
// before it, shows the stand-in model's continuation after it, and the accept key types it into
// the terminal. The terminal runs `cat` into a file, so what it received is read back from there.
#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>
#include <unistd.h>

#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"
#include "support/SourceTree.h"

namespace moxel::test {
namespace {

const std::string typed = "Thanks for the";
const std::string reply = " lovely spring flowers.";

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class XtermCanvas : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (output("command -v xterm").empty()) return;
        folder_ = std::filesystem::temp_directory_path() / ("moxel-xterm-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ollama_ = std::make_unique<OllamaStandIn>();
        ollama_->on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        ollama_->on(OllamaStandIn::chat, continuingChat({" lovely", " spring", " flowers."}));
        ollama_->on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({" lovely", " spring", " flowers."}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama_->base();
        setup.ollamaModel = "moxel-writer:1b";
        app_ = std::make_unique<AppUnderTest>(std::move(setup));
        if (auto problem = app_->start()) failure_ = "the program did not start: " + *problem;
    }
    static void TearDownTestSuite() {
        if (app_) app_->stop();
        app_.reset();
        ollama_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    void SetUp() override {
        if (output("command -v xterm").empty()) GTEST_SKIP() << "xterm is not installed";
        ASSERT_FALSE(failure_) << *failure_;
        ASSERT_TRUE(screen_.connected());
    }

    // xterm on white in a font Debian installs, its caret blinking (-bc) unless `start` asks for
    // a blinking shape, which -bc turns steady; `options` choose its shape (its own default is a
    // block) and `start` runs before `cat`.
    void open(std::vector<std::string> options, const std::string& start = "") {
        out_ = folder_ / ("typed-" + std::to_string(++runs_) + ".txt");
        SpawnedProgram::Launch launch;
        launch.program = "/usr/bin/xterm";
        launch.arguments = {"-fa", "DejaVu Sans Mono", "-fs", "14", "-bg", "white", "-fg", "black", "-bc",
                            "-geometry", "60x8+40+40"};
        launch.arguments.insert(launch.arguments.end(), options.begin(), options.end());
        for (std::string a : {"-e", "sh", "-c"}) launch.arguments.push_back(a);
        launch.arguments.push_back(start + "exec cat > " + out_.string());
        xterm_ = std::make_unique<SpawnedProgram>(launch);
        ASSERT_TRUE(eventually([&] { return !screen_.viewableWindows(xterm_->pid()).empty(); }, std::chrono::seconds(30)))
            << "xterm showed no window";
        window_ = screen_.viewableWindows(xterm_->pid()).front();
        ASSERT_TRUE(xdotool("windowfocus --sync " + std::to_string(window_.id)));
        ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(window_.frame.x + 20) + " " +
                            std::to_string(window_.frame.y + window_.frame.height - 10)));
    }
    // xterm reads nothing from its standard input, so it is told to end rather than waited for.
    void TearDown() override {
        if (xterm_) xterm_->stop(SIGTERM);
    }

    // Types the words until a suggestion shows after the caret, takes it whole and reads back
    // what the terminal received.
    void suggestsAndAccepts();

    // A program window over the terminal with grey text in it.
    bool suggestionShown() {
        for (const ScreenWindow& w : screen_.viewableWindows(app_->pid())) {
            bool over = w.frame.x < window_.frame.maxX() && w.frame.maxX() > window_.frame.x &&
                        w.frame.y < window_.frame.maxY() && w.frame.maxY() > window_.frame.y;
            if (over && screen_.greyPixels(w.frame) > 20) return true;
        }
        return false;
    }

    std::string diagnostics() {
        std::string out = "\nthe terminal received: \"" + fileText(out_) + "\"\nprompts:";
        for (const auto& body : ollama_->bodies(OllamaStandIn::chat)) out += "\n  " + body.dump().substr(0, 300);
        return out + "\nprogram's standard error:\n" + app_->errorTail(30);
    }

    static inline std::filesystem::path folder_;
    static inline std::unique_ptr<OllamaStandIn> ollama_;
    static inline std::unique_ptr<AppUnderTest> app_;
    static inline std::optional<std::string> failure_;
    static inline int runs_ = 0;
    ScreenProbe screen_;
    std::unique_ptr<SpawnedProgram> xterm_;
    ScreenWindow window_;
    std::filesystem::path out_;
};

TEST_F(XtermCanvas, CaretFoundTextReadSuggestionShownAndAccepted) {
    // A bar caret that does not blink (DECSCUSR 5, a blinking bar, with -bc).
    open({}, "printf '\\033[5 q'; ");
    if (!HasFatalFailure()) suggestsAndAccepts();
}

TEST_F(XtermCanvas, BlockCaretFoundSuggestionShownAndAccepted) {
    open({});
    if (!HasFatalFailure()) suggestsAndAccepts();
}

TEST_F(XtermCanvas, UnderlineCaretFoundSuggestionShownAndAccepted) {
    open({"-xrm", "XTerm*cursorUnderLine: true"});
    if (!HasFatalFailure()) suggestsAndAccepts();
}

void XtermCanvas::suggestsAndAccepts() {
    // The program's tap, focus watch and model come up after it starts: each round types the
    // words on a fresh line until a suggestion shows.
    bool shown = eventually(
        [&] {
            EXPECT_TRUE(xdotool("type --delay 80 " + shellWord(typed)));
            if (eventually([&] { return suggestionShown(); }, std::chrono::seconds(8))) return true;
            xdotool("key --delay 80 Escape Return");
            return false;
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(shown) << "no grey suggestion after the terminal's caret" << diagnostics();
    bool asked = false;
    for (const auto& body : ollama_->bodies(OllamaStandIn::chat))
        asked = asked || body.dump().find(typed) != std::string::npos;
    EXPECT_TRUE(asked) << "the model was not asked about the words on screen" << diagnostics();

    ASSERT_TRUE(xdotool("key --delay 80 ctrl+f"));
    // Nothing is typed before the accepted words are in: then the line goes to `cat`.
    ASSERT_TRUE(eventually([&] { return !suggestionShown(); }, std::chrono::seconds(10))) << diagnostics();
    // The posted words are on screen once the terminal's ink stays the same for a while.
    int ink = -1, steady = 0;
    eventually(
        [&] {
            int now = screen_.inkPixels(window_.frame);
            steady = now == ink ? steady + 1 : 0;
            ink = now;
            return steady >= 6;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(xdotool("key --delay 80 Return"));
    std::string last;
    EXPECT_TRUE(eventually(
        [&] {
            std::string all = fileText(out_);
            if (all.empty() || all.back() != '\n') return false;
            all.pop_back();
            last = all.substr(all.find_last_of('\n') == std::string::npos ? 0 : all.find_last_of('\n') + 1);
            return last == typed + reply;
        },
        std::chrono::seconds(15)))
        << "the terminal's last line: \"" << last << "\"" << diagnostics();
}

}  // namespace
}  // namespace moxel::test
