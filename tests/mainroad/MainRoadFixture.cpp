#include "MainRoadFixture.h"

#include <csignal>
#include <sys/wait.h>

#include "support/SourceTree.h"

namespace moxel::test::mainroad {

namespace {

std::unique_ptr<Stage> current;

ScreenRect rectOf(const nlohmann::json& j) {
    if (!j.is_object()) return {};
    return {j.value("x", 0), j.value("y", 0), j.value("width", 0), j.value("height", 0)};
}

// The last few prompts, each cut to its end.
std::string prompts(const std::vector<std::string>& texts) {
    std::string out = " " + std::to_string(texts.size());
    for (std::size_t i = texts.size() > 3 ? texts.size() - 3 : 0; i < texts.size(); ++i) {
        const std::string& t = texts[i];
        out += "\n  ..." + nlohmann::json(t.size() > 160 ? t.substr(t.size() - 160) : t).dump();
    }
    return out;
}

// The text sent to the model in one request body: the raw prompt, or the chat's messages.
std::string promptOf(const nlohmann::json& body) {
    if (!body.is_object()) return {};
    if (auto p = body.find("prompt"); p != body.end()) {
        if (p->is_string()) return p->get<std::string>();
        return p->dump();
    }
    std::string out;
    if (auto m = body.find("messages"); m != body.end() && m->is_array())
        for (const auto& message : *m)
            if (message.is_object() && message.contains("content") && message["content"].is_string())
                out += message["content"].get<std::string>() + "\n";
    return out;
}

}  // namespace

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

Stage& MainRoad::stage(HostKind hostKind, SourceKind sourceKind) {
    if (current && (current->hostKind != hostKind || current->sourceKind != sourceKind)) endStage();
    if (current) return *current;
    current = std::make_unique<Stage>();
    Stage& s = *current;
    s.hostKind = hostKind;
    s.sourceKind = sourceKind;

    s.screen = std::make_unique<ScreenProbe>();
    if (!s.screen->connected()) {
        s.failure = "no X display";
        return s;
    }
    SpawnedProgram::Launch hostLaunch;
    hostLaunch.program = hostKind == HostKind::qt ? MOXEL_QT_HOST : MOXEL_GTK_HOST;
    s.host = std::make_unique<SpawnedProgram>(hostLaunch);
    if (!s.host->waitForLine("ready", std::chrono::seconds(30))) {
        s.failure = "the host program did not start";
        return s;
    }

    AppUnderTestSetup setup;
    setup.program = MOXEL_APP_PROGRAM;
    if (sourceKind == SourceKind::builtIn) {
        setup.source = AppUnderTestSetup::Source::builtIn;
        setup.modelHost = MOXEL_MODEL_HOST;
        setup.standInServer = MOXEL_STANDIN_SERVER;
        setup.standInConfig = {{"reply", reply}};
#ifdef MOXEL_REAL_MODEL
        // The real model server: a real model file in place of the sized placeholder, and the
        // host where the build tree has it, which the program finds from its own folder.
        setup.modelWeights = MOXEL_REAL_MODEL;
        setup.hostInBuildTree = true;
#endif
    } else {
        s.ollama = std::make_unique<OllamaStandIn>();
        s.ollama->on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        s.ollama->on(OllamaStandIn::chat, continuingChat({" lovely", " spring", " flowers."}));
        s.ollama->on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({" lovely", " spring", " flowers."}));
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = s.ollama->base();
        setup.ollamaModel = "moxel-writer:1b";
    }
    s.app = std::make_unique<AppUnderTest>(std::move(setup));
    if (auto problem = s.app->start()) s.failure = "the program did not start: " + *problem;
    return s;
}

void MainRoad::endStage() {
    if (!current) return;
    if (current->app) current->app->stop();
    if (current->host) current->host->finish();
    current.reset();
}

void MainRoad::use(HostKind hostKind, SourceKind sourceKind) {
    stage_ = &stage(hostKind, sourceKind);
    if (stage_->failure) FAIL() << *stage_->failure << diagnostics();
    ASSERT_TRUE(app().running()) << "the program is not running" << diagnostics();
}

