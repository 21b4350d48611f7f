// An action on selected text that names a local tool model: run by the tool engine when that
// model is installed (the loading line only when the engine must start it, the answer trimmed,
// the idle release put off while it works and restarted after), and refused over a page of text.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Completion/ModelErrors.h"
#include "Extensions/CommandSelection.h"
#include "Runtime/BuiltInRuntime.h"
#include "library/StoreFixtures.h"

namespace moxel {
namespace {

// Stands in for the engine: start remembers the model, runs answers from it, and transform notes
// what was asked and hands back answer. The tests set failing and answer before the run starts.
class ToolRuntime final : public LocalInferenceRuntime {
public:
    std::optional<BuiltInModel> loaded() const override {
        std::lock_guard lock(mutex_);
        return loaded_;
    }
    std::optional<std::string> base() const override { return std::nullopt; }
    std::string key() const override { return {}; }
    // Compares ids, so after one successful start of the same model there is no loading line and
    // no second start.
    bool runs(const BuiltInModel& model) const override {
        std::lock_guard lock(mutex_);
        return loaded_ && loaded_->id == model.id;
    }
    void start(const BuiltInModel& model, std::stop_token) override {
        std::lock_guard lock(mutex_);
        // Counted before the failure is thrown, so a failed start still shows as 1. loaded_ stays
        // as it was, and with nothing loaded before, runs goes on answering false.
        ++starts;
        if (failing) throw std::runtime_error("The tool model could not start.");
        loaded_ = model;
    }
    void replace(const BuiltInModel& model, std::stop_token stop) override { start(model, stop); }
    void stop() override {}
    std::string completion(const CompletionRequest&, std::stop_token) override { return {}; }
    std::string transform(std::string_view instruction, std::string_view text, const std::vector<BuiltInRequest::Shot>&,
                          int maxTokens, double, std::stop_token) override {
        std::lock_guard lock(mutex_);
        // Notes the instruction, the text and the token limit as one line; the shots and the
        // temperature are left out, so no test here checks them.
        asked.push_back(std::string(instruction) + " | " + std::string(text) + " | " + std::to_string(maxTokens));
        return answer;
    }
    void warm(const CompletionRequest&, std::stop_token) override {}

    // Atomic because the tests read it without taking the mutex.
    std::atomic<int> starts = 0;
    bool failing = false;
    std::string answer;
    std::vector<std::string> asked;

private:
    mutable std::mutex mutex_;
    std::optional<BuiltInModel> loaded_;
};

// Desk and Tools keep a reference to the Rig, so it must stay where it was built and outlive them.
// runs is declared last and is therefore released first, while the store, the queue and the logs
// are still there.
struct Rig {
    test::StoreBench bench;
    std::shared_ptr<ToolRuntime> runtime = std::make_shared<ToolRuntime>();
    bool installed = true;
    std::vector<std::string> notices, engine;
    std::shared_ptr<CommandSelection> runs;

    struct Desk final : CommandSelection::Desk {
        explicit Desk(Rig& rig) : r(rig) {}
        std::string bundleID() override { return {}; }
        std::string language() override { return "en"; }
        void delivered(const CommandResult&) override {}
        void notice(const std::string& line) override { r.notices.push_back(line); }
        Rig& r;
    };
    struct Tools final : CommandSelection::Tools {
        explicit Tools(Rig& rig) : r(rig) {}
        std::optional<BuiltInModel> installed(const std::string& id) override {
            // The flag and the id must both fit: any other id counts as not installed, even when
            // installed is true.
            if (!r.installed || id != "tool.translate") return std::nullopt;
            BuiltInModel model;
            model.id = id;
            model.name = "Tiny Translator";
            return model;
        }
        std::shared_ptr<LocalInferenceRuntime> runtime() override { return r.runtime; }
        // Both calls go into one list, so a test can check their order as well as their number.
        void releaseLater() override { r.engine.push_back("release later"); }
        void cancelRelease() override { r.engine.push_back("cancel release"); }
        Rig& r;
    };

    Rig() {
        runs = std::make_shared<CommandSelection>(CommandSelection::Dependencies{
            *bench.store, nullptr, bench.queue, std::make_shared<Desk>(*this), std::make_shared<Tools>(*this)});
    }

