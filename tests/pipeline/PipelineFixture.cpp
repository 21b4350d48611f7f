#include "PipelineFixture.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>

#include "Platform/TextAnalysis.h"

namespace moxel::test {

namespace {
void ensureGui() {
    if (QCoreApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_pipeline";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}
}  // namespace

FieldSnapshot FakeField::snapshot() const {
    FieldSnapshot s;
    s.pid = pid;
    s.bundleID = "org.example.editor";
    s.appName = "Editor";
    s.context = TextContext(prefix, suffix, "", "");
    s.selection = {utf16Length(prefix), 0};
    s.documentLength = utf16Length(prefix) + utf16Length(suffix);
    s.caret = Rect{100 + 10.0 * prefix.size(), 200, 1, 16};
    s.frame = Rect{50, 180, 600, 40};
    s.editable = true;
    s.canvas = canvas;
    return s;
}

void FakeField::release() {
    auto waiting = std::move(held);
    held.clear();
    for (auto& done : waiting) done(FieldRead::ready(snapshot()));
}

void PipelineFixture::SetUp() {
    ensureGui();
    // Also called again inside a test to start a fresh case: everything goes back to the start.
    pipeline_.reset();
    queue->drain();
    settings = {};
    mayRun = true;
    modelReady = true;
    refusal.reset();
    clipboard.reset();
    hasStyle = true;
    clipRoom.reset();
    hintRoom = true;
    streaming = false;
    displayHold.reset();
    worked.clear();
    field = FakeField{};
    calls.clear();
    shown.clear();
    hides = 0;
    hintsRevealed = 0;
    givenBack.clear();
    reactions.clear();
    notices.clear();
    records.clear();
    acceptances = 0;
    SuggestionPipeline::Services s;
    s.uptime = uptime;
    s.continuous = continuous;
    s.main = queue;
    s.settings = [this] { return settings; };
    s.mayRun = [this] { return mayRun; };
    s.readField = [this](std::function<void(FieldRead)> done) -> SuggestionPipeline::Cancel {
        ++field.reads;
        field.readTimes.push_back(now());
        if (!field.scripted.empty()) {
            auto answer = std::move(field.scripted.front());
            field.scripted.pop_front();
            done(std::move(answer));
        } else if (field.holdReads) {
            field.held.push_back(std::move(done));
        } else {
            done(FieldRead::ready(field.snapshot()));
        }
        return {};
    };
    s.insertText = [this](const std::string& text, int64_t deleting, const FieldSnapshot& expected,
                          std::function<void()> didPost, std::function<void(bool)> done) {
        if (field.refuseTyping || expected.difference(field.snapshot())) {
            done(false);
            return;
        }
        if (field.holdTyping) {
            field.heldTyping.push_back(std::move(done));
            return;
        }
        field.typed.push_back(text);
        if (!field.typeElsewhere) {
            // Test texts are ASCII: a UTF-16 unit is a byte.
            field.prefix.erase(field.prefix.size() - std::min<std::size_t>(deleting, field.prefix.size()));
            field.prefix += text;
        }
        didPost();
        done(true);
    };
    s.giveBack = [this](const AcceptKey& key, pid_t pid) { givenBack.emplace_back(key.label, pid); };
    s.modelReady = [this] { return modelReady; };
    s.admit = [this](const std::optional<std::string>&) { return refusal; };
    s.complete = [this](const TextContext& request, double remaining, std::optional<double> target,
                        auto done) -> SuggestionPipeline::Cancel {
        std::size_t index = calls.size();
        calls.push_back({request, remaining, target, std::move(done), false});
        return [this, index] {
            if (index < calls.size()) calls[index].cancelled = true;
        };
    };
    s.stream = [this, complete = s.complete](const TextContext& request, double remaining,
                                             std::optional<double> target, std::function<void(std::string)> partial,
                                             auto done) -> SuggestionPipeline::Cancel {
        auto cancel = complete(request, remaining, target, std::move(done));
        if (streaming) calls.back().partial = std::move(partial);
        return cancel;
    };
    s.displayNotBefore = [this](double started, const std::string& cause) -> std::optional<double> {
        if (!displayHold || cause != "typed") return std::nullopt;
        return started + *displayHold;
    };
    s.worked = [this](const std::string& bundleID, bool onScreen) { worked.emplace_back(bundleID, onScreen); };
    s.activeModelLabel = [] { return std::string("Test Model"); };
    s.readClipboard = [this] { return clipboard; };
    s.plan = [this](const FieldSnapshot& f) -> std::optional<SuggestionRenderPlan> {
        if (!hasStyle) return std::nullopt;
        SuggestionRenderPlan plan;
        plan.x = f.caret.x;
        if (clipRoom) plan.clipMaxX = plan.x + *clipRoom;
        return plan;
    };
    s.hintKey = [](const FieldSnapshot&, const SuggestionRenderPlan&) -> std::optional<TabHintKey> {
        TabHintKey key;
        key.label = "tab";
        key.width = 20;
        key.gap = 4;
        return key;
    };
    s.show = [this](const std::string& text, const SuggestionRenderPlan& plan, const std::optional<SuggestionHint>& hint) {
        shown.push_back({text, plan.x, hint.has_value()});
        return true;
    };
    s.frontmostPID = [this]() -> std::optional<pid_t> { return field.pid; };
    s.hintRoom = [this] { return hintRoom; };
    s.revealHint = [this] { ++hintsRevealed; };
    s.hide = [this] { ++hides; };
    // Ten points a byte keeps widths easy to reason about.
    s.advance = [](const std::string& text, const SuggestionRenderPlan&) { return 10.0 * text.size(); };
    s.react = [this](SuggestionPipeline::Reaction r) { reactions.push_back(r); };
    s.notify = [this](const std::string& title, const std::string& message) { notices.emplace_back(title, message); };
    s.recordEnded = [this](uint64_t r, bool kept, const std::string& cause, const std::string& outcome) {
        records.push_back({r, kept, cause, outcome});
    };
    s.accepted = [this] { ++acceptances; };
    base_ = s;
    pipeline_ = std::make_unique<SuggestionPipeline>(std::move(s));
}

void PipelineFixture::extend(const std::function<void(SuggestionPipeline::Services&)>& more) {
    pipeline_.reset();
    SuggestionPipeline::Services s = base_;
    more(s);
    pipeline_ = std::make_unique<SuggestionPipeline>(std::move(s));
}

SuggestionPipeline& PipelineFixture::pipeline() { return *pipeline_; }

void PipelineFixture::tick(double secs) {
    uptime->advance(duration(secs));
    continuous->advance(duration(secs));
    pipeline_->fireDue();
    queue->drain();
}

void PipelineFixture::type(const std::string& text) {
    field.prefix += text;
    pipeline_->handleInput(KeyboardTap::Input::typing(text), now());
}

void PipelineFixture::answer(const std::string& text, std::size_t call) {
    auto& c = call == SIZE_MAX ? calls.back() : calls.at(call);
    c.done(text, std::nullopt);
    queue->drain();
}

void PipelineFixture::fail(SuggestionPipeline::ModelFailure failure) {
    calls.back().done(std::nullopt, failure);
    queue->drain();
}

void PipelineFixture::stream(const std::string& text) {
    ASSERT_TRUE(calls.back().partial) << "the model does not stream";
    calls.back().partial(text);
    queue->drain();
}

void PipelineFixture::showSuggestion(const std::string& prefix, const std::string& reply) {
    field.prefix = prefix.substr(0, prefix.size() - 1);
    type(prefix.substr(prefix.size() - 1));
    tick(0);
    ASSERT_FALSE(calls.empty());
    answer(reply);
}

std::vector<std::string> PipelineFixture::outcomes() const {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.outcome);
    return out;
}

}  // namespace moxel::test