void MainRoad::focusEmpty(const std::string& field) {
    // A suggestion still shown from an earlier step goes with Escape.
    key("Escape");
    ASSERT_EQ(host().send("focus " + field), std::optional<std::string>("ok"));
    ASSERT_TRUE(eventually([&] { return host().sendJSON("report " + field).value("focused", false); }))
        << "the host's field never took the focus";
    // Emptied as a user would, with keys the program sees.
    if (!text(field).empty()) key("ctrl+a BackSpace");
    ASSERT_EQ(textOnce(field, ""), "") << "the field could not be emptied";
}

void MainRoad::replacedByTheApplicationIsReadAfresh(const std::string& field) {
    showsThenTakesWhole(field);
    ASSERT_FALSE(HasFailure());
    // The application itself empties the field (a chat box after sending does so); what is
    // typed next is all the field holds, and is all the model is asked about.
    key("Escape");
    ASSERT_EQ(host().send("set " + field + " \"\""), std::optional<std::string>("ok"));
    ASSERT_EQ(textOnce(field, ""), "");
    const std::size_t before = modelPrompts().size();
    type(typed);
    ASSERT_EQ(textOnce(field, typed), typed);
    EXPECT_TRUE(suggestionShown(field)) << "no suggestion after the application replaced the text" << diagnostics();
    auto asked = modelPrompts();
    for (std::size_t i = before; i < asked.size(); ++i)
        if (asked[i].find(typed + "Thanks") != std::string::npos) {
            ADD_FAILURE() << "the model was asked about text the field no longer holds: " << asked[i] << diagnostics();
            break;
        }
}

void MainRoad::type(const std::string& text) {
    ASSERT_TRUE(xdotool("type --delay 60 " + shellWord(text))) << "xdotool could not type " << text;
}

void MainRoad::key(const std::string& keys) {
    ASSERT_TRUE(xdotool("key --delay 60 " + keys)) << "xdotool could not press " << keys;
}

std::string MainRoad::text(const std::string& field) {
    auto report = host().sendJSON("report " + field);
    return report.is_object() ? report.value("text", std::string()) : std::string("<no report>");
}

std::string MainRoad::textOnce(const std::string& field, const std::string& expected, std::chrono::milliseconds limit) {
    std::string last;
    eventually(
        [&] {
            last = text(field);
            return last == expected;
        },
        limit);
    return last;
}

ScreenRect MainRoad::caret(const std::string& field) { return rectOf(host().sendJSON("caretrect " + field)); }

namespace {
bool atCaret(const ScreenWindow& w, const ScreenRect& at) {
    bool across = w.frame.x <= at.x + 40 && w.frame.maxX() >= at.x;
    bool level = w.frame.y < at.maxY() && w.frame.maxY() > at.y;
    return across && level;
}
}  // namespace

std::optional<ScreenWindow> MainRoad::overlayAt(const ScreenRect& at) {
    for (const ScreenWindow& w : screen().viewableWindows(app().pid()))
        if (atCaret(w, at)) return w;
    return std::nullopt;
}

// The strip starts past the caret rectangle: hosts report a rectangle some pixels wide around
// the caret, and its left edge can fall on the field's own grey border or the last glyph's edge.
int MainRoad::greyAfter(const ScreenRect& at) {
    return screen().greyPixels({at.x + std::max(at.width, 1) + 2, at.y, 200, std::max(at.height, 8)});
}

// The suggestion's window (override-redirect, cut to its glyphs): within its frame and right of
// the caret every grey pixel is the suggestion's own. A suggestion may be as short as a word's
// last letter or two ("ir" after "the" has 20 grey pixels); more than 8 is a letter drawn.
int MainRoad::greyWithin(const ScreenWindow& w, const ScreenRect& at) {
    const int left = std::max(w.frame.x, at.x + 1);
    return w.frame.maxX() > left ? screen().greyPixels({left, w.frame.y, w.frame.maxX() - left, w.frame.height}) : 0;
}

bool MainRoad::suggestionShown(const std::string& field, std::chrono::milliseconds limit) {
    return eventually(
        [&] {
            ScreenRect at = caret(field);
            if (at.height <= 0) return false;
            for (const ScreenWindow& w : screen().viewableWindows(app().pid()))
                if (w.overrideRedirect && atCaret(w, at) && greyWithin(w, at) > 8) return true;
            return false;
        },
        limit);
}