    struct Outcome {
        std::optional<std::string> text;
        std::string error;
    };
    // Turns the callback's answer into a plain return value. The instruction comes from the
    // lambda: with the default argument it reads "Translate into German.", and with none it would
    // name English.
    Outcome run(const std::string& text, std::optional<std::string> argument = std::string("German")) {
        SelectionAction action = SelectionAction::make(
            "pack.translate", "Translate", "globe", {"French", "German"}, std::string("tool.translate"), "Pack",
            std::nullopt, SelectionAction::transform, std::nullopt,
            [](const std::optional<std::string>& a) { return "Translate into " + a.value_or("English") + "."; });
        std::optional<Outcome> outcome;
        // An exception handed to the callback is thrown again here just to read its message; error
        // stays empty when there was no exception.
        runs->run(action, std::move(argument), std::nullopt, text, 20, [&](std::optional<std::string> t, std::exception_ptr e) {
            Outcome o{std::move(t), {}};
            try {
                if (e) std::rethrow_exception(e);
            } catch (const std::exception& x) {
                o.error = x.what();
            }
            outcome = std::move(o);
        });
        // Nothing else in the Rig drains the queue, so this loop does it until the callback has
        // run. After 10 s it gives up, and a lost callback shows as "no answer" instead of a hang.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!outcome && std::chrono::steady_clock::now() < until) {
            bench.queue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return outcome.value_or(Outcome{std::nullopt, "no answer"});
    }
};

TEST(ToolAction, TheMainQueueAndTheDeskAreRequired) {
    Rig rig;
    auto desk = std::make_shared<Rig::Desk>(rig);
    EXPECT_THROW(CommandSelection(CommandSelection::Dependencies{*rig.bench.store, nullptr, nullptr, desk, nullptr}),
                 std::invalid_argument);
    EXPECT_THROW(CommandSelection(CommandSelection::Dependencies{*rig.bench.store, nullptr, rig.bench.queue, nullptr, nullptr}),
                 std::invalid_argument);
}

TEST(ToolAction, AnInstalledToolModelRunsTheActionAndLoadsOnlyOnce) {
    Rig rig;
    // White space stands at both ends of the answer to show the trimming; the two bytes written in
    // hex are one UTF-8 letter and must come through unchanged.
    rig.runtime->answer = "  Die Katze sa\xC3\x9F.\n";
    Rig::Outcome first = rig.run("The cat sat.");
    EXPECT_EQ(first.text, std::optional<std::string>("Die Katze sa\xC3\x9F.")) << first.error;
    EXPECT_EQ(rig.runtime->asked, std::vector<std::string>{"Translate into German. | The cat sat. | 1024"});
    EXPECT_EQ(rig.notices, (std::vector<std::string>{"Loading Tiny Translator\u2026 the first time takes a little longer",
                                                     "Translate\u2026"}));
    EXPECT_EQ(rig.engine, (std::vector<std::string>{"cancel release", "release later"}));

    rig.notices.clear();
    Rig::Outcome second = rig.run("The dog ran.");
    EXPECT_TRUE(second.text) << second.error;
    EXPECT_TRUE(rig.notices.empty()) << "the engine already serves the model: no loading line";
    EXPECT_EQ(rig.runtime->starts, 1);
}

TEST(ToolAction, FailuresAreSentences) {
    struct Case {
        const char* name;
        bool installed;
        std::string text;
        std::string answer;
        bool failing;
        std::string error;
        int starts;
    };
    // 3001 characters already count as over a page; such a text is refused with starts at 0,
    // before the engine is started.
    const std::string page(3001, 'a');
    const Case cases[] = {
        {"over a page", true, page, "x", false, "Translate works on up to a page of text. Select less and try again.", 0},
        {"over a page, not installed: the writer's model refuses it the same", false, page, "x", false,
         "Translate works on up to a page of text. Select less and try again.", 0},
        {"only white space", true, "The cat sat.", " \n ", false, InferenceError::empty().what(), 1},
        {"the start fails", true, "The cat sat.", "x", true, "The tool model could not start.", 1},
    };
    for (const Case& c : cases) {
        // A new Rig per row begins with no loaded model and a count of 0, which the expected
        // starts rely on.
        Rig rig;
        rig.installed = c.installed;
        rig.runtime->answer = c.answer;
        rig.runtime->failing = c.failing;
        Rig::Outcome out = rig.run(c.text);
        EXPECT_FALSE(out.text) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
        EXPECT_EQ(rig.runtime->starts, c.starts) << c.name;
        // back() on an empty vector is undefined, so the log is checked just for rows in which a
        // start was tried.
        if (c.starts) EXPECT_EQ(rig.engine.back(), "release later") << c.name << ": released after a failure too";
    }
}

}  // namespace
}  // namespace moxel
