// Typo fixing's answer for a read after a key that ends a word comes later than the read when
// the checkers run elsewhere: a fix found then ends the read's request, and the suggestion it
// offered meanwhile goes (the request after the fix takes over); nothing to fix leaves it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "App/AppModelSeamsTyping.h"
#include "Scheduling/DelayedWork.h"
#include "Shell/Composition/TypingFeatures.h"
#include "Typing/TypoChecks.h"
#include "Typing/TypoFixes.h"
#include "appmodel/AppModelRoad.h"
#include "support/FakeTypoNeeds.h"

namespace moxel {
namespace {

using moxel::testing::RoadRig;

// Answers at once, or, while `holding`, only once stopped or released (bounded, so that a
// request never stopped fails the test rather than hanging it).
class TypoReadRuntime final : public moxel::testing::ServingRuntime {
public:
    explicit TypoReadRuntime(bool holding) : ServingRuntime(BuiltInModel::catalog().front()), holding_(holding) {}
    std::atomic<bool> lastStopped{false};

protected:
    std::string complete(const CompletionRequest&, std::stop_token stop) override {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (holding_ && !stop.stop_requested() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lastStopped = stop.stop_requested();
        return " the letter";
    }

private:
    bool holding_;
};

// The field typo fixing types into: every retype is recorded and left waiting (no keys go out).
struct HeldTypoField final : TypoField {
    std::vector<std::string> inserted;
    void read(std::function<void(FieldRead)>) override {}
    void insert(const std::string& text, int64_t, const FieldSnapshot&, std::function<bool()>, std::function<void()>,
                std::function<void(bool)>) override {
        inserted.push_back(text);
    }
    std::optional<pid_t> frontPID() override { return 42; }
};

TEST(AppModelTypoRead, ATypoFixFoundAfterTheReadEndsItsSuggestion) {
    struct Case {
        const char* name;
        bool misspelt;   // the checkers find the slip
        bool modelWaits;  // the model has not answered when typo fixing does
        bool suggested;
        std::size_t retyped;
    };
    const Case cases[] = {
        {"a slip to fix, the suggestion already shown", true, false, false, 1},
        {"a slip to fix, the model still writing", true, true, false, 1},
        {"nothing to fix", false, false, true, 0},
    };
    for (const auto& c : cases) {
        auto needs = std::make_shared<test::FakeTypoNeeds>();
        needs->holdChecks = true;
        needs->checker = [misspelt = c.misspelt](const std::string& text) -> std::optional<TypoFindings> {
            TypoFindings found;
            if (auto at = text.find("recieve"); misspelt && at != std::string::npos)
                found.findings.push_back({{int64_t(at), 7}, {"receive"}, true, "spelling"});
            return found;
        };
        auto field = std::make_shared<HeldTypoField>();
        auto runtime = std::make_shared<TypoReadRuntime>(c.modelWaits);
        RoadRig::Options options{.builtIn = runtime};
        // The retype's wait for the host runs on the key clock, when the test says.
        auto settling = std::make_shared<std::shared_ptr<ClockDelayedWork>>();
        options.adjustSeams = [needs, field, settling](AppModelSeams& seams) {
            seams.buildTyping = [needs, field, settling](const TypingServices& services) {
                TypingFeatures features = buildTyping(services);
                *settling = std::make_shared<ClockDelayedWork>(services.clock);
                features.typoChecks = std::make_unique<TypoChecks>(
                    *features.typos, field, TypoChecks::Needs{needs, needs, needs, needs}, *settling);
                return features;
            };
        };
        RoadRig rig(std::move(options));
        for (char key : std::string("recieve ")) rig.type(std::string(1, key));
        ASSERT_TRUE(rig.run([&] { return !needs->checksWaiting.empty(); })) << c.name;
        // The read does not wait for the checkers.
        if (c.modelWaits)
            ASSERT_TRUE(rig.run([&] { return runtime->busy(); })) << c.name;
        else
            ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); })) << c.name;

        needs->checksWaiting.back()();
        rig.run([] { return false; }, 1.0);
        (*settling)->runDue();
        ASSERT_EQ(field->inserted.size(), c.retyped) << c.name;
        if (c.retyped) EXPECT_EQ(field->inserted[0], "receive ") << c.name;
        EXPECT_EQ(!rig.model->pipeline().visibleSuggestion().empty(), c.suggested) << c.name;
        if (c.modelWaits) {
            EXPECT_FALSE(runtime->busy()) << c.name;
            EXPECT_TRUE(runtime->lastStopped) << c.name << ": the model request goes on for nothing";
        }
    }
}

}  // namespace
}  // namespace moxel