bool MainRoad::suggestionGone(const std::string& field, std::chrono::milliseconds limit) {
    return eventually(
        [&] {
            ScreenRect at = caret(field);
            return at.height > 0 && !overlayAt(at) && greyAfter(at) == 0;
        },
        limit);
}

std::vector<std::string> MainRoad::modelPrompts() {
    std::vector<std::string> out;
    if (stage_->sourceKind == SourceKind::ollama) {
        for (const auto& body : stage_->ollama->bodies(OllamaStandIn::chat))
            if (body.is_object() && body.value("stream", false)) out.push_back(promptOf(body));
        for (const auto& body : stage_->ollama->bodies(OllamaStandIn::compatible)) out.push_back(promptOf(body));
        return out;
    }
    for (const auto& request : app().standInRequests()) {
        std::string path = request.value("path", std::string());
        if (path == "/completion" || path == "/v1/chat/completions") {
            const auto& body = request.contains("body") ? request["body"] : nlohmann::json();
            // A one-token request only warms the cache; it asks for no suggestion.
            if (body.is_object() && body.value("n_predict", -1) == 1) continue;
            out.push_back(promptOf(body));
        }
    }
    return out;
}

// How long one typed word may wait for its suggestion. On a busy machine the real server takes
// seconds over each of the tiny model's grammar-bound requests (random weights seldom favour a
// token the grammar allows, so the server tests the whole vocabulary).
#ifdef MOXEL_REAL_MODEL
constexpr std::chrono::seconds answerLimit(20), firstAnswerLimit(120);
#else
constexpr std::chrono::seconds answerLimit(6), firstAnswerLimit(60);
#endif

void MainRoad::awaitSuggestions(const std::string& field) {
    if (stage_->primed) return;
    // Each round types a word and looks for a suggestion; rounds end once the program answers.
    bool shown = eventually(
        [&] {
            if (::testing::Test::HasFatalFailure()) return true;
            focusEmpty(field);
            type("Hello");
            return suggestionShown(field, answerLimit);
        },
        firstAnswerLimit);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(shown) << "the program never showed a suggestion" << diagnostics();
    key("Escape");
    ASSERT_TRUE(suggestionGone(field)) << "Escape left the suggestion shown" << diagnostics();
    stage_->primed = true;
}

void MainRoad::typeUntilSuggested(const std::string& field) {
    awaitSuggestions(field);
    ASSERT_FALSE(HasFatalFailure());
    focusEmpty(field);
    ASSERT_TRUE(suggestionGone(field)) << "a suggestion was left from before" << diagnostics();
    type(typed);
    ASSERT_EQ(textOnce(field, typed), typed);
    ASSERT_TRUE(suggestionShown(field)) << "no grey suggestion at the caret" << diagnostics();
}

void MainRoad::expectCleanStop() {
    auto status = app().stop();
    ASSERT_TRUE(status) << "the program did not end within 20 s of SIGTERM" << diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "the program ended with " << describeStatus(*status) << diagnostics();
}

std::string MainRoad::diagnostics() {
    std::string out;
    if (stage_ && stage_->screen && stage_->app) {
        out += "\nwindows of the program:";
        for (const ScreenWindow& w : screen().windows()) {
            if (!(w.pid ? *w.pid == app().pid() : false)) continue;
            out += "\n  \"" + w.title + "\" " + (w.viewable ? "viewable" : "unmapped") +
                   (w.overrideRedirect ? " override-redirect" : "") + " at " + std::to_string(w.frame.x) + "," +
                   std::to_string(w.frame.y) + " " + std::to_string(w.frame.width) + "x" +
                   std::to_string(w.frame.height);
        }
    }
    if (stage_ && stage_->host) {
        for (const char* field : {"single", "multi", "password"}) {
            ScreenRect at = caret(field);
            out += std::string("\n") + field + ": " + host().send(std::string("report ") + field).value_or("?") +
                   " caret " + std::to_string(at.x) + "," + std::to_string(at.y) + " w" + std::to_string(at.width) +
                   " h" + std::to_string(at.height) + ", grey after it " + std::to_string(greyAfter(at));
            if (auto w = overlayAt(at); w && w->overrideRedirect)
                out += ", grey in the program's window there " + std::to_string(greyWithin(*w, at));
        }
    }
    if (stage_ && stage_->app) {
        out += "\nmodel prompts:" + prompts(modelPrompts());
        out += "\nprogram's standard error (last lines):\n" + stage_->app->errorTail();
    }
    return out;
}

}  // namespace moxel::test::mainroad

namespace moxel::test::mainroad {

// Whole acceptance: Control+F, the default key that takes the whole suggestion.
void MainRoad::showsThenTakesWhole(const std::string& field) {
    typeUntilSuggested(field);
    ASSERT_FALSE(HasFatalFailure());
    auto asked = modelPrompts();
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.back().find(typed), std::string::npos) << "the model was not asked about the typed words"
                                                           << diagnostics();
    key("ctrl+f");
    EXPECT_EQ(textOnce(field, typed + reply), typed + reply) << diagnostics();
}

// Word acceptance: Tab.
void MainRoad::takesOneWord(const std::string& field) {
    typeUntilSuggested(field);
    ASSERT_FALSE(HasFatalFailure());
    ScreenRect before = caret(field);
    key("Tab");
    ASSERT_EQ(textOnce(field, typed + firstWord), typed + firstWord) << diagnostics();
    // The rest stays on screen after the caret, which moved on by the word.
    EXPECT_GT(caret(field).x, before.x);
    EXPECT_TRUE(suggestionShown(field)) << "the rest of the suggestion was not left shown" << diagnostics();
    // Taking the rest brings the whole reply, once.
    key("ctrl+f");
    EXPECT_EQ(textOnce(field, typed + reply), typed + reply) << diagnostics();
}

void MainRoad::typingThroughKeepsTheRest(const std::string& field) {
    typeUntilSuggested(field);
    ASSERT_FALSE(HasFatalFailure());
    const std::string through = reply.substr(0, 4);  // " lov"
    type(through);
    ASSERT_EQ(textOnce(field, typed + through), typed + through) << diagnostics();
    EXPECT_TRUE(suggestionShown(field)) << "the rest vanished while its letters were typed" << diagnostics();
    key("ctrl+f");
    EXPECT_EQ(textOnce(field, typed + reply), typed + reply) << "the kept rest did not complete the reply"
                                                             << diagnostics();
}

void MainRoad::escapeDismisses(const std::string& field) {
    typeUntilSuggested(field);
    ASSERT_FALSE(HasFatalFailure());
    key("Escape");
    EXPECT_TRUE(suggestionGone(field)) << "the suggestion stayed after Escape" << diagnostics();
    EXPECT_EQ(text(field), typed);
    // The whole-accept key after a dismissal belongs to the host again and never brings back
    // the dismissed words.
    // A typed letter after it is the barrier: once it lands, any acceptance would have too.
    key("ctrl+f");
    type("x");
    EXPECT_EQ(textOnce(field, typed + "x"), typed + "x") << diagnostics();
}

void MainRoad::passwordNeverRead(const std::string& passwordField, const std::string& field) {
    awaitSuggestions(field);
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t before = modelPrompts().size();
    focusEmpty(passwordField);
    ASSERT_FALSE(HasFatalFailure());
    const std::string secret = "Hunter horse battery";
    type(secret);
    ASSERT_EQ(textOnce(passwordField, secret), secret);
    EXPECT_FALSE(overlayAt(caret(passwordField))) << "a window of the program showed over the password field";

    // A barrier: the next field's suggestion comes after anything the password could have caused.
    focusEmpty(field);
    ASSERT_FALSE(HasFatalFailure());
    type(typed);
    ASSERT_TRUE(suggestionShown(field)) << diagnostics();
    auto asked = modelPrompts();
    ASSERT_GT(asked.size(), before);
    // Requests for other fields may come between (a field warmed as focus passes it); none may
    // carry the password, and the barrier field's own request must be among them.
    bool barrierAsked = false;
    for (std::size_t i = before; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].find("Hunter"), std::string::npos) << "the password reached the model: " << asked[i];
        barrierAsked = barrierAsked || asked[i].find("Thanks") != std::string::npos;
    }
    EXPECT_TRUE(barrierAsked) << "no request for the field typed in after the password field";
}

}  // namespace moxel::test::mainroad
